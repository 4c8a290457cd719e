// storeconfig-cli show, through the real executable, on files in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/tests/cli_fixture.h"
#include "test_support/test_support.h"

using namespace storeconfig;

namespace {

using test_support::WriteBytes;

using cli::testing::Cli;
using cli::testing::Result;

// Checks what show prints and how it exits when every setting loads, when config.ini is absent and
// when single settings are damaged or gone. The later tests run once with no config.ini, then call
// Provision() and write back an edited copy of what Config() returns. A failed load exits with 1
// yet still prints what did load, so they look at the output as well as the exit code.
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
  // With no file the four plain keys print empty, while the two masked ones get no line at all.
  EXPECT_EQ(r.out, "UNITNAME=\nSTORENAME=\nDATABASEL=\nUSERIDSAL=\n");
  EXPECT_NE(r.err.find("there is no " + dir_.File("config.ini")), std::string::npos) << r.err;

  Provision();
  std::string config = Config();
  // 10 is the length of "USERPASSL=", so the edit lands 16 characters into the stored value and
  // keeps its length.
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
  // Without this count the loop below would pass on an empty array.
  EXPECT_EQ(document["settings"].size(), 6u);
  for (const auto& setting : document["settings"]) EXPECT_EQ(setting["state"], "missing");
  EXPECT_NE(document["failure"].get<std::string>().find("there is no "), std::string::npos);

  Provision();
  std::string config = Config();
  // A store name with a quote, a backslash and a tab; a damaged password;
  // no user.
  config.replace(config.find("store 7"), 7, "\xC3\xC5\"\\\t7");
  config.replace(config.find("USERPASSL=") + 10 + 16, 2, "ZZ");
  // 14 takes the 12 characters and the CR LF, so the key is missing rather than empty.
  config.erase(config.find("USERIDSAL=sa\r\n"), 14);
  WriteBytes(dir_.File("config.ini"), config);
  for (const bool reveal : {false, true}) {
    r = reveal ? ::Cli({"show", "--json", "--reveal"}) : ::Cli({"show", "--json"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.err, "");
    // Where char is signed, a byte such as 0xBB is negative and would pass without the cast.
    EXPECT_TRUE(std::all_of(r.out.begin(), r.out.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x80;
    })) << r.out;
    document = nlohmann::json::parse(r.out);
    // Compared whole and in order: a missing key has an empty value, a damaged one a reason and no
    // value.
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

}  // namespace
