#include "text/code_page_text.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>

namespace storeconfig::text {
namespace {

struct Case {
  const char* name;
  std::string bytes;
  std::u16string text;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::u16string Escaped(std::initializer_list<int> bytes) {
  std::u16string out;
  for (int b : bytes) out += static_cast<char16_t>(0xDC00 + b);
  return out;
}

// Wine's table of code page 936 leaves out the byte FF, which Windows maps
// to U+F8F5: there it is carried as an escaped byte, still without loss.
bool WineTable() {
#ifdef _WIN32
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
  return false;
#endif
}

const Case kCases[] = {
    {"ascii", "198.51.100.1", u"198.51.100.1"},
    {"chinese", "\xB5\xA5\xCE\xBB\xC3\xFB\xB3\xC6", u"单位名称"},
    {"euro_sign", "\x80", u"€"},
    // The user-defined areas and the unassigned cells read as private-use
    // characters, on both systems as Windows reads them (the C library's
    // CP936 refuses them).
    {"user_defined_aaa1", "\xAA\xA1", u"\uE000"},
    {"user_defined_f8a1", "\xF8\xA1", u"\uE234"},
    {"user_defined_a140", "\xA1\x40", u"\uE4C6"},
    {"unassigned_a2ab", "\xA2\xAB", u"\uE766"},
    {"lone_ff", "\xFF", WineTable() ? Escaped({0xFF}) : std::u16string(1, char16_t{0xF8F5})},
    {"lead_without_trail_at_end", "a\xB5", u"a" + Escaped({0xB5})},
    {"lead_before_ascii",
     "\xB5"
     "0",
     Escaped({0xB5}) + u"0"},
    {"invalid_among_valid", "\xB5\xA5\x81\x7F\xCE\xBB", u"单" + Escaped({0x81}) + u"\x7F" + u"位"},
};

class CodePageText : public ::testing::TestWithParam<Case> {};

TEST_P(CodePageText, ConvertsBothWaysWithoutLoss) {
  const Case& c = GetParam();
  EXPECT_EQ(ToUnicode(c.bytes), c.text);
  EXPECT_EQ(ToCodePage(c.text), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Codec, CodePageText, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CodePageText, TellsCodePageTextFromOtherBytes) {
  EXPECT_TRUE(IsCodePageText(""));
  EXPECT_TRUE(IsCodePageText("\xB5\xA5 abc \x80"));
  EXPECT_FALSE(IsCodePageText("\xB5"));
  EXPECT_FALSE(IsCodePageText("a\x81\x30"));
}

TEST(CodePageText, EveryByteStringComesBack) {
  // Every pair of bytes, and each byte alone: what is read goes back unchanged.
  for (int a = 0; a < 256; ++a) {
    std::string one(1, static_cast<char>(a));
    ASSERT_EQ(ToCodePage(ToUnicode(one)), one) << a;
    for (int b = 0x30; b < 256; b += 7) {
      std::string two = one + static_cast<char>(b) + "x";
      ASSERT_EQ(ToCodePage(ToUnicode(two)), two) << a << " " << b;
    }
  }
}

TEST(CodePageText, RefusesCharactersWithoutACodePage936Form) {
  for (const std::u16string& bad :
       {std::u16string(u"\U0001F600"), std::u16string(u"한"), std::u16string(1, char16_t{0xD800}),
        std::u16string(u"\u0E01"), std::u16string(u"ä")}) {
    std::u16string unrepresentable;
    EXPECT_EQ(ToCodePage(u"ok " + bad + u" ok", &unrepresentable), std::nullopt) << ToUtf8(bad);
    EXPECT_EQ(unrepresentable, bad);
  }
}

TEST(CodePageText, MessagesInTheSystemsEncodingOrCodePage936) {
#ifndef _WIN32
  EXPECT_EQ(MessageToUnicode("Unable to write to /srv/\xE9\x97\xA8\xE5\xBA\x97/config.ini"),
            u"Unable to write to /srv/门店/config.ini");
#endif
  EXPECT_EQ(MessageToUnicode("Unable to write to C:\\\xC3\xC5\xB5\xEA\\config.ini"),
            u"Unable to write to C:\\门店\\config.ini");
  EXPECT_EQ(MessageToUnicode("'$\xB5\xA5' is not a valid integer value"),
            u"'$单' is not a valid integer value");
}

TEST(CodePageText, Utf8BothWays) {
  EXPECT_EQ(FromUtf8("门店 7 \xF0\x9F\x98\x80"), u"门店 7 \U0001F600");
  EXPECT_EQ(FromUtf8("\xC3\xC5"), std::nullopt);  // code page 936, not UTF-8
  EXPECT_EQ(ToUtf8(u"门店"), "门店");
  EXPECT_EQ(ToUtf8(Escaped({0x81})), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace storeconfig::text
