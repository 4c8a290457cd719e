#include "encodings/unicode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "encodings/file_encoding.h"

namespace storeconfig::encodings {
namespace {

struct Read {
  const char* name;
  std::string utf8;
  std::optional<std::u16string> fail, replace, keep;  // what each mode reads
};

void PrintTo(const Read& r, std::ostream* os) { *os << r.name; }

const Read kReads[] = {
    {"ascii", "ab", u"ab", u"ab", u"ab"},
    {"chinese", "\xE9\x97\xA8", u"门", u"门", u"门"},
    {"beyond_the_basic_plane", "\xF0\x9F\x98\x80", u"\U0001F600", u"\U0001F600", u"\U0001F600"},
    // The three-byte form of a surrogate: kept only where asked.
    {"surrogate", "\xED\xA0\x80", std::nullopt, u"\uFFFD\uFFFD\uFFFD",
     std::u16string(1, char16_t{0xD800})},
    // Overlong forms and stray bytes: one U+FFFD per maximal part, or the
    // unit of each byte's value.
    {"overlong", "\xC0\x80", std::nullopt, u"\uFFFD\uFFFD", std::u16string(u"\u00C0\u0080")},
    {"cut_sequence", "a\xE9\x97", std::nullopt, u"a\uFFFD", std::u16string(u"a\u00E9\u0097")},
    {"beyond_u10ffff", "\xF4\x90\x80\x80", std::nullopt, u"\uFFFD\uFFFD\uFFFD\uFFFD",
     std::u16string(u"\u00F4\u0090\u0080\u0080")},
};

class Utf8Reads : public ::testing::TestWithParam<Read> {};

TEST_P(Utf8Reads, AsEachModeSays) {
  const Read& r = GetParam();
  EXPECT_EQ(Utf8ToUtf16(r.utf8, IllFormed::kFail), r.fail);
  EXPECT_EQ(Utf8ToUtf16(r.utf8, IllFormed::kReplace), r.replace);
  EXPECT_EQ(Utf8ToUtf16(r.utf8, IllFormed::kKeep), r.keep);
}

INSTANTIATE_TEST_SUITE_P(Unicode, Utf8Reads, ::testing::ValuesIn(kReads),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Unicode, WritesALoneSurrogateAsAskedAndReadsItBack) {
  // "a", a low half alone, and U+1F600 as its two halves.
  const std::u16string text{u'a', char16_t{0xDC81}, char16_t{0xD83D}, char16_t{0xDE00}};
  EXPECT_EQ(Utf16ToUtf8(text, LoneSurrogate::kReplace), "a\xEF\xBF\xBD\xF0\x9F\x98\x80");
  const std::string kept = Utf16ToUtf8(text, LoneSurrogate::kKeep);
  EXPECT_EQ(kept, "a\xED\xB2\x81\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16(kept, IllFormed::kKeep), text);
}

// A file marked UTF-16 goes back byte for byte, unpaired halves included.
TEST(Unicode, FileTextSurvivesTheRoundTrip) {
  const std::string utf16le(
      "a\x00\x00\xD8\x3D\xD8\x00\xDE\x00\xDC"
      "b\x00",
      12);
  EXPECT_EQ(
      encodings::file_encoding::Utf8ToUtf16Le(encodings::file_encoding::Utf16LeToUtf8(utf16le)),
      utf16le);
}

TEST(Unicode, TellsSurrogatePairs) {
  const std::u16string pair = u"\U0001F600";
  EXPECT_TRUE(StartsPair(pair, 0));
  EXPECT_FALSE(StartsPair(pair, 1));
  EXPECT_EQ(Combine(pair[0], pair[1]), U'\U0001F600');
  EXPECT_FALSE(StartsPair(std::u16string(1, char16_t{0xD83D}), 0));
}

}  // namespace
}  // namespace storeconfig::encodings
