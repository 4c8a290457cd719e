// storeconfig-cli check, through the real executable: its findings, as lines
// and as JSON, and the reach of the stored server.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "cli/tests/cli_fixture.h"
#include "settings/build_settings.h"
#include "settings/settings.h"
#include "test_support/test_support.h"

using namespace storeconfig;

namespace {

using test_support::WriteBytes;

using cli::testing::Cli;
using cli::testing::kUnitGbk;
using cli::testing::Result;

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

#ifndef _WIN32
// The scrambled password is as good as plain to anyone who can read the
// file: a file every user may reach and read is a finding of its own,
// which a folder closed to them or the file's own bits take away.
TEST_F(Cli, CheckNamesAFileEveryUserCanRead) {
  Provision();
  const std::string line = "bad      every user of this PC can read " + dir_.File("config.ini") +
                           ", and with it the password; set --mode 0640";
  for (const auto& [folder, file, named] : {std::tuple<mode_t, mode_t, bool>{0755, 0644, true},
                                            {0755, 0640, false},
                                            {0700, 0644, false},
                                            {0711, 0604, true}}) {
    SCOPED_TRACE(std::to_string(folder) + " " + std::to_string(file));
    ASSERT_EQ(::chmod(dir_.path().c_str(), folder), 0);
    ASSERT_EQ(::chmod(dir_.File("config.ini").c_str(), file), 0);
    const Result r = ::Cli({"check"});
    EXPECT_EQ(r.out.find(line) != std::string::npos, named) << r.out;
    EXPECT_EQ(r.code, named ? 1 : 0) << r.out;
  }
}
#endif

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
  // Root may write any file: the check runs as an unprivileged user, who
  // may read it.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir_.File("config.ini").c_str(), 0644), 0);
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

#ifndef _WIN32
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

#endif

}  // namespace
