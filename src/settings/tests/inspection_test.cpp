#include "settings/inspection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ini/ini_text.h"
#include "settings/build_settings.h"
#include "test_support/test_support.h"

namespace storeconfig::settings {
namespace {

using State = KeyInspection::State;
using test_support::ConfigText;
using test_support::Stored;
using test_support::TempDir;
using test_support::WriteBytes;

// One key as the inspection tells it.
struct Expected {
  State state;
  std::optional<std::string> value;
  bool reason = false;  // why a load hands nothing over
  bool savable = true;  // no whole-value failure, code page 936 text, no refusal
};

struct Case {
  const char* name;
  std::string key;
  std::optional<std::string> stored;  // nothing: the key left out of the file
  Expected expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kLong(ini::kMaxValueLength + 5, 'x');

const Case kCases[] = {
    {"plain_loads", "DATABASEL", "pos", {State::kLoads, "pos"}},
    {"secret_loads", "USERPASSL", Stored("pw"), {State::kLoads, "pw"}},
    // A load hands a missing plain value over as empty, and no missing secret.
    {"plain_missing", "UNITNAME", std::nullopt, {State::kMissing, ""}},
    {"secret_missing", "SERVERIPL", std::nullopt, {State::kMissing, std::nullopt, true}},
    {"secret_damaged", "SERVERIPL", std::string(kValueMarker) + "ZZ", {State::kDamaged, {}, true}},
    // Loads cut, as a read gives it back; set would not save it back whole.
    {"too_long",
     "STORENAME",
     kLong,
     {State::kLoads, kLong.substr(0, ini::kMaxValueLength), false, false}},
    {"no_code_page_text", "STORENAME", "\x81\x30", {State::kLoads, "\x81\x30", false, false}},
    {"control_character",
     "USERIDSAL",
     "s\x1b"
     "a",
     {State::kLoads,
      "s\x1b"
      "a",
      false, false}},
    {"tab_is_text", "USERIDSAL", "s\ta", {State::kLoads, "s\ta"}},
};

class InspectsEachKey : public ::testing::TestWithParam<Case> {};

TEST_P(InspectsEachKey, AsALoadAndASaveWouldFindIt) {
  const Case& c = GetParam();
  test_support::Values stored = test_support::kSampleSettings;
  for (const char* secret : {"SERVERIPL", "USERPASSL"}) stored[secret] = Stored(stored.at(secret));
  stored[c.key] = c.stored.value_or("");
  std::string text = ConfigText(stored);
  if (!c.stored) {
    const std::string line = c.key + "=\r\n";
    text.erase(text.find(line), line.size());
  }
  TempDir dir;
  WriteBytes(dir.File("config.ini"), text);
  const Inspection inspection = Inspect(platform::Path(dir.File("config.ini")));
  EXPECT_TRUE(inspection.exists);
  EXPECT_FALSE(inspection.read_failure);
  const KeyInspection& key = inspection.Key(c.key);
  EXPECT_EQ(key.state, c.expected.state);
  EXPECT_EQ(key.value, c.expected.value);
  EXPECT_EQ(key.stored, c.stored);
  EXPECT_EQ(!key.reason.empty(), c.expected.reason) << key.reason;
  EXPECT_EQ(!key.whole_failure && key.code_page_text && !key.refusal, c.expected.savable);
  // The load stops short exactly where a value is not handed over.
  EXPECT_EQ(inspection.load_failure.has_value(), !c.expected.value.has_value());
  // Every other key loads.
  for (const KeyInspection& other : inspection.keys) {
    if (other.setting->key != c.key) {
      EXPECT_EQ(other.state, State::kLoads) << other.setting->key;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, InspectsEachKey, ::testing::ValuesIn(kCases),
                         test_support::CaseName());

TEST(Inspect, TellsAMissingFileAndASection) {
  TempDir dir;
  const Inspection none = Inspect(platform::Path(dir.File("config.ini")));
  EXPECT_FALSE(none.exists);
  EXPECT_EQ(none.load_failure, "there is no " + platform::PathText(dir.File("config.ini")));
  EXPECT_EQ(none.Key("DATABASEL").state, State::kMissing);

  WriteBytes(dir.File("config.ini"), "[unitsinfo]\r\nUNITNAME=a\r\n");
  const Inspection some = Inspect(platform::Path(dir.File("config.ini")));
  for (std::size_t i = 0; i < kSettingTable.size(); ++i) {
    EXPECT_EQ(some.has_section[i], kSettingTable[i].section == "unitsinfo") << i;
  }
  // The first secret in load order stops the load.
  EXPECT_EQ(some.load_failure, "'$' is not a valid integer value");
}

}  // namespace
}  // namespace storeconfig::settings
