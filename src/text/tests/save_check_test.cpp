#include <gtest/gtest.h>

#include <string>

#include "settings/value_rules.h"
#include "text/code_page_text.h"

namespace storeconfig::text {
namespace {

const settings::SettingInfo& Setting(std::string_view key) { return *settings::FindSetting(key); }

TEST(SaveCheck, GivesTheBytesToSave) {
  EXPECT_EQ(SavableBytes(Setting("UNITNAME"), u"  华东区 "), "  \xBB\xAA\xB6\xAB\xC7\xF8 ");
  EXPECT_EQ(SavableBytes(Setting("USERPASSL"), u""), "");
  EXPECT_EQ(SavableBytes(Setting("USERPASSL"), std::u16string(1014, u'p') + u"  ").size(), 1016u);
  EXPECT_EQ(SavableBytes(Setting("UNITNAME"), std::u16string(1023, u'店')).size(), 2046u);
  // A byte that was no code page 936 text when loaded goes back as it came.
  EXPECT_EQ(SavableBytes(Setting("STORENAME"), ToUnicode("\x81\x30\xFF")), "\x81\x30\xFF");
  // A lead byte alone stays where a character follows it: only the end must be whole.
  EXPECT_EQ(SavableBytes(Setting("UNITNAME"), ToUnicode("\xBA\x31\xBA\xBA")), "\xBA\x31\xBA\xBA");
}

struct Refusal {
  const char* name;
  std::string_view key;
  std::u16string text;
  settings::SaveRule rule;
  std::u16string character;  // as the refusal names it
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

const Refusal kRefusals[] = {
    {"line_feed", "DATABASEL", u"a\nb", settings::SaveRule::kOneLine, u""},
    {"carriage_return", "UNITNAME", u"a\r", settings::SaveRule::kOneLine, u""},
    {"nul", "USERIDSAL", std::u16string(u"a\0b", 3), settings::SaveRule::kOneLine, u""},
    {"line_break_before_emoji", "STORENAME", u"\n\U0001F600", settings::SaveRule::kOneLine, u""},
    {"emoji", "STORENAME", u"店\U0001F600", settings::SaveRule::kCodePage936, u"\U0001F600"},
    {"hangul", "DATABASEL", u"db한", settings::SaveRule::kCodePage936, u"한"},
    {"lone_surrogate", "USERIDSAL", std::u16string(1, char16_t{0xD800}),
     settings::SaveRule::kCodePage936, std::u16string(1, char16_t{0xD800})},
    // A secret's characters are never quoted.
    {"secret_address", "SERVERIPL", u"192.0.2.1한", settings::SaveRule::kCodePage936, u""},
    {"secret_password", "USERPASSL", u"p\U0001F600", settings::SaveRule::kCodePage936, u""},
    {"secret_line_break", "USERPASSL", u"p\nw", settings::SaveRule::kOneLine, u""},
    // Half a double-byte character at the end, as a read of a longer value
    // leaves it, reads back as no code page 936 text.
    {"ends_inside_a_character", "UNITNAME", ToUnicode("\xBA\xBA\xBA"),
     settings::SaveRule::kCodePage936, u""},
    {"ends_inside_a_character_before_blanks", "STORENAME", ToUnicode("a\xBA") + u" \t",
     settings::SaveRule::kCodePage936, u""},
    {"secret_ends_inside_a_character", "USERPASSL", ToUnicode("p\xBA"),
     settings::SaveRule::kCodePage936, u""},
    // Longer than a read of config.ini gives back, as stored: 1014 double-byte
    // characters are 2028 bytes; a secret holds 1014 bytes.
    {"too_long", "UNITNAME", std::u16string(1024, u'店'), settings::SaveRule::kReadLimit, u""},
    {"secret_too_long", "USERPASSL", std::u16string(1015, u'p'), settings::SaveRule::kReadLimit,
     u""},
};

class SaveCheckRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(SaveCheckRefuses, NamingTheRuleTheKeyAndTheCharacter) {
  const Refusal& r = GetParam();
  try {
    SavableBytes(Setting(r.key), r.text);
    FAIL() << "accepted";
  } catch (const settings::ValueRefused& e) {
    EXPECT_EQ(e.rule(), r.rule);
    EXPECT_EQ(e.key(), r.key);
    EXPECT_EQ(e.character(), r.character);
    EXPECT_NE(std::string(e.what()).find(std::string(r.key)), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Text, SaveCheckRefuses, ::testing::ValuesIn(kRefusals),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace storeconfig::text
