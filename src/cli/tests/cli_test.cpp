// storeconfig-cli through the real executable, on files in a scratch folder.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/tests/program_run.h"
#include "settings/build_settings.h"
#include "settings/location.h"
#include "settings/settings.h"
#include "test_support/test_support.h"
#include "text/code_page_text.h"

using namespace storeconfig;

namespace {

using test_support::CurrentDir;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

using cli::testing::Result;

Result Cli(const std::vector<std::string>& args, const std::string& input = "") {
  return cli::testing::Run(STORECONFIG_CLI, args, input);
}

std::map<std::string, std::string, std::less<>> Loaded() {
  const auto loaded = test_support::LoadAll();
  auto values = loaded.values();
  if (loaded.error) values["error"] = *loaded.error;
  return values;
}

const std::string kUnitGbk = "\xBB\xAA\xB6\xAB\xC7\xF8";  // 华东区

class Cli : public ::testing::Test {
 protected:
  // A complete config.ini, written through the settings library as the window writes it.
  void Provision() {
    const std::map<std::string, std::string> values = {
        {"SERVERIPL", "192.0.2.23"}, {"DATABASEL", "pos"},   {"USERIDSAL", "sa"},
        {"USERPASSL", "s3cret"},     {"UNITNAME", kUnitGbk}, {"STORENAME", "store 7"}};
    settings::SaveSettings(settings::ConfigFilePath(),
                           [&](std::string_view key) { return values.at(std::string(key)); });
  }
  std::string Config() const { return ReadBytes(dir_.File("config.ini")); }

  TempDir dir_;
  CurrentDir cwd_{dir_.path()};
};

TEST_F(Cli, ShowMasksTheSecretsUnlessRevealed) {
  Provision();
  Result r = ::Cli({"show"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "UNITNAME=华东区\nSTORENAME=store 7\nSERVERIPL=##########\nDATABASEL=pos\n"
            "USERIDSAL=sa\nUSERPASSL=######\n");
  r = ::Cli({"show", "--reveal"});
  EXPECT_EQ(r.out,
            "UNITNAME=华东区\nSTORENAME=store 7\nSERVERIPL=192.0.2.23\nDATABASEL=pos\n"
            "USERIDSAL=sa\nUSERPASSL=s3cret\n");
}

TEST_F(Cli, ShowPrintsWhatLoadedAndTheFailure) {
  Result r = ::Cli({"show"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "UNITNAME=\nSTORENAME=\nDATABASEL=\nUSERIDSAL=\n");
  EXPECT_NE(r.err.find("there is no " + dir_.File("config.ini")), std::string::npos) << r.err;

  Provision();
  std::string config = Config();
  const auto at = config.find("USERPASSL=") + 10 + 16;
  config.replace(at, 2, "ZZ");
  WriteBytes(dir_.File("config.ini"), config);
  r = ::Cli({"show", "--reveal"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out.find("USERPASSL"), std::string::npos);
  EXPECT_NE(r.out.find("USERIDSAL=sa\n"), std::string::npos);
  EXPECT_NE(r.err.find("'$ZZ' is not a valid integer value"), std::string::npos) << r.err;
}

// show --json: each key's state, its value (the secrets masked unless
// revealed) or why it does not load, in ASCII whatever the values hold.
TEST_F(Cli, ShowJsonGivesEachKeysState) {
  Result r = ::Cli({"show", "--json"});
  EXPECT_EQ(r.code, 1);
  nlohmann::json document = nlohmann::json::parse(r.out);
  EXPECT_EQ(document["format"], 1);
  EXPECT_EQ(document["file"], dir_.File("config.ini"));
  EXPECT_EQ(document["settings"].size(), 6u);
  for (const auto& setting : document["settings"]) EXPECT_EQ(setting["state"], "missing");
  EXPECT_NE(document["failure"].get<std::string>().find("there is no "), std::string::npos);

  Provision();
  std::string config = Config();
  // A store name with a quote, a backslash and a tab; a damaged password;
  // no user.
  config.replace(config.find("store 7"), 7, "\xC3\xC5\"\\\t7");
  config.replace(config.find("USERPASSL=") + 10 + 16, 2, "ZZ");
  config.erase(config.find("USERIDSAL=sa\r\n"), 14);
  WriteBytes(dir_.File("config.ini"), config);
  for (const bool reveal : {false, true}) {
    r = reveal ? ::Cli({"show", "--json", "--reveal"}) : ::Cli({"show", "--json"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::all_of(r.out.begin(), r.out.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x80;
    })) << r.out;
    document = nlohmann::json::parse(r.out);
    const nlohmann::json expected = {
        {{"key", "UNITNAME"}, {"state", "loads"}, {"value", "华东区"}},
        {{"key", "STORENAME"}, {"state", "loads"}, {"value", "门\"\\\t7"}},
        {{"key", "SERVERIPL"}, {"state", "loads"}, {"value", reveal ? "192.0.2.23" : "##########"}},
        {{"key", "DATABASEL"}, {"state", "loads"}, {"value", "pos"}},
        {{"key", "USERIDSAL"}, {"state", "missing"}, {"value", ""}},
        {{"key", "USERPASSL"},
         {"state", "damaged"},
         {"reason", "'$ZZ' is not a valid integer value"}}};
    EXPECT_EQ(document["settings"], expected) << r.out;
    EXPECT_EQ(document["failure"], "'$ZZ' is not a valid integer value");
  }
}

TEST_F(Cli, GetPrintsOneValueInTheClear) {
  const Result missing = ::Cli({"get", "UNITNAME"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("there is no " + dir_.File("config.ini")), std::string::npos);
  Provision();
  EXPECT_EQ(::Cli({"get", "USERPASSL"}).out, "s3cret\n");
  EXPECT_EQ(::Cli({"get", "UNITNAME"}).out, "华东区\n");
  const Result unknown = ::Cli({"get", "PASSWORD"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.err.find("unknown key"), std::string::npos);
}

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
  const Case cases[] = {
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
// for text with NUL bytes (a value is one line) or for no text at all.
TEST_F(Cli, SecretsInUtf16ThatIsNotTakenAreNamed) {
  Provision();
  const std::string before = Config();
  // "192.0.2.1", CR LF, "pw", CR LF in UTF-16, each unit's bytes in order.
  const auto utf16 = [](bool big_endian) {
    std::string bytes;
    for (const char c : std::string("192.0.2.1\r\npw\r\n")) {
      bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return bytes;
  };
  struct Case {
    const char* name;
    std::string input;
    std::string message;
  };
  const Case cases[] = {
      {"little-endian without its mark", utf16(false),
       "storeconfig-cli: standard input is UTF-16LE without its byte-order mark; save it as UTF-8 "
       "or as UTF-16 with its mark\n"},
      {"little-endian without its mark, one line and no line end", std::string("p\0w\0", 4),
       "storeconfig-cli: standard input is UTF-16LE without its byte-order mark; save it as UTF-8 "
       "or as UTF-16 with its mark\n"},
      {"big-endian with its mark", "\xFE\xFF" + utf16(true),
       "storeconfig-cli: standard input is UTF-16BE; save it as UTF-16 (little-endian) or "
       "UTF-8\n"},
      {"big-endian without its mark", utf16(true),
       "storeconfig-cli: standard input is UTF-16BE without its byte-order mark; save it as UTF-8 "
       "or as UTF-16 (little-endian) with its mark\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = ::Cli({"set", "SERVERIPL", "USERPASSL"}, c.input);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(Config(), before);
  }
  // A NUL in UTF-8 text is no encoding's: the value is refused as ever.
  const Result r = ::Cli({"set", "USERPASSL"}, std::string("p\0w\n\0", 5));
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "storeconfig-cli: USERPASSL: a value is one line\n");
}

// Each line of the output and of the messages ends as the system's text
// does: CR LF on Windows, into a pipe or a file as on a console; LF
// elsewhere.
TEST_F(Cli, LinesEndAsTheSystemsTextFilesEndThem) {
  Provision();
#ifdef _WIN32
  const std::string end = "\r\n";
#else
  const std::string end = "\n";
#endif
  // What stays of `bytes` without its line ends, or "torn" where a line
  // ends otherwise or the last line has no end.
  const auto without_line_ends = [&end](std::string bytes) {
    if (!bytes.ends_with(end)) return std::string("torn");
    for (std::size_t at; (at = bytes.find(end)) != std::string::npos;) bytes.erase(at, end.size());
    return bytes.find_first_of("\r\n") == std::string::npos ? bytes : std::string("torn");
  };
  struct Case {
    std::vector<std::string> args;
    std::string input;
    bool to_output;  // or to the messages
  };
  const Case cases[] = {
      {{"show"}, "", true},
      {{"show", "--json"}, "", true},
      {{"get", "DATABASEL"}, "", true},
      {{"set", "DATABASEL=shop", "USERIDSAL=sa"}, "", true},
      {{"check"}, "", true},
      {{"--help"}, "", true},
      {{"get", "NAME"}, "", false},
      {{"set", "USERPASSL"}, "p\x01\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const Result r = ::Cli(c.args, c.input);
    const std::string& bytes = c.to_output ? r.out_bytes : r.err_bytes;
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(without_line_ends(bytes), "torn") << bytes;
    EXPECT_EQ(c.to_output ? r.err_bytes : r.out_bytes, "");
  }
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

// A scrambled value behind another build's marker loads (the load skips
// the marker unread), but check names it: that file was most likely saved
// by a storeconfig built for another client.
TEST_F(Cli, CheckNamesAScrambledValueWithoutThisBuildsMarker) {
  const std::string marker(settings::kValueMarker);
  const std::string another = "ZZZZZZZZZZZZZZZZ";
  ASSERT_NE(another, marker);
  const struct {
    const char* key;
    std::string front;  // in place of the 16 bytes of the marker
    std::string finding;
  } cases[] = {
      {"SERVERIPL", another,
       "bad      SERVERIPL carries the marker of another build: is this storeconfig built "
       "for this client?\n"},
      {"USERPASSL", another,
       "bad      USERPASSL carries the marker of another build: is this storeconfig built "
       "for this client?\n"},
      // Not a marker at all: hexadecimal digits only, and small letters.
      {"SERVERIPL", "0123456789ABCDEF",
       "bad      SERVERIPL does not begin with this build's value marker: it was not saved "
       "scrambled by storeconfig\n"},
      {"USERPASSL", "sc7q4m2x9t5r1v8w",
       "bad      USERPASSL does not begin with this build's value marker: it was not saved "
       "scrambled by storeconfig\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " behind " + c.front);
    Provision();
    std::string config = Config();
    const auto at = config.find(std::string(c.key) + "=") + 10;
    ASSERT_EQ(config.substr(at, 16), marker);
    config.replace(at, 16, c.front);
    WriteBytes(dir_.File("config.ini"), config);
    const Result check = ::Cli({"check"});
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.out.find(c.finding), std::string::npos) << check.out;
    // The other secret is well.
    const std::string other = std::string(c.key) == "SERVERIPL" ? "USERPASSL" : "SERVERIPL";
    EXPECT_NE(check.out.find("ok       " + other + "\n"), std::string::npos) << check.out;
    // The load itself ignores the marker: the value reads as saved.
    const Result get = ::Cli({"get", c.key});
    EXPECT_EQ(get.code, 0) << get.err;
    EXPECT_EQ(get.out, std::string(c.key) == "SERVERIPL" ? "192.0.2.23\n" : "s3cret\n");
  }
  // A value too short to hold a marker and text is left to the load's message.
  Provision();
  std::string config = Config();
  const auto at = config.find("USERPASSL=") + 10;
  config.replace(at, config.find_first_of("\r\n", at) - at, "ZZZZ");
  WriteBytes(dir_.File("config.ini"), config);
  const Result check = ::Cli({"check"});
  EXPECT_NE(check.out.find("bad      USERPASSL: '$' is not a valid integer value\n"),
            std::string::npos)
      << check.out;
}

TEST_F(Cli, CheckReportsEachFinding) {
  Result r = ::Cli({"check"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "missing  " + dir_.File("config.ini") + "\n");

  Provision();
  r = ::Cli({"check"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "ok       " + dir_.File("config.ini") +
                       "\nok       [server]\nok       [unitsinfo]\nok       UNITNAME\n"
                       "ok       STORENAME\nok       SERVERIPL\nok       DATABASEL\n"
                       "ok       USERIDSAL\nok       USERPASSL\n");

  std::string config = Config();
  config.replace(config.find("USERPASSL=") + 10 + 16, 2, "ZZ");
  config.replace(config.find("store 7"), 7, "\x81\x30");
  config.erase(config.find("USERIDSAL=sa\r\n"), 14);
  WriteBytes(dir_.File("config.ini"), config);
  r = ::Cli({"check"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("bad      STORENAME: holds bytes that are no code page 936 text\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("missing  USERIDSAL\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("bad      USERPASSL: '$ZZ' is not a valid integer value\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("ok       SERVERIPL\n"), std::string::npos) << r.out;
}

// check --json holds the same findings as check's lines, in their order,
// each with what it is about, and exits alike.
TEST_F(Cli, CheckJsonHoldsTheFindingsOfTheLines) {
  const auto damage = [this] {
    std::string config = Config();
    config.replace(config.find("USERPASSL=") + 10 + 16, 2, "ZZ");
    config.erase(config.find("USERIDSAL=sa\r\n"), 14);
    WriteBytes(dir_.File("config.ini"), config);
  };
  for (const std::string state : {"missing", "good", "damaged"}) {
    SCOPED_TRACE(state);
    if (state != "missing") Provision();
    if (state == "damaged") damage();
    const Result text = ::Cli({"check"});
    const Result json = ::Cli({"check", "--json"});
    EXPECT_EQ(json.code, text.code);
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["format"], 1);
    EXPECT_EQ(document["file"], dir_.File("config.ini"));
    EXPECT_EQ(document["ok"], text.code == 0);
    std::string lines;
    for (const auto& finding : document["findings"]) {
      std::string word = finding["state"];
      word.resize(9, ' ');
      lines += word + finding["message"].get<std::string>() + "\n";
    }
    EXPECT_EQ(lines, text.out);
  }
  const nlohmann::json document = nlohmann::json::parse(::Cli({"check", "--json"}).out);
  const auto find = [&](const std::string& name) {
    for (const auto& finding : document["findings"]) {
      if (finding["name"] == name) return finding;
    }
    return nlohmann::json();
  };
  EXPECT_EQ(find(dir_.File("config.ini"))["subject"], "file");
  EXPECT_EQ(find("[server]")["subject"], "section");
  EXPECT_EQ(find("USERIDSAL"), nlohmann::json({{"subject", "key"},
                                               {"name", "USERIDSAL"},
                                               {"state", "missing"},
                                               {"message", "USERIDSAL"}}));
  EXPECT_EQ(find("USERPASSL")["state"], "bad");
}

// What the window could not save back as it stands: a value longer than a
// read gives back (the client reads it cut), a secret that is not one line,
// a file that may not be written.
TEST_F(Cli, CheckReportsWhatCouldNotBeSavedAsItStands) {
  Provision();
  std::string config = Config();
  config.replace(config.find("DATABASEL=pos"), 13, "DATABASEL=" + std::string(2048, 'd'));
  const std::size_t password = config.find("USERPASSL=") + 10;
  config.replace(password, config.find("\r\n", password) - password, test_support::Stored("a\rb"));
  WriteBytes(dir_.File("config.ini"), config);
  Result r = ::Cli({"check"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("ok       " + dir_.File("config.ini") + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("bad      DATABASEL: the value is too long for config.ini (at most 2047 "
                       "bytes in code page 936)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("bad      USERPASSL: a value is one line\n"), std::string::npos) << r.out;

  Provision();
#ifdef _WIN32
  ASSERT_TRUE(SetFileAttributesA(dir_.File("config.ini").c_str(), FILE_ATTRIBUTE_READONLY));
  r = ::Cli({"check"});
  SetFileAttributesA(dir_.File("config.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
#else
  // Root may write any file: the check runs as an unprivileged user.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  r = cli::testing::Run("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                             STORECONFIG_CLI, "check"});
#endif
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out.rfind("bad      Unable to write to " + dir_.File("config.ini") + ": ", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("ok       USERPASSL\n"), std::string::npos) << r.out;
}

// A file an editor saved as UTF-8 with a byte-order mark reads as the window reads it.
TEST_F(Cli, CheckAndShowAFileMarkedUtf8) {
  Provision();
  std::string config = Config();
  config.replace(config.find(kUnitGbk), kUnitGbk.size(), "华东区");
  WriteBytes(dir_.File("config.ini"), "\xEF\xBB\xBF" + config);
  const Result check = ::Cli({"check"});
  EXPECT_EQ(check.code, 0) << check.out;
  EXPECT_EQ(::Cli({"get", "UNITNAME"}).out, "华东区\n");
}

// Saved by Notepad as UTF-8 without a byte-order mark: the client reads
// the Chinese values as other characters, and check says so plainly.
TEST_F(Cli, CheckNamesAFileSavedAsUtf8WithoutAMark) {
  Provision();
  std::string config = Config();
  config.replace(config.find(kUnitGbk), kUnitGbk.size(), "华东区");
  WriteBytes(dir_.File("config.ini"), config);
  const Result check = ::Cli({"check"});
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.out.find("bad      " + dir_.File("config.ini") +
                           " is UTF-8 text without a byte-order mark, which the client "
                           "application reads as code page 936 (UNITNAME as \"鍗庝笢鍖"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("save it in code page 936 (\"ANSI\" in Notepad's Save As)\n"),
            std::string::npos);
  // A file in code page 936 is none of that.
  Provision();
  EXPECT_EQ(::Cli({"check"}).out.find("UTF-8"), std::string::npos);
}

// A file that is no INI text is bad to check, and set leaves it as it is
// (exit 1, naming --force) unless it is forced; a file that is short, odd
// or empty is INI text all the same.
TEST_F(Cli, AFileThatIsNoIniTextIsBadAndSetLeavesItUnlessForced) {
  struct Case {
    const char* name;
    std::string contents;
    const char* why;  // nullptr: INI text
  };
  const Case cases[] = {
      {"NUL bytes", std::string(512, '\0'), "it holds NUL bytes"},
      {"NUL bytes in good lines", std::string("[server]\r\nDATABASEL=pos\0\0\r\n", 26),
       "it holds NUL bytes"},
      {"a letter", "Dear store,\r\nplease call us.\r\n",
       "not one of its lines is a section or a key"},
      {"blank lines", "\r\n\r\n", nullptr},
      {"comments", "; the settings follow\r\n", nullptr},
      {"a key alone", "DATABASEL=old\r\n", nullptr},
  };
  const std::string path = dir_.File("config.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, c.contents);
    const Result check = ::Cli({"check"});
    EXPECT_EQ(check.code, 1);
    const std::string bad = "bad      " + path + " is no INI text: ";
    if (c.why != nullptr) {
      EXPECT_NE(check.out.find(bad + c.why + "\n"), std::string::npos) << check.out;
    } else {
      EXPECT_EQ(check.out.find("is no INI text"), std::string::npos) << check.out;
    }
    for (const bool dry_run : {true, false}) {
      std::vector<std::string> args = {"set", "DATABASEL=pos"};
      if (dry_run) args.push_back("--dry-run");
      const Result set = ::Cli(args);
      if (c.why != nullptr) {
        EXPECT_EQ(set.code, 1);
        EXPECT_EQ(set.out, "");
        EXPECT_EQ(set.err, "storeconfig-cli: " + path + " is no INI text (" + c.why +
                               ") and was left as it is; --force adds the settings to it all "
                               "the same\n");
        EXPECT_EQ(Config(), c.contents);
      } else {
        EXPECT_EQ(set.code, 0) << set.err;
      }
    }
    const Result forced = ::Cli({"set", "--force", "DATABASEL=pos"});
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_EQ(::Cli({"get", "DATABASEL"}).out, "pos\n");
  }
}

// apply: check, set and check again, one JSON document of it all; a file
// with a bad finding, a refused value or a refused write leaves the file
// as it was and is told as the failure.
TEST_F(Cli, ApplyChecksSetsAndChecksAgainInOneDocument) {
  const std::vector<std::string> six = {"apply",         "UNITNAME=华东区",    "STORENAME=南京路店",
                                        "DATABASEL=pos", "USERIDSAL=pos_user", "SERVERIPL",
                                        "USERPASSL"};
  const std::string secrets = "198.51.100.17\nPw-017\n";
  const std::string path = dir_.File("config.ini");
  const auto apply = [&](std::vector<std::string> args, const std::string& input) {
    const Result r = ::Cli(args, input);
    EXPECT_EQ(r.out.find("Pw-017"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("198.51.100"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "not one line: " << r.out;
    return std::pair(r, nlohmann::json::parse(r.out));
  };
  const auto names = [](const nlohmann::json& list) {
    std::string joined;
    for (const auto& name : list) joined += name.get<std::string>() + " ";
    return joined;
  };
  const std::string all = "SERVERIPL DATABASEL USERIDSAL USERPASSL UNITNAME STORENAME ";

  // A new store: all six written, the check after it all ok.
  auto [r, doc] = apply(six, secrets);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(doc["format"], 1);
  EXPECT_EQ(doc["file"], path);
  EXPECT_EQ(doc["ok"], true);
  EXPECT_FALSE(doc.contains("failure"));
  EXPECT_EQ(names(doc["changed"]), all);
  EXPECT_EQ(names(doc["unchanged"]), "");
  EXPECT_EQ(doc["findings"].size(), 9u);
  for (const auto& finding : doc["findings"]) EXPECT_EQ(finding["state"], "ok") << finding;
  EXPECT_EQ(::Cli({"get", "USERPASSL"}).out, "Pw-017\n");
  const std::string set_file = Config();

  // The same again: nothing changes, not a byte.
  std::tie(r, doc) = apply(six, secrets);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(names(doc["changed"]), "");
  EXPECT_EQ(names(doc["unchanged"]), all);
  EXPECT_EQ(Config(), set_file);

  // --dry-run tells what would change and writes nothing.
  std::vector<std::string> changed_store = six;
  changed_store[3] = "DATABASEL=pos_18";
  changed_store.push_back("--dry-run");
  std::tie(r, doc) = apply(changed_store, secrets);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(doc["ok"], true);
  EXPECT_EQ(names(doc["changed"]), "DATABASEL ");
  EXPECT_EQ(Config(), set_file);

  struct Failing {
    const char* name;
    std::string contents;  // of config.ini before
    std::string input;
    int code;
    std::string failure;
  };
  std::string damaged = set_file;
  damaged.replace(damaged.find("SERVERIPL=") + 10 + 16, 2, "ZZ");
  const Failing failing[] = {
      {"a damaged value", damaged, secrets, 1,
       path + " is damaged and was left as it is: SERVERIPL: '$ZZ"},
      {"no INI text", std::string(64, '\0'), secrets, 1,
       path + " is damaged and was left as it is: " + path + " is no INI text: it holds NUL bytes"},
      {"a password config.ini cannot hold", set_file, "198.51.100.17\npw-\xF0\x9F\x98\x80\n", 2,
       "USERPASSL: a character cannot be stored in config.ini"},
      {"a line too many", set_file, secrets + "third\n", 2,
       "standard input holds more lines than the 2 values named"},
  };
  for (const Failing& f : failing) {
    SCOPED_TRACE(f.name);
    WriteBytes(path, f.contents);
    std::tie(r, doc) = apply(changed_store, f.input);
    EXPECT_EQ(r.code, f.code);
    EXPECT_EQ(doc["ok"], false);
    EXPECT_EQ(doc["failure"].get<std::string>().rfind(f.failure, 0), 0u) << doc["failure"];
    EXPECT_EQ(r.err, "storeconfig-cli: " + doc["failure"].get<std::string>() + "\n");
    EXPECT_EQ(names(doc["changed"]), "");
    EXPECT_EQ(Config(), f.contents);
    // Without --dry-run alike.
    std::vector<std::string> real = changed_store;
    real.pop_back();
    std::tie(r, doc) = apply(real, f.input);
    EXPECT_EQ(r.code, f.code);
    EXPECT_EQ(doc["failure"].get<std::string>().rfind(f.failure, 0), 0u) << doc["failure"];
    EXPECT_EQ(Config(), f.contents);
  }
  // The findings of a damaged file are those of the check before.
  WriteBytes(path, damaged);
  std::tie(r, doc) = apply(six, secrets);
  bool bad_address = false;
  for (const auto& finding : doc["findings"]) {
    bad_address = bad_address || (finding["name"] == "SERVERIPL" && finding["state"] == "bad");
  }
  EXPECT_TRUE(bad_address) << doc;

#ifndef _WIN32
  // A write the system refuses (here a file size limit of 0 bytes): the
  // system's reason, and the findings of the file as it then stands.
  WriteBytes(path, set_file);
  r = cli::testing::Run("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\"",
                                    STORECONFIG_CLI, "apply", "DATABASEL=pos_18"});
  EXPECT_EQ(r.code, 1) << r.err;
  doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["failure"], "Unable to write to " + path + ": File too large");
  EXPECT_EQ(doc["findings"].size(), 9u);
  EXPECT_EQ(Config(), set_file);
#endif
}

#ifdef _WIN32
// Redirected, the output is what the other programs there write: the
// console's code page (936 on a Chinese Windows), so that a batch file's
// "for /f" or PowerShell reads the values as they are; UTF-8 where a script
// asks for it.
TEST_F(Cli, RedirectedOutputIsInTheConsolesCodePageUnlessUtf8IsAskedFor) {
  Provision();
  ASSERT_TRUE(SetEnvironmentVariableA("STORECONFIG_OUTPUT_UTF8", nullptr));
  Result r = ::Cli({"get", "UNITNAME"});
  const Result error = ::Cli({"店"});
  ASSERT_TRUE(SetEnvironmentVariableA("STORECONFIG_OUTPUT_UTF8", "1"));
  EXPECT_EQ(r.out, kUnitGbk + "\n");
  EXPECT_NE(error.err.find("unknown command \"\xB5\xEA\""), std::string::npos) << error.err;
  r = ::Cli({"get", "UNITNAME"});
  EXPECT_EQ(r.out, "华东区\n");
}

// In the console's code page each character it lacks is one "?": a
// character past U+FFFF (an emoji, two UTF-16 units) as one of the basic
// plane (a Korean one).
TEST_F(Cli, RedirectedOutputShowsOneMarkForEachCharacterTheCodePageLacks) {
  struct Case {
    std::string word;   // UTF-8
    std::string shown;  // code page 936
  };
  const Case cases[] = {
      {"店", "\xB5\xEA"},
      {"\xF0\x9F\x98\x80", "?"},
      {"店\xF0\x9F\x98\x80\xF0\x9F\x8F\xAA", "\xB5\xEA??"},
      {"분점", "??"},
      {"a\xF0\x9F\x98\x80"
       "b분",
       "a?b?"},
  };
  ASSERT_TRUE(SetEnvironmentVariableA("STORECONFIG_OUTPUT_UTF8", nullptr));
  std::vector<Result> results;
  for (const Case& c : cases) results.push_back(::Cli({c.word}));
  const Result refused = ::Cli({"set", "STORENAME=店\xF0\x9F\x98\x80"});
  ASSERT_TRUE(SetEnvironmentVariableA("STORECONFIG_OUTPUT_UTF8", "1"));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(results[i].err, "storeconfig-cli: unknown command \"" + cases[i].shown +
                                  "\"; the commands are show, get, set, check, apply\n");
  }
  EXPECT_EQ(refused.err,
            "storeconfig-cli: STORENAME: the character \"?\" cannot be stored in config.ini (code "
            "page 936)\n");
}
#endif

TEST_F(Cli, DirActsOnAnotherFolder) {
  TempDir other;
  const Result r = ::Cli({"set", "--dir", other.path(), "SERVERIPL", "USERPASSL", "UNITNAME=u",
                          "STORENAME=s", "DATABASEL=d", "USERIDSAL=i"},
                         "h\np\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(test_support::Exists(dir_.File("config.ini")));
  EXPECT_EQ(::Cli({"get", "UNITNAME", "--dir", other.path()}).out, "u\n");
  EXPECT_EQ(::Cli({"--dir", other.path(), "get", "UNITNAME"}).out, "u\n");
  EXPECT_EQ(::Cli({"check", "--dir", other.path()}).code, 0);
}

// Store folders with Chinese names and blanks, as Windows store PCs have
// them, and one with characters that code page 936 lacks (Korean ones),
// which Windows holds as well: every command works there, through --dir
// and from inside.
TEST_F(Cli, AStoreFolderWithAChineseName) {
  for (const std::string name : {"门店 7", "门店 분점"}) {
    SCOPED_TRACE(name);
    const std::string argument = dir_.path() + test_support::kSeparator + name;
#ifdef _WIN32
    // The command line is UTF-8 to the tool; the folder is named by wide
    // characters.
    const std::u16string units = text::FromUtf8(argument).value();
    const std::wstring store(units.begin(), units.end());
    ASSERT_TRUE(CreateDirectoryW(store.c_str(), nullptr));
    const auto enter = [](const std::wstring& folder) {
      return SetCurrentDirectoryW(folder.c_str()) != 0;
    };
    const std::wstring back(dir_.path().begin(), dir_.path().end());
#else
    const std::string& store = argument;
    ASSERT_EQ(::mkdir(store.c_str(), 0755), 0);
    const auto enter = [](const std::string& folder) { return ::chdir(folder.c_str()) == 0; };
    const std::string& back = dir_.path();
#endif
    Result r = ::Cli({"--dir", argument, "set", "SERVERIPL", "USERPASSL", "UNITNAME=华东区",
                      "STORENAME=南京路店", "DATABASEL=pos", "USERIDSAL=sa"},
                     "192.0.2.1\npw\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(test_support::Exists(std::filesystem::path(store) / "config.ini"));
    r = ::Cli({"--dir", argument, "get", "DATABASEL"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "pos\n");
    r = ::Cli({"show", "--dir", argument});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("STORENAME=南京路店\n"), std::string::npos) << r.out;
    r = ::Cli({"check", "--dir", argument});
    EXPECT_EQ(r.code, 0) << r.out;
    // From inside, as the shortcut starts it there.
    ASSERT_TRUE(enter(store));
    r = ::Cli({"get", "STORENAME"});
    ASSERT_TRUE(enter(back));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "南京路店\n");
  }
}

// A store folder past the system's MAX_PATH of 260 characters: every
// command reaches config.ini there, through --dir and from inside.
TEST_F(Cli, AStoreFolderPastMaxPath) {
  std::filesystem::path store(dir_.path());
  std::string argument = dir_.path();  // UTF-8
  for (int i = 0; i < 6; ++i) {
    const std::string name = "门店" + std::string(48, static_cast<char>('a' + i));
    store /= std::filesystem::path(text::FromUtf8(name).value());
    argument += test_support::kSeparator + name;
  }
  ASSERT_GT(text::FromUtf8(argument).value().size(), 300u);
  ASSERT_TRUE(std::filesystem::create_directories(store));
  Result r = ::Cli({"--dir", argument, "set", "SERVERIPL", "USERPASSL", "UNITNAME=华东区",
                    "STORENAME=南京路店", "DATABASEL=pos", "USERIDSAL=sa"},
                   "192.0.2.1\npw\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(test_support::ListDir(store), "config.ini");
  r = ::Cli({"--dir", argument, "get", "STORENAME"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "南京路店\n");
  r = ::Cli({"check", "--dir", argument});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.rfind("ok       " + argument + test_support::kSeparator + "config.ini\n", 0), 0u)
      << r.out;
#ifndef _WIN32
  // From inside. (Wine starts no program in a folder past MAX_PATH: its
  // CreateProcess refuses the name.)
  {
    const CurrentDir inside(store);
    r = ::Cli({"set", "DATABASEL=shop"});
  }
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(::Cli({"--dir", argument, "get", "DATABASEL"}).out, "shop\n");
  EXPECT_EQ(test_support::ListDir(store), "config.ini");
#endif
}

#ifdef _WIN32
// A batch file names its own folder "%~dp0", and store IT writes a folder
// as STOREDIR is written, with a final backslash: "C:\\门店 7\\". Before
// the closing quote that backslash makes the quote a character of the value
// by the system's rules, and the rest of the line with it. The tool reads
// the folder as it was meant, and the rest of the line as arguments where
// it parses; otherwise it says how to write the folder.
TEST_F(Cli, ADirWithABackslashBeforeItsClosingQuote) {
  const std::string store = dir_.File("门店 7");
  const std::u16string units = text::FromUtf8(store).value();
  ASSERT_TRUE(CreateDirectoryW(std::wstring(units.begin(), units.end()).c_str(), nullptr));
  Result r = ::Cli({"--dir", store, "set", "SERVERIPL", "USERPASSL", "UNITNAME=华东区",
                    "STORENAME=南京路店", "DATABASEL=pos", "USERIDSAL=sa"},
                   "192.0.2.1\npw\n");
  ASSERT_EQ(r.code, 0) << r.err;
  struct Case {
    const char* name;
    std::string line;  // after the program's name
    int code;
    std::string out;
    std::string err;
  };
  const std::string refusal = "storeconfig-cli: --dir \"" + store +
                              "\\\": a backslash before the closing quote hides the quote from "
                              "Windows; drop the trailing backslash or write \"%~dp0.\"\n";
  const Case cases[] = {
      {"the_rest_of_the_line_after_it", "--dir \"" + store + "\\\" get STORENAME", 0, "南京路店\n",
       ""},
      {"at_the_end_of_the_line", "get STORENAME --dir \"" + store + "\\\"", 0, "南京路店\n", ""},
      {"with_an_equals_sign", "--dir=\"" + store + "\\\" get STORENAME", 0, "南京路店\n", ""},
      {"quoted_words_after_it", "--dir \"" + store + "\\\" get \"DATABASEL\"", 0, "pos\n", ""},
      {"an_unknown_command_after_it", "--dir \"" + store + "\\\" frobnicate", 2, "",
       "storeconfig-cli: unknown command \"frobnicate\"; the commands are show, get, set, "
       "check, apply\n"},
      // What needs no rereading.
      {"written_with_a_final_dot", "--dir \"" + store + "\\.\" get STORENAME", 0, "南京路店\n", ""},
      {"written_without_a_final_backslash", "--dir \"" + store + "\" get STORENAME", 0,
       "南京路店\n", ""},
      {"its_backslash_doubled", "--dir \"" + store + "\\\\\" get STORENAME", 0, "南京路店\n", ""},
      // The rest of the line does not parse once the quote closes the folder.
      {"a_quote_left_open_after_it", "--dir \"" + store + "\\\" get \"STORENAME", 2, "", refusal},
      {"two_folders_the_second_left_open",
       "--dir \"" + store + "\\\" get STORENAME --dir \"" + store + "\\\" \"", 2, "", refusal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r = cli::testing::RunCommandLine(STORECONFIG_CLI, c.line);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // The folder the rereading found is the folder that was meant.
  r = cli::testing::RunCommandLine(STORECONFIG_CLI, "check --dir \"" + store + "\\\"");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.rfind("ok       " + store + "\\config.ini\n", 0), 0u) << r.out;
  r = cli::testing::RunCommandLine(STORECONFIG_CLI,
                                   "--dir \"" + store + "\\\" set \"UNITNAME=华东 区\"");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "changed   UNITNAME\n");
  EXPECT_EQ(::Cli({"--dir", store, "get", "UNITNAME"}).out, "华东 区\n");
}
#endif

#ifndef _WIN32
// Store IT as root in a folder of the store's own user, who runs the window.
TEST_F(Cli, RootInAStoreUsersFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "what root does in another user's folder";
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  const std::string store = dir_.File("store017");
  ASSERT_EQ(::mkdir(store.c_str(), 0755), 0);
  ASSERT_EQ(::chown(store.c_str(), 65534, 65534), 0);
  const std::string config = store + "/config.ini";

  // A link the user planted, to a file of root's.
  const std::string shadow = dir_.File("shadow");
  WriteBytes(shadow, "root:secret\n");
  ASSERT_EQ(::symlink(shadow.c_str(), config.c_str()), 0);
  ASSERT_EQ(::lchown(config.c_str(), 65534, 65534), 0);
  const std::string refusal = config + ": it is a symbolic link of user 65534";
  Result r = ::Cli({"--dir", store, "set", "DATABASEL=pos"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err;
  r = ::Cli({"--dir", store, "check"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("bad      Unable to read " + refusal), std::string::npos) << r.out;
  r = ::Cli({"--dir", store, "get", "DATABASEL"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(shadow), "root:secret\n");
  ASSERT_EQ(::unlink(config.c_str()), 0);

  // One that leads nowhere yet is no missing file: it is refused the same.
  ASSERT_EQ(::symlink(dir_.File("planted.conf").c_str(), config.c_str()), 0);
  ASSERT_EQ(::lchown(config.c_str(), 65534, 65534), 0);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"show"}, {"get", "DATABASEL"}, {"set", "DATABASEL=pos"}}) {
    std::vector<std::string> command = {"--dir", store};
    command.insert(command.end(), args.begin(), args.end());
    r = ::Cli(command);
    EXPECT_EQ(r.code, 1) << args[0];
    EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err;
  }
  EXPECT_FALSE(test_support::Exists(dir_.File("planted.conf")));
  ASSERT_EQ(::unlink(config.c_str()), 0);

  // A file root creates there stays the user's to save.
  r = ::Cli({"--dir", store, "set", "DATABASEL=pos"});
  EXPECT_EQ(r.code, 0) << r.err;
  r = cli::testing::Run("/usr/bin/setpriv",
                        {"--reuid=65534", "--regid=65534", "--clear-groups", STORECONFIG_CLI,
                         "--dir", store, "set", "DATABASEL=pos2"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(::Cli({"--dir", store, "get", "DATABASEL"}).out, "pos2\n");
}

// A failure that is not the store's own (here memory running out while a
// large file is read) is told in the tool's words, not the library's.
TEST_F(Cli, AFailureOfItsOwnIsToldInTheToolsWords) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory needs more than the limit leaves";
#endif
  WriteBytes(dir_.File("config.ini"),
             "[server]\r\nDATABASEL=" + std::string(96 << 20, 'x') + "\r\n");
  const Result r = cli::testing::Run(
      "/bin/sh", {"-c", std::string("ulimit -v 65536; exec '") + STORECONFIG_CLI + "' show"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "storeconfig-cli: Not enough memory\n");
}

// A folder name is in the system's encoding (UTF-8 here), not code page 936.
TEST_F(Cli, MessagesShowAFolderNameAsItIs) {
  const std::string store = dir_.File("门店");
  ASSERT_EQ(::mkdir(store.c_str(), 0755), 0);
  const std::string path = store + "/config.ini";
  EXPECT_EQ(::Cli({"check", "--dir", store}).out, "missing  " + path + "\n");
  const Result r = ::Cli({"show", "--dir", store});
  EXPECT_NE(r.err.find("there is no " + path), std::string::npos) << r.err;
}
#endif

TEST_F(Cli, HelpForTheWholeAndEachCommand) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"show", "--help"},
                                             {"get", "--help"},
                                             {"set", "--help"},
                                             {"check", "--help"},
                                             {"apply", "--help"}}) {
    const Result r = ::Cli(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Usage: storeconfig-cli"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--dir DIR "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("DIR:"), std::string::npos) << r.out;
  }
  // --version alone and among other options, which the parser reads.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"--dir", ".", "--version"}, {"--version", "--dir", "."}}) {
    const Result version = ::Cli(args);
    EXPECT_EQ(version.code, 0) << args.size();
    // Beside the version, the fingerprint of the codec key and the value
    // marker, never the values themselves.
    EXPECT_EQ(version.out, "storeconfig-cli " STORECONFIG_VERSION
                           " (settings fingerprint " STORECONFIG_SETTINGS_FINGERPRINT ")\n")
        << args.size();
    EXPECT_EQ(version.out.find(settings::kValueMarker), std::string::npos);
    EXPECT_EQ(version.err, "");
  }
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

// A TCP port on the loopback address: listening and taking connections,
// listening with its queue full (it never answers), or closed.
class LoopbackPort {
 public:
  enum class State { kListening, kQueueFull, kClosed };
  explicit LoopbackPort(State state) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback port";
    }
    port_ = ntohs(address.sin_port);
    if (state == State::kClosed) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    ::listen(fd_, state == State::kQueueFull ? 0 : 8);
    if (state == State::kQueueFull) {
      // One connection fills a queue of none; the next handshake is ignored.
      filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
      if (::connect(filler_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        ADD_FAILURE() << "the queue was not filled";
      }
    }
  }
  LoopbackPort(const LoopbackPort&) = delete;
  LoopbackPort& operator=(const LoopbackPort&) = delete;
  ~LoopbackPort() {
    if (filler_ >= 0) ::close(filler_);
    if (fd_ >= 0) ::close(fd_);
  }
  std::string Port() const { return std::to_string(port_); }

 private:
  int fd_ = -1;
  int filler_ = -1;
  std::uint16_t port_ = 0;
};

// check --reach tells a server that answers from one that refuses and one
// that does not answer, and never shows the address it tried.
TEST_F(Cli, CheckReachTriesTheStoredServer) {
  Provision();
  ASSERT_EQ(::Cli({"set", "SERVERIPL"}, "127.0.0.1\n").code, 0);
  struct Case {
    LoopbackPort::State state;
    std::string finding;
    int code;
  };
  const Case cases[] = {
      {LoopbackPort::State::kListening, "ok       SERVERIPL:PORT reachable\n", 0},
      {LoopbackPort::State::kClosed, "bad      SERVERIPL:PORT: the connection was refused\n", 1},
      {LoopbackPort::State::kQueueFull, "bad      SERVERIPL:PORT: no answer within 3 seconds\n", 1},
  };
  for (const Case& c : cases) {
    const LoopbackPort port(c.state);
    const Result r = ::Cli({"check", "--reach", port.Port()});
    std::string finding = c.finding;
    finding.replace(finding.find("PORT"), 4, port.Port());
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_TRUE(r.out.ends_with(finding)) << r.out;
    EXPECT_EQ(r.out.find("127.0.0.1"), std::string::npos) << r.out;
  }
  EXPECT_EQ(::Cli({"check", "--reach", "0"}).code, 2);
}

// Sets an environment variable for a scope, and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A zh_CN.GBK terminal speaks code page 936: its arguments, its standard
// input and what it is shown. The locale is made here, so that the machine
// need not have it.
TEST_F(Cli, ACodePage936LocaleIsReadAndShownInItsCharacterSet) {
  TempDir locales;
  const std::string make =
      "localedef -i zh_CN -f GBK '" + locales.File("zh_CN.GBK") + "' >/dev/null 2>&1";
  // localedef may warn (and exit 1) and still make the locale.
  const int made = std::system(make.c_str());
  ASSERT_TRUE(test_support::Exists(locales.File("zh_CN.GBK"))) << make << ": " << made;
  const std::string password = "\xC3\xDC\xC2\xEB";  // 密码
  {
    const ScopedVariable locale("LC_ALL", "zh_CN.GBK");
    const ScopedVariable where("LOCPATH", locales.path());
    Result r = ::Cli({"set", "UNITNAME=" + kUnitGbk, "USERPASSL"}, password + "\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(::Cli({"get", "UNITNAME"}).out, kUnitGbk + "\n");
    // Bytes that are no code page 936 text are refused, not stored.
    r = ::Cli({"set", "STORENAME=\x95\x32\x82\x36"});  // U+10000 in GB18030
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("STORENAME: the value is no text in the terminal's character set"),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(Loaded().at("UNITNAME"), kUnitGbk);
  EXPECT_EQ(Loaded().at("USERPASSL"), password);
  EXPECT_EQ(::Cli({"get", "UNITNAME"}).out, "华东区\n");
}

// The menu entry of a store's folder: the desktop starts the window there.
TEST_F(Cli, LauncherWritesAnEntryThatStartsTheWindowInTheFolder) {
  const ScopedVariable home("HOME", dir_.path());
  const ScopedVariable data_home("XDG_DATA_HOME", "");  // empty: as if unset
  struct Case {
    std::string folder;  // under the scratch folder
    std::string path;    // how Path= writes its end
  };
  const Case cases[] = {
      {"pos", "pos"},
      {"门店 7", "门店 7"},
      {"a\\b", "a\\\\b"},
      {"two\nlines\tand a tab", "two\\nlines\\tand a tab"},
  };
  std::vector<std::string> files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string folder = dir_.File(c.folder);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    Result r = ::Cli({"launcher", "--dir", folder});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string prefix =
        "changed   " + dir_.path() + "/.local/share/applications/storeconfig-";
    ASSERT_EQ(r.out.rfind(prefix, 0), 0u) << r.out;
    const std::string file = r.out.substr(10, r.out.size() - 11);
    files.push_back(file);
    const std::string entry = ReadBytes(file);
    EXPECT_NE(entry.find("\nPath=" + dir_.path() + "/" + c.path + "\n"), std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nName=系统配置\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=storeconfig\n"), std::string::npos) << entry;
    EXPECT_EQ(std::system(("desktop-file-validate '" + file + "'").c_str()), 0) << entry;
    // The same again changes nothing; another name changes the entry.
    EXPECT_EQ(::Cli({"launcher", "--dir", folder}).out, "unchanged " + file + "\n");
    r = ::Cli({"launcher", "--dir", folder, "--name", "系统配置 7"});
    EXPECT_EQ(r.out, "changed   " + file + "\n");
    EXPECT_NE(ReadBytes(file).find("\nName=系统配置 7\n"), std::string::npos);
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(std::unique(files.begin(), files.end()), files.end()) << "two folders, one file";
}

TEST_F(Cli, LauncherWritesWhereItIsTold) {
  const std::string store = dir_.File("pos");
  ASSERT_EQ(::mkdir(store.c_str(), 0755), 0);
  {
    const ScopedVariable data_home("XDG_DATA_HOME", dir_.File("data"));
    const Result r = ::Cli({"launcher", "--dir", store});
    EXPECT_EQ(r.out.rfind("changed   " + dir_.File("data") + "/applications/storeconfig-", 0), 0u)
        << r.out;
  }
  // A folder for the file, as /usr/local/share/applications is for every user.
  const std::string menu = dir_.File("menu");
  ASSERT_EQ(::mkdir(menu.c_str(), 0755), 0);
  Result r = ::Cli({"launcher", "--dir", store, "--output", menu});
  EXPECT_EQ(r.out.rfind("changed   " + menu + "/storeconfig-", 0), 0u) << r.out;
  // A folder that does not exist yet, as on a fresh system, with or without
  // its final slash: made, and each store's entry in it under its own name.
  const std::string store2 = dir_.File("pos2");
  ASSERT_EQ(::mkdir(store2.c_str(), 0755), 0);
  for (const std::string& output : {dir_.File("local/share/applications"), dir_.File("new/")}) {
    SCOPED_TRACE(output);
    const std::string folder = output.back() == '/' ? output.substr(0, output.size() - 1) : output;
    const mode_t previous = ::umask(077);
    r = ::Cli({"launcher", "--dir", store, "--output", output});
    ::umask(previous);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("changed   " + folder + "/storeconfig-", 0), 0u) << r.out;
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(::Cli({"launcher", "--dir", store2, "--output", output}).out.rfind("changed   ", 0),
              0u);
    EXPECT_EQ(::Cli({"launcher", "--dir", store, "--output", output}).out.rfind("unchanged ", 0),
              0u);
    const std::string entries = test_support::ListDir(folder);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), ' '), 1) << entries;
  }
  // A file where the folder should be is not overwritten.
  WriteBytes(dir_.File("taken"), "x");
  r = ::Cli({"launcher", "--dir", store, "--output", dir_.File("taken")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(dir_.File("taken") + ": it is not a folder"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(dir_.File("taken")), "x");

  // A folder whose name is no UTF-8 (GBK bytes) cannot be written down.
  const std::string gbk = dir_.File("\xC3\xC5\xB5\xEA");
  ASSERT_EQ(::mkdir(gbk.c_str(), 0755), 0);
  r = ::Cli({"launcher", "--dir", gbk, "--output", menu});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("is not UTF-8 text"), std::string::npos) << r.err;
  r = ::Cli({"launcher", "--dir", store, "--output", menu, "--name", ""});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.err.find("the name is empty"), std::string::npos) << r.err;
}
#endif

}  // namespace
