// storeconfig-cli apply, through the real executable: check, set, check again,
// one JSON document.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "cli/tests/cli_fixture.h"
#include "test_support/test_support.h"

using namespace storeconfig;

namespace {

using test_support::WriteBytes;

using cli::testing::Cli;
using cli::testing::Result;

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

}  // namespace
