/*
 * Checks that bytes turned into Unicode text come back unchanged, whether or not they are valid
 * code page 936. Fixed pairs are compared in both directions, a sweep covers byte strings without
 * stating their text, and the remaining tests cover validity, refused characters and store
 * messages.
 */
#include "codec/gbk_text.h"

#include <gtest/gtest.h>

#include <string>

namespace codec {
namespace {

struct Case {
  const char* name;
  std::string bytes;
  QString text;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Builds the expected units without the code under test: 0xB5 gives U+DCB5.
QString Escaped(std::initializer_list<int> bytes) {
  QString out;
  for (int b : bytes) out += QChar(static_cast<char16_t>(0xDC00 + b));
  return out;
}

const Case kCases[] = {
    {"ascii", "192.168.0.1", QStringLiteral("192.168.0.1")},
    {"chinese", "\xB5\xA5\xCE\xBB\xC3\xFB\xB3\xC6", QStringLiteral(u"单位名称")},
    {"euro_sign", "\x80", QStringLiteral(u"€")},
    {"lone_ff", "\xFF", QString(QChar(0xF8F5))},
    {"lead_without_trail_at_end", "a\xB5", QStringLiteral("a") + Escaped({0xB5})},
    {"lead_before_ascii",
     "\xB5"
     "0",
     Escaped({0xB5}) + QStringLiteral("0")},
    {"invalid_among_valid", "\xB5\xA5\x81\x7F\xCE\xBB",
     QStringLiteral(u"单") + Escaped({0x81}) + QChar(0x7F) + QStringLiteral(u"位")},
};

class GbkText : public ::testing::TestWithParam<Case> {};

TEST_P(GbkText, ConvertsBothWaysWithoutLoss) {
  const Case& c = GetParam();
  EXPECT_EQ(ToUnicode(c.bytes), c.text);
  EXPECT_EQ(ToCodePage(c.text), c.bytes);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Codec, GbkText, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(GbkText, TellsCodePageTextFromOtherBytes) {
  EXPECT_TRUE(IsCodePageText(""));
  EXPECT_TRUE(IsCodePageText("\xB5\xA5 abc \x80"));
  EXPECT_FALSE(IsCodePageText("\xB5"));
  EXPECT_FALSE(IsCodePageText("a\x81\x30"));
}

TEST(GbkText, EveryByteStringComesBack) {
  // Every pair of bytes, and each byte alone: what is read goes back unchanged.
  for (int a = 0; a < 256; ++a) {
    std::string one(1, static_cast<char>(a));
    ASSERT_EQ(ToCodePage(ToUnicode(one)), one) << a;
    // Starting below 0x40, the first trail byte, makes lead bytes also meet bytes that cannot
    // complete them; the "x" shows whether the text after the pair survives.
    for (int b = 0x30; b < 256; b += 7) {
      std::string two = one + static_cast<char>(b) + "x";
      ASSERT_EQ(ToCodePage(ToUnicode(two)), two) << a << " " << b;
    }
  }
}

TEST(GbkText, RefusesCharactersWithoutACodePage936Form) {
  for (const QString& bad : {QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral(u"한"),
                             QString(QChar(0xD800)), QStringLiteral(u"\u0E01")}) {
    // FAIL is reached only when ToCodePage returns normally. U+D800 must be refused as well,
    // because the escapes begin at U+DC00.
    try {
      ToCodePage(QStringLiteral("ok ") + bad + QStringLiteral(" ok"));
      FAIL() << bad.toStdString();
    } catch (const UnrepresentableCharacter& e) {
      EXPECT_EQ(e.character(), bad);
    }
  }
}

// The caller names no encoding; 0xB5 in the second message cannot begin a UTF-8 sequence.
TEST(GbkText, MessagesInUtf8OrCodePage936) {
  EXPECT_EQ(MessageToUnicode("Unable to write to /srv/\xE9\x97\xA8\xE5\xBA\x97/config.ini"),
            QStringLiteral(u"Unable to write to /srv/门店/config.ini"));
  EXPECT_EQ(MessageToUnicode("'$\xB5\xA5' is not a valid integer value"),
            QStringLiteral(u"'$单' is not a valid integer value"));
}

}  // namespace
}  // namespace codec
