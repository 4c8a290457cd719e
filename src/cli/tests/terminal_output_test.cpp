// What storeconfig-cli prints of values that hold control characters: on a
// terminal they show escaped, so that the terminal does not act on them;
// into a pipe or a file the bytes stay as they are. check names the keys
// that hold the control characters set refuses. A folder's name shows its
// control characters escaped in every line, into a pipe too.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "cli/tests/program_run.h"
#include "test_support/test_support.h"

using namespace storeconfig;

namespace {

using test_support::ConfigWithPlainValues;
using test_support::CurrentDir;
using test_support::TempDir;
using test_support::Values;
using test_support::WriteBytes;

using cli::testing::Result;

Result Cli(const std::vector<std::string>& args, const std::string& input = "") {
  return cli::testing::Run(STORECONFIG_CLI, args, input);
}

// One value as config.ini holds it (code page 936), and as the terminal
// shows it (UTF-8).
struct Case {
  std::string name;
  std::string stored;
  std::string on_terminal;
};

// The loaded value is trimmed: each control character stands inside it.
const std::vector<Case> kCases = {
    {"escape_sequence", "a\033]0;title\007\033[2Jb", "a\\033]0;title\\007\\033[2Jb"},
    {"bell", "ring\007ring", "ring\\007ring"},
    {"tab", "a\tb", "a\\011b"},
    {"backslash", "C:\\pos\\7", "C:\\\\pos\\\\7"},
    {"delete_and_unit_separator", "a\177b\037c", "a\\177b\\037c"},
    {"chinese", "\xBB\xAA\xB6\xAB\xC7\xF8", "华东区"},                     // 华东区
    {"chinese_around_escape", "\xBB\xAA\033[2J\xC7\xF8", "华\\033[2J区"},  // 华 ESC[2J 区
};

// The value as a pipe receives it: the bytes of today, in UTF-8.
std::string Raw(const Case& c) {
  if (c.name == "chinese") return "华东区";
  if (c.name == "chinese_around_escape") return "华\033[2J区";
  return c.stored;
}

class TerminalOutput : public ::testing::Test {
 protected:
  // Every setting from the sample but `key`, which holds `stored`.
  void Store(const std::string& key, const std::string& stored) {
    Values values = test_support::kSampleSettings;
    values[key] = stored;
    WriteBytes(dir_.File("config.ini"), ConfigWithPlainValues(values));
  }

  TempDir dir_;
  CurrentDir cwd_{dir_.path()};
};

// Into a pipe, show and get print the value's bytes as they are.
TEST_F(TerminalOutput, APipeGetsTheBytesAsTheyAre) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Store("STORENAME", c.stored);
    Result r = ::Cli({"get", "STORENAME"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, Raw(c) + "\n");
    r = ::Cli({"show"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\nSTORENAME=" + Raw(c) + "\n"), std::string::npos) << r.out;
    Store("SERVERIPL", c.stored);
    r = ::Cli({"show", "--reveal"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\nSERVERIPL=" + Raw(c) + "\n"), std::string::npos) << r.out;
  }
}

#ifndef _WIN32
// A run of storeconfig-cli on a terminal of its own, in raw mode so that
// its bytes arrive as written.
struct TerminalRun {
  int code = -1;
  std::string terminal;  // all the terminal received
  std::string pipe;      // standard output, where it went into a pipe
};

TerminalRun OnTerminal(const std::vector<std::string>& args, bool output_into_pipe = false,
                       const std::vector<std::string>& environment = {}) {
  std::vector<std::string> arguments{STORECONFIG_CLI};
  arguments.insert(arguments.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = environment;
  for (char** variable = environ; *variable != nullptr; ++variable)
    variables.emplace_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  TerminalRun run;
  int out[2] = {-1, -1};
  if (output_into_pipe && ::pipe(out) != 0) return run;
  termios raw{};
  ::cfmakeraw(&raw);
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, &raw, nullptr);
  if (pid < 0) return run;
  if (pid == 0) {
    if (output_into_pipe) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (output_into_pipe) ::close(out[1]);
  pollfd fds[2] = {{master, POLLIN, 0}, {output_into_pipe ? out[0] : -1, POLLIN, 0}};
  std::string* sinks[2] = {&run.terminal, &run.pipe};
  int open = output_into_pipe ? 2 : 1;
  while (open > 0 && ::poll(fds, 2, 10000) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {  // at the end of a terminal, EIO
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// On a terminal, show, show --reveal and get print each control character
// as a backslash and three octal digits, and a backslash doubled; the other
// characters, Chinese ones included, as they are.
TEST_F(TerminalOutput, ATerminalSeesControlCharactersEscaped) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Store("STORENAME", c.stored);
    TerminalRun r = OnTerminal({"get", "STORENAME"});
    EXPECT_EQ(r.code, 0) << r.terminal;
    EXPECT_EQ(r.terminal, c.on_terminal + "\n");
    r = OnTerminal({"show"});
    EXPECT_EQ(r.code, 0) << r.terminal;
    EXPECT_NE(r.terminal.find("\nSTORENAME=" + c.on_terminal + "\n"), std::string::npos)
        << r.terminal;
    Store("SERVERIPL", c.stored);
    r = OnTerminal({"show"});
    EXPECT_NE(r.terminal.find("\nSERVERIPL=#"), std::string::npos) << r.terminal;
    r = OnTerminal({"show", "--reveal"});
    EXPECT_EQ(r.code, 0) << r.terminal;
    EXPECT_NE(r.terminal.find("\nSERVERIPL=" + c.on_terminal + "\n"), std::string::npos)
        << r.terminal;
  }
}

// It is standard output that counts: into a pipe, with the terminal on
// standard input and standard error, the bytes stay as they are.
TEST_F(TerminalOutput, OutputIntoAPipeFromATerminalIsAsItIs) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Store("STORENAME", c.stored);
    const TerminalRun r = OnTerminal({"get", "STORENAME"}, true);
    EXPECT_EQ(r.code, 0) << r.terminal;
    EXPECT_EQ(r.pipe, Raw(c) + "\n");
    EXPECT_EQ(r.terminal, "");
  }
}

// The JSON document escapes every control character itself: on a terminal
// it is the document a pipe receives.
TEST_F(TerminalOutput, JsonOnATerminalIsTheDocumentOfAPipe) {
  Store("STORENAME", "a\033[2J\\b");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"show", "--json"}, {"show", "--json", "--reveal"}, {"check", "--json"}}) {
    const TerminalRun r = OnTerminal(args);
    EXPECT_EQ(r.terminal, ::Cli(args).out);
    EXPECT_EQ(r.terminal.find('\033'), std::string::npos) << r.terminal;
  }
}

// A zh_CN.GBK terminal receives code page 936, the escapes among it as on
// any other terminal. The locale is made here, so that the machine need not
// have it.
TEST_F(TerminalOutput, ACodePage936TerminalSeesTheEscapesAmongItsCharacters) {
  TempDir locales;
  const std::string make =
      "localedef -i zh_CN -f GBK '" + locales.File("zh_CN.GBK") + "' >/dev/null 2>&1";
  // localedef may warn (and exit 1) and still make the locale.
  const int made = std::system(make.c_str());
  ASSERT_TRUE(test_support::Exists(locales.File("zh_CN.GBK"))) << make << ": " << made;
  const std::vector<std::string> locale = {"LC_ALL=zh_CN.GBK", "LOCPATH=" + locales.path()};
  Store("UNITNAME", "\xBB\xAA\033]0;t\007\\\xC7\xF8");  // 华 ESC ]0;t BEL \ 区
  TerminalRun r = OnTerminal({"get", "UNITNAME"}, false, locale);
  EXPECT_EQ(r.code, 0) << r.terminal;
  EXPECT_EQ(r.terminal, "\xBB\xAA\\033]0;t\\007\\\\\xC7\xF8\n");
  r = OnTerminal({"get", "UNITNAME"}, true, locale);
  EXPECT_EQ(r.pipe, "\xBB\xAA\033]0;t\007\\\xC7\xF8\n");
}
#endif

#ifndef _WIN32
// A store folder whose name holds ESC and a line break (which a store's
// user may give it, for root's terminal to act on): each line that names
// it, of check and of every complaint, shows them escaped, so that neither
// reaches the terminal nor breaks the line in two; the JSON documents
// escape them themselves.
TEST_F(TerminalOutput, AFolderNameShowsItsControlCharactersEscaped) {
  const std::string name = "store\033[31mX\nY";
  const std::string store = dir_.File(name);
  ASSERT_EQ(::mkdir(store.c_str(), 0755), 0);
  const std::string shown = "store\\033[31mX\\012Y";
  const std::string in_json = "store\\u001b[31mX\\nY";
  struct Run {
    const char* name;
    std::vector<std::string> args;
    bool config_is_a_folder;  // so that a read and a write fail, naming the file
    std::string expected;     // the start of the output's or the messages' first line
    bool in_output;           // or in the messages
  };
  const Run runs[] = {
      {"check", {"check"}, false, "missing  " + dir_.path() + "/" + shown + "/config.ini", true},
      {"check of a file it cannot read",
       {"check"},
       true,
       "bad      Unable to read " + dir_.path() + "/" + shown + "/config.ini",
       true},
      {"check --json",
       {"check", "--json"},
       false,
       "{\"format\":1,\"file\":\"" + dir_.path() + "/" + in_json,
       true},
      {"get",
       {"get", "UNITNAME"},
       false,
       "storeconfig-cli: there is no " + dir_.path() + "/" + shown + "/config.ini",
       false},
      {"show",
       {"show"},
       false,
       "storeconfig-cli: there is no " + dir_.path() + "/" + shown + "/config.ini",
       false},
      {"set",
       {"set", "UNITNAME=a"},
       true,
       "storeconfig-cli: Unable to read " + dir_.path() + "/" + shown + "/config.ini",
       false},
      {"apply",
       {"apply", "UNITNAME=a"},
       true,
       "storeconfig-cli: " + dir_.path() + "/" + shown + "/config.ini is damaged",
       false},
      {"launcher",
       {"launcher", "--output", store + "/menu"},
       false,
       "changed   " + dir_.path() + "/" + shown + "/menu/storeconfig-",
       true},
  };
  for (const Run& c : runs) {
    SCOPED_TRACE(c.name);
    const std::string config = store + "/config.ini";
    if (c.config_is_a_folder) {
      ASSERT_EQ(::mkdir(config.c_str(), 0755), 0);
    }
    std::vector<std::string> args = {"--dir", store};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = ::Cli(args);
    if (c.config_is_a_folder) {
      ASSERT_EQ(::rmdir(config.c_str()), 0);
    }
    const std::string& text = c.in_output ? r.out : r.err;
    EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
    for (const std::string& printed : {r.out, r.err}) {
      EXPECT_EQ(printed.find('\033'), std::string::npos) << printed;
      EXPECT_EQ(printed.find("X\nY"), std::string::npos) << printed;
    }
  }
  // A --dir that names no folder is named the same.
  const Result r = ::Cli({"--dir", store + "/nowhere", "show"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "storeconfig-cli: --dir: there is no folder " + dir_.path() + "/" + shown +
                       "/nowhere\n");
}
#endif

// check names each key that holds a control character set refuses, by its
// key alone (a secret's value stays unsaid), and exits 1.
TEST_F(TerminalOutput, CheckNamesTheKeysThatHoldControlCharacters) {
  Values values = test_support::kSampleSettings;
  values["UNITNAME"] = "a\033]0;title\007\033[2Jb";
  values["USERPASSL"] = "p\007w";
  values["STORENAME"] = "a\tb";  // set takes a tab
  WriteBytes(dir_.File("config.ini"), ConfigWithPlainValues(values));
  Result r = ::Cli({"check"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("bad      UNITNAME: a value holds no control characters (but the tab)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("bad      USERPASSL: a value holds no control characters (but the tab)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("ok       STORENAME\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ok       SERVERIPL\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\033'), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\007'), std::string::npos) << r.out;

  r = ::Cli({"check", "--json"});
  EXPECT_EQ(r.code, 1);
  const nlohmann::json document = nlohmann::json::parse(r.out);
  EXPECT_EQ(document["ok"], false);
  bool found = false;
  for (const auto& finding : document["findings"]) {
    if (finding["name"] != "UNITNAME") continue;
    found = true;
    EXPECT_EQ(finding,
              nlohmann::json(
                  {{"subject", "key"},
                   {"name", "UNITNAME"},
                   {"state", "bad"},
                   {"message", "UNITNAME: a value holds no control characters (but the tab)"}}));
  }
  EXPECT_TRUE(found) << r.out;
}

// check finds a key bad for exactly the control characters that set
// refuses: each one that config.ini can hold in a value (no line end, no
// NUL), in the middle of a value.
TEST_F(TerminalOutput, CheckFindsBadWhatSetRefuses) {
  std::vector<unsigned char> controls;
  for (unsigned char c = 0x01; c < 0x20; ++c) {
    if (c != '\r' && c != '\n') controls.push_back(c);
  }
  controls.push_back(0x7F);
  for (const unsigned char c : controls) {
    SCOPED_TRACE(static_cast<int>(c));
    const std::string value = std::string("a") + static_cast<char>(c) + "b";
    Store("DATABASEL", "pos");
    const Result set = ::Cli({"set", "DATABASEL=" + value});
    ASSERT_TRUE(set.code == 0 || set.code == 2) << set.err;
    const bool refused = set.code == 2;
    Store("DATABASEL", value);
    const Result check = ::Cli({"check"});
    EXPECT_EQ(
        check.out.find("bad      DATABASEL: a value holds no control characters (but the tab)\n") !=
            std::string::npos,
        refused)
        << check.out;
    EXPECT_EQ(check.out.find("ok       DATABASEL\n") != std::string::npos, !refused) << check.out;
    EXPECT_EQ(check.code, refused ? 1 : 0) << check.out;
  }
}

// A file saved as UTF-8 without a mark is named with a value as the client
// reads it: never one that holds a control character.
TEST_F(TerminalOutput, CheckQuotesNoControlCharacterOfAUtf8File) {
  Values values = test_support::kSampleSettings;
  values["UNITNAME"] = "华\033]0;title\007东";  // UTF-8
  values["STORENAME"] = "store 7";
  WriteBytes(dir_.File("config.ini"), ConfigWithPlainValues(values));
  Result r = ::Cli({"check"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find(" is UTF-8 text without a byte-order mark"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\033'), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\007'), std::string::npos) << r.out;
  // With a key that holds none, that key's value is the one named.
  values["STORENAME"] = "门店";
  WriteBytes(dir_.File("config.ini"), ConfigWithPlainValues(values));
  r = ::Cli({"check"});
  EXPECT_NE(r.out.find("(STORENAME as \"闂ㄥ簵\")"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\033'), std::string::npos) << r.out;
}

}  // namespace
