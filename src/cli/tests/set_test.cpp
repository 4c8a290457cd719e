// storeconfig-cli set, through the real executable: what it writes, what it refuses,
// where the secrets come from.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cli/tests/cli_fixture.h"
#include "test_support/test_support.h"

using namespace storeconfig;

namespace {

using test_support::WriteBytes;

using cli::testing::Cli;
using cli::testing::Loaded;
using cli::testing::Result;

TEST_F(Cli, SetWritesWhatTheWindowReads) {
  Provision();
  const Result r =
      ::Cli({"set", "UNITNAME=南京路 店", "DATABASEL= shop ", "USERPASSL"}, "new pw\n");
  EXPECT_EQ(r.code, 0) << r.err;
  const auto values = Loaded();
  EXPECT_EQ(values.at("UNITNAME"), "\xC4\xCF\xBE\xA9\xC2\xB7 \xB5\xEA");
  EXPECT_EQ(values.at("DATABASEL"), "shop");
  EXPECT_EQ(values.at("USERPASSL"), "new pw");
  // The others as they were.
  EXPECT_EQ(values.at("SERVERIPL"), "192.0.2.23");
  EXPECT_EQ(values.at("STORENAME"), "store 7");
  EXPECT_EQ(values.count("error"), 0u);
  EXPECT_EQ(Config().find("new pw"), std::string::npos);
}

// set writes the keys it is given and no other; a value equal to the
// present one (in the clear) is not rewritten, and the output says which
// changed.
TEST_F(Cli, SetWritesOnlyWhatChanges) {
  Result r = ::Cli({"set", "DATABASEL=pos"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "changed   DATABASEL\n");
  EXPECT_EQ(Config(), "[server]\r\nDATABASEL=pos\r\n");

  r = ::Cli({"set", "SERVERIPL", "USERPASSL", "DATABASEL=pos", "UNITNAME=u"},
            "198.51.100.9\r\npw\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "changed   SERVERIPL\nunchanged DATABASEL\nchanged   USERPASSL\nchanged   UNITNAME\n");
  const auto values = Loaded();
  EXPECT_EQ(values.at("SERVERIPL"), "198.51.100.9");
  EXPECT_EQ(values.at("USERPASSL"), "pw");

  // The same again changes nothing, not even the scrambled form.
  const std::string before = Config();
#ifndef _WIN32
  struct stat old_file {};
  ASSERT_EQ(::stat(dir_.File("config.ini").c_str(), &old_file), 0);
#endif
  r = ::Cli({"set", "SERVERIPL", "USERPASSL", "DATABASEL= pos ", "UNITNAME=u"},
            "198.51.100.9\npw\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "unchanged SERVERIPL\nunchanged DATABASEL\nunchanged USERPASSL\nunchanged UNITNAME\n");
  EXPECT_EQ(Config(), before);
#ifndef _WIN32
  struct stat new_file {};
  ASSERT_EQ(::stat(dir_.File("config.ini").c_str(), &new_file), 0);
  EXPECT_EQ(new_file.st_ino, old_file.st_ino) << "the file was replaced";
#endif
}

TEST_F(Cli, SetRefusesWhatItCannotActOn) {
  Provision();
  const std::string before = Config();
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string message;
  };
  std::vector<Case> cases = {
      {{"set", "USERPASSL=secret"}, "", "never taken from the command line"},
      {{"set", "SERVERIPL=192.0.2.1"}, "", "never taken from the command line"},
      {{"set", "NAME=x"}, "", "unknown key \"NAME\""},
      {{"set", "DATABASEL"}, "", "DATABASEL: missing value"},
      {{"set", "STORENAME=店\xF0\x9F\x98\x80"}, "", "the character \"\xF0\x9F\x98\x80\""},
      {{"set", "USERPASSL"}, "p\xF0\x9F\x98\x80\n", "USERPASSL: a character cannot be stored"},
      {{"set", "USERPASSL"}, "", "USERPASSL: no value on standard input"},
      {{"set", "DATABASEL=a", "DATABASEL=b"}, "", "given twice"},
      {{"set", "DATABASEL=a\nb"}, "", "one line"},
      {{"set", "DATABASEL=" + std::string(2048, 'd')}, "", "DATABASEL: the value is too long"},
      {{"set", "USERPASSL"}, std::string(1015, 'p') + "\n", "at most 1014 bytes"},
      {{"set"}, "", "required"},
      // Names and values that disagree.
      {{"set", "SERVERIPL", "USERPASSL"},
       "192.0.2.9\npw\nthird\n",
       "standard input holds more lines than the 2 values named (SERVERIPL USERPASSL)"},
      {{"set", "USERPASSL"}, "pw\n\n", "more lines than the 1 value named (USERPASSL)"},
      // What the client application would read as it stands.
      {{"set",
        "STORENAME=a\x01"
        "b"},
       "",
       "STORENAME: a value holds no control characters"},
      {{"set", "USERPASSL"}, "p\x1bq\n", "USERPASSL: a value holds no control characters"},
      {{"show", "--dir", "/nonexistent/folder"},
       "",
       "--dir: there is no folder /nonexistent/folder"},
      {{"frobnicate"},
       "",
       "unknown command \"frobnicate\"; the commands are show, get, set, check"},
      {{"--dir", "."}, "", "a command is required; the commands are show, get, set, check"},
  };
#ifndef _WIN32
  // An owner, a group and a mode that config.ini is not to be given.
  const std::vector<Case> ownership = {
      {{"set", "--mode", "7777", "DATABASEL=x"},
       "",
       "--mode: 7777 is no mode for config.ini; give its permission bits in octal, 0777 at most, "
       "as 0640 or 0660"},
      {{"set", "--mode", "4640", "DATABASEL=x"}, "", "--mode: 4640 is no mode for config.ini"},
      {{"set", "--mode", "01777", "DATABASEL=x"}, "", "--mode: 01777 is no mode for config.ini"},
      {{"apply", "--mode", "2770", "DATABASEL=x"}, "", "--mode: 2770 is no mode for config.ini"},
      {{"set", "--mode", "8", "DATABASEL=x"}, "", "--mode: 8 is no mode; give it in octal"},
      // Numbers no entry of the user or group database has.
      {{"set", "--owner", "999999999", "DATABASEL=x"}, "", "--owner: there is no user 999999999"},
      {{"set", "--group", "999999999", "DATABASEL=x"}, "", "--group: there is no group 999999999"},
      {{"apply", "--owner", "999999998", "DATABASEL=x"}, "", "--owner: there is no user 999999998"},
      {{"set", "--owner", "no-such-user", "DATABASEL=x"}, "", "--owner: there is no user"},
  };
  cases.insert(cases.end(), ownership.begin(), ownership.end());
  // A --dir that the system cannot look up is named for why, not as a
  // folder that is not there: too long a path, too long a name, a loop of
  // links.
  std::string deep;
  while (deep.size() < 4200) deep += "/d";
  ASSERT_EQ(::symlink("loop", dir_.File("loop").c_str()), 0);
  const std::vector<Case> folders = {
      {{"show", "--dir", deep},
       "",
       "--dir: the path is 4200 bytes long, and the system takes 4095 at most\n"},
      {{"set", "--dir", "/" + std::string(4095, 'd'), "DATABASEL=x"},
       "",
       "--dir: the path is 4096 bytes long, and the system takes 4095 at most\n"},
      {{"show", "--dir", dir_.File(std::string(256, 'n'))},
       "",
       "--dir: a name in the path is 256 bytes long, and the system takes 255 at most\n"},
      {{"show", "--dir", dir_.File("loop")},
       "",
       "--dir: the folder " + dir_.File("loop") +
           " cannot be reached: Too many levels of symbolic links\n"},
  };
  cases.insert(cases.end(), folders.begin(), folders.end());
#endif
  for (const Case& c : cases) {
    const Result r = ::Cli(c.args, c.input);
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // In the tool's own words, whoever found the fault.
    EXPECT_EQ(r.err.rfind("storeconfig-cli: ", 0), 0u) << r.err;
    EXPECT_EQ(Config(), before) << c.message;
  }
}

// Secrets on standard input as the tools that write such files write them:
// UTF-8 with a byte-order mark (Notepad), UTF-16 with one (PowerShell's
// redirection), and on Windows the ANSI code page.
TEST_F(Cli, SecretsInTheEncodingsFilesCome) {
  struct Case {
    const char* name;
    std::string input;
    std::string stored;  // code page 936
  };
  std::vector<Case> cases = {
      {"UTF-8", "192.0.2.1\n密码\n", "\xC3\xDC\xC2\xEB"},
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF"
       "192.0.2.1\r\n密码\r\n",
       "\xC3\xDC\xC2\xEB"},
      {"UTF-16 with its mark",
       std::string("\xFF\xFE"
                   "1\0"
                   "9\0"
                   "2\0"
                   ".\0"
                   "0\0"
                   ".\0"
                   "2\0"
                   ".\0"
                   "1\0"
                   "\r\0\n\0"
                   "\xC6\x5B\x01\x78\r\0\n\0",
                   32),
       "\xC3\xDC\xC2\xEB"},
  };
#ifdef _WIN32
  cases.push_back({"the ANSI code page", "192.0.2.1\r\n\xC3\xDC\xC2\xEB\r\n", "\xC3\xDC\xC2\xEB"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(dir_.File("config.ini").c_str());
    const Result r = ::Cli({"set", "SERVERIPL", "USERPASSL"}, c.input);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto loaded = Loaded();
    EXPECT_EQ(loaded.at("SERVERIPL"), "192.0.2.1");
    EXPECT_EQ(loaded.at("USERPASSL"), c.stored);
  }
#ifdef _WIN32
  // Bytes that are none of these: the refusal says which are taken.
  const Result r = ::Cli({"set", "USERPASSL"}, "\xFF\xFF\xFF\n");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("USERPASSL: the value is no text in an encoding standard input may have "
                       "(UTF-8, UTF-16 with its byte-order mark, or the ANSI code page)"),
            std::string::npos)
      << r.err;
#endif
}

// UTF-16 that the tool does not take is named for what it is, not taken
// for text with NUL bytes (a value is one line) or for no text at all, nor
// cut short: the refusal names the key whose line it met it in.
TEST_F(Cli, SecretsInUtf16ThatIsNotTakenAreNamed) {
  Provision();
  const std::string before = Config();
  // `ascii` in UTF-16, each unit's bytes in order.
  const auto units = [](const std::string& ascii, bool big_endian) {
    std::string bytes;
    for (const char c : ascii) bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
  };
  // "192.0.2.1", CR LF, "pw", CR LF.
  const auto utf16 = [&units](bool big_endian) { return units("192.0.2.1\r\npw\r\n", big_endian); };
  const std::string mark = "\xFF\xFE";
  const std::string address = mark + units("192.0.2.1\r\n", false);
  const std::string cut_off =
      "standard input is UTF-16 of an odd number of bytes, its last character cut off\n";
  const std::string half =
      "standard input is UTF-16 with half a character, a surrogate without its other half\n";
  struct Case {
    const char* name;
    std::string input;
    std::string message;
    std::vector<std::string> keys = {"SERVERIPL", "USERPASSL"};
  };
  const Case cases[] = {
      {"little-endian without its mark", utf16(false),
       "storeconfig-cli: SERVERIPL: standard input is UTF-16LE without its byte-order mark; save "
       "it as UTF-8 or as UTF-16 with its mark\n"},
      {"little-endian without its mark, one line and no line end", std::string("p\0w\0", 4),
       "storeconfig-cli: SERVERIPL: standard input is UTF-16LE without its byte-order mark; save "
       "it as UTF-8 or as UTF-16 with its mark\n"},
      {"big-endian with its mark", "\xFE\xFF" + utf16(true),
       "storeconfig-cli: SERVERIPL: standard input is UTF-16BE; save it as UTF-16 (little-endian) "
       "or UTF-8\n"},
      {"big-endian without its mark", utf16(true),
       "storeconfig-cli: SERVERIPL: standard input is UTF-16BE without its byte-order mark; save "
       "it as UTF-8 or as UTF-16 (little-endian) with its mark\n"},
      // Cut off: an odd number of bytes, never an empty value.
      {"the mark and a line end's first byte",
       mark + "\n",
       "storeconfig-cli: USERPASSL: " + cut_off,
       {"USERPASSL"}},
      {"the mark and one byte",
       mark + "p",
       "storeconfig-cli: USERPASSL: " + cut_off,
       {"USERPASSL"}},
      {"big-endian, the mark and a line end's first byte",
       "\xFE\xFF\n",
       "storeconfig-cli: USERPASSL: standard input is UTF-16BE; save it as UTF-16 (little-endian) "
       "or UTF-8\n",
       {"USERPASSL"}},
      {"the second line cut off", address + std::string("p\0w", 3),
       "storeconfig-cli: USERPASSL: " + cut_off},
      {"the second line's end cut off", address + units("pw", false) + "\r\0\n",
       "storeconfig-cli: USERPASSL: " + cut_off},
      {"the first line cut off", mark + units("192.0", false) + ".",
       "storeconfig-cli: SERVERIPL: " + cut_off},
      // Half a character: a surrogate pair cut, or one half alone.
      {"a pair's first half at the end", address + std::string("p\0\x3D\xD8", 4),
       "storeconfig-cli: USERPASSL: " + half},
      {"a pair's first half before the line end", address + std::string("p\0\x3D\xD8\r\0\n\0", 8),
       "storeconfig-cli: USERPASSL: " + half},
      {"a pair's second half alone", mark + std::string("\x00\xDE", 2) + units("\r\npw\r\n", false),
       "storeconfig-cli: SERVERIPL: " + half},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"set"};
    args.insert(args.end(), c.keys.begin(), c.keys.end());
    const Result r = ::Cli(args, c.input);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(Config(), before);
  }
  // A whole pair is one character: 😀 cannot be stored, as from UTF-8.
  Result r = ::Cli({"set", "USERPASSL"}, mark + std::string("p\0\x3D\xD8\x00\xDE\n\0", 8));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("USERPASSL: a character cannot be stored"), std::string::npos) << r.err;
  // A NUL in UTF-8 text is no encoding's: the value is refused as ever.
  r = ::Cli({"set", "USERPASSL"}, std::string("p\0w\n\0", 5));
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "storeconfig-cli: USERPASSL: a value is one line\n");
}

// A value that is not given keeps its bytes, even one that does not load.
TEST_F(Cli, SetLeavesTheOtherValuesAsTheyAre) {
  Provision();
  std::string config = Config();
  config.replace(config.find("SERVERIPL=") + 10 + 16, 2, "ZZ");
  WriteBytes(dir_.File("config.ini"), config);
  Result r = ::Cli({"set", "DATABASEL=other"});
  EXPECT_EQ(r.code, 0) << r.err;
  config.replace(config.find("DATABASEL=pos"), 13, "DATABASEL=other");
  EXPECT_EQ(Config(), config);
  // Setting the broken value repairs it.
  r = ::Cli({"set", "SERVERIPL"}, "192.0.2.99\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Loaded().at("SERVERIPL"), "192.0.2.99");
}

// Two runs at once on different keys: neither loses the other's value. A
// run that writes back an older read would undo the other's last value,
// which each writer looks for after each of its own.
TEST_F(Cli, TwoWritersLoseNoUpdate) {
  Provision();
  constexpr int kRounds = 20;
  std::vector<int> lost(2, 0);
  const auto writer = [&](std::size_t which, const std::string& key) {
    for (int i = 1; i <= kRounds; ++i) {
      const std::string value = std::to_string(i);
      const Result set = ::Cli({"set", key + "=" + value});
      if (set.code != 0) {
        ++lost[which];
        ADD_FAILURE() << "set " << key << "=" << value << " (exit code " << set.code
                      << "): " << set.err;
      }
      const Result get = ::Cli({"get", key});
      if (get.out != value + "\n") {
        ++lost[which];
        ADD_FAILURE() << "get " << key << " after " << value << ": " << get.out << get.err;
      }
    }
  };
  std::thread first(writer, std::size_t{0}, "DATABASEL");
  std::thread second(writer, std::size_t{1}, "USERIDSAL");
  first.join();
  second.join();
  EXPECT_EQ(lost, (std::vector<int>{0, 0}));
  EXPECT_EQ(Loaded().at("USERPASSL"), "s3cret");
}

#ifndef _WIN32
// `set USERPASSL` on a terminal of its own, once its prompt is out.
class Prompt {
 public:
  Prompt() {
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      ::execl(STORECONFIG_CLI, STORECONFIG_CLI, "set", "USERPASSL", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ReadUntil("USERPASSL: ");
    ::usleep(100000);  // the echo is off once the prompt is out
  }
  Prompt(const Prompt&) = delete;
  Prompt& operator=(const Prompt&) = delete;
  ~Prompt() {
    if (master_ >= 0) ::close(master_);
  }

  bool Started() const { return pid_ > 0 && seen_.find("USERPASSL: ") != std::string::npos; }
  void ReadUntil(const std::string& wanted) {
    char buffer[256];
    pollfd fd{master_, POLLIN, 0};
    while (seen_.find(wanted) == std::string::npos && ::poll(&fd, 1, 5000) > 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // Its status once it ended, and all it wrote.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    char rest[256];
    ssize_t n = 0;
    while ((n = ::read(master_, rest, sizeof rest)) > 0) {
      seen_.append(rest, static_cast<std::size_t>(n));
    }
    return status;
  }
  int master() const { return master_; }
  const std::string& seen() const { return seen_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string seen_;
};

// On a terminal the secret is asked for at a prompt that does not echo it.
TEST_F(Cli, SecretFromAPromptWithoutEcho) {
  Provision();
  Prompt prompt;
  ASSERT_TRUE(prompt.Started()) << prompt.seen();
  const std::string typed = "typed secret\n";
  ASSERT_EQ(::write(prompt.master(), typed.data(), typed.size()),
            static_cast<ssize_t>(typed.size()));
  prompt.ReadUntil("\n");
  const int status = prompt.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << prompt.seen();
  EXPECT_EQ(prompt.seen().find("typed secret"), std::string::npos) << prompt.seen();
  EXPECT_EQ(Loaded().at("USERPASSL"), "typed secret");
}

// Ctrl-C at the prompt ends the program with the terminal's echo on again.
TEST_F(Cli, CtrlCAtThePromptRestoresTheEcho) {
  Provision();
  const std::string before = Config();
  Prompt prompt;
  ASSERT_TRUE(prompt.Started()) << prompt.seen();
  termios during{};
  ASSERT_EQ(::tcgetattr(prompt.master(), &during), 0);
  EXPECT_EQ(during.c_lflag & ECHO, 0u) << "no echo at the prompt";
  ASSERT_EQ(::write(prompt.master(), "\x03", 1), 1);
  const int status = prompt.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  termios after{};
  ASSERT_EQ(::tcgetattr(prompt.master(), &after), 0);
  EXPECT_NE(after.c_lflag & ECHO, 0u) << "the echo stays off";
  EXPECT_EQ(Config(), before);
}

#endif

}  // namespace
