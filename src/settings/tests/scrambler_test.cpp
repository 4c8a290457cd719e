#include "settings/scrambler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>

#include "platform/errors.h"
#include "settings/build_settings.h"
#include "test_support/test_support.h"

namespace storeconfig::settings {
namespace {

// Vectors worked by hand from the algorithm. Key "123" is the bytes 0x31,
// 0x32, 0x33; key "000" is 0x30 three times.
struct Vector {
  const char* name;
  const char* key;
  std::uint8_t start;
  std::string plain;
  const char* scrambled;
};

void PrintTo(const Vector& c, std::ostream* os) { *os << c.name; }

const Vector kVectors[] = {
    // Empty text: the start value alone, two digits with a leading zero.
    {"empty", "123", 0x05, "", "05"},
    // 'A' = 0x41: (0 + 0x41) mod 255 = 0x41, xor 0x31 = 0x70.
    {"one_byte", "123", 0x00, "A", "0070"},
    // The key cycles 1, 2, 3, 1: 'D' takes the first key byte again, and
    // (0xF0 + 0x44) mod 255 = 0x35 (mod 256 would give 0x34), xor 0x31 = 0x04.
    {"key_cycle_and_modulus", "123", 0x00, "ABCD", "007080F004"},
    // Previous 200, byte 100: 300 mod 255 = 45 = 0x2D, xor 0x30 = 0x1D.
    {"sum_before_remainder", "000", 0xC8, "d", "C81D"},
    // 0 and 255 leave the same remainder.
    {"byte_0", "123", 0x10, std::string(1, '\0'), "1021"},
    {"byte_255", "123", 0x10, "\xFF", "1021"},
    {"byte_0_after_255", "123", 0xFF, std::string(1, '\0'), "FF31"},
    {"byte_255_after_255", "123", 0xFF, "\xFF", "FF31"},
    // Two equal bytes in a row give different pairs.
    {"equal_bytes", "000", 0x00, "aa", "005182"},
};

class ScramblerVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(ScramblerVectors, ScramblesAsWorkedByHand) {
  const Vector& v = GetParam();
  EXPECT_EQ(detail::ScrambleWithStartValue(v.plain, v.key, v.start), v.scrambled);
}

INSTANTIATE_TEST_SUITE_P(Scrambler, ScramblerVectors, ::testing::ValuesIn(kVectors),
                         test_support::CaseName());

struct Unscrambled {
  const char* name;
  const char* key;
  const char* scrambled;
  std::string plain;
};

void PrintTo(const Unscrambled& c, std::ostream* os) { *os << c.name; }

const Unscrambled kUnscrambled[] = {
    {"start_value_only", "123", "05", ""},
    {"one_hex_digit", "123", "7", ""},
    {"three_characters", "123", "007", ""},
    {"leftover_never_read", "123", "0070Z", "A"},
    {"capitals", "123", "007080F004", "ABCD"},
    {"small_letters", "123", "007080f004", "ABCD"},
    {"sum_before_remainder", "000", "C81D", "d"},
    // Equality of previous and xor-ed value goes to c - v + 255.
    {"tie_gives_255", "123", "1021", "\xFF"},
    {"byte_0_after_255", "123", "FF31", std::string(1, '\0')},
};

class UnscramblerCases : public ::testing::TestWithParam<Unscrambled> {};

TEST_P(UnscramblerCases, Unscrambles) {
  const Unscrambled& u = GetParam();
  EXPECT_EQ(UnscrambleText(u.scrambled, u.key), u.plain);
}

INSTANTIATE_TEST_SUITE_P(Scrambler, UnscramblerCases, ::testing::ValuesIn(kUnscrambled),
                         test_support::CaseName());

struct Malformed {
  const char* name;
  std::string scrambled;
  std::string message;
};

void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

const Malformed kMalformed[] = {
    {"empty", "", "'$' is not a valid integer value"},
    {"one_other_character", "G", "'$G' is not a valid integer value"},
    {"start_not_hex", "0x70", "'$0x' is not a valid integer value"},
    {"leading_blank", " 070", "'$ 0' is not a valid integer value"},
    {"blank_in_pair", "00 7", "'$ 7' is not a valid integer value"},
    {"sign_in_pair", "00+7", "'$+7' is not a valid integer value"},
    {"letter_beyond_f", "0070G0", "'$G0' is not a valid integer value"},
    {"minus_sign", "-1", "'$-1' is not a valid integer value"},
    {"non_ascii_byte", "00\xB0\xA1", "'$\xB0\xA1' is not a valid integer value"},
};

class UnscramblerErrors : public ::testing::TestWithParam<Malformed> {};

TEST_P(UnscramblerErrors, RaisesConversionError) {
  const Malformed& m = GetParam();
  try {
    UnscrambleText(m.scrambled, "123");
    FAIL() << "no EConvertError";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.what(), m.message);
  }
}

// A NUL byte is no hexadecimal digit either, and ends no text early.
TEST(Scrambler, NulInAPairRaisesConversionError) {
  EXPECT_THROW(UnscrambleText(std::string("00\0"
                                          "0",
                                          4),
                              "123"),
               EConvertError);
  EXPECT_THROW(UnscrambleText(std::string("\0"
                                          "0",
                                          2),
                              "123"),
               EConvertError);
}

INSTANTIATE_TEST_SUITE_P(Scrambler, UnscramblerErrors, ::testing::ValuesIn(kMalformed),
                         test_support::CaseName());

bool IsCapitalHex(const std::string& text) {
  return text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// Bytes 1 to 254 (double-byte characters of code page 936 among them) come
// back unchanged whatever the start value, the length and the key.
TEST(Scrambler, RoundTripsBytesOneTo254) {
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> byte(1, 254);
  const std::string keys[] = {std::string(kCodecKey), "000", "999", "507"};
  for (int round = 0; round < 400; ++round) {
    std::string plain(static_cast<std::size_t>(round % 97), '\0');
    for (char& c : plain) c = static_cast<char>(byte(random));
    if (round == 0) plain = "\xB5\xA5\xCE\xBB\xC3\xFB\xB3\xC6";  // 单位名称
    const std::string& key = keys[static_cast<std::size_t>(round) % std::size(keys)];
    const std::string scrambled = ScrambleText(plain, key);
    ASSERT_EQ(scrambled.size(), 2 + 2 * plain.size());
    ASSERT_TRUE(IsCapitalHex(scrambled)) << scrambled;
    ASSERT_EQ(UnscrambleText(scrambled, key), plain) << scrambled;
  }
}

// 0 and 255 come back as 0 where the pair in front holds 255, else as 255.
TEST(Scrambler, BytesZeroAnd255DependOnThePairInFront) {
  for (int start = 0; start < 256; ++start) {
    for (int previous_byte : {-1, 1, 0x7F, 0xFE}) {
      for (char tested : {'\0', '\xFF'}) {
        std::string plain;
        if (previous_byte >= 0) plain += static_cast<char>(previous_byte);
        plain += tested;
        const std::string scrambled =
            detail::ScrambleWithStartValue(plain, kCodecKey, static_cast<std::uint8_t>(start));
        const std::string in_front = scrambled.substr(scrambled.size() - 4, 2);
        const char expected = in_front == "FF" ? '\0' : '\xFF';
        const std::string back = UnscrambleText(scrambled, kCodecKey);
        ASSERT_EQ(back.back(), expected) << scrambled;
        if (previous_byte >= 0) {
          ASSERT_EQ(back[0], static_cast<char>(previous_byte));
        }
      }
    }
  }
}

// The start value is drawn anew at each call and evenly from 0 to 255, so
// a few thousand calls meet every value and the same text scrambles
// differently.
TEST(Scrambler, StartValueIsDrawnAnewFromTheWholeRange) {
  std::set<std::string> starts;
  std::set<std::string> texts;
  for (int i = 0; i < 6000; ++i) {
    const std::string scrambled = ScrambleText("198.51.100.1", kCodecKey);
    starts.insert(scrambled.substr(0, 2));
    texts.insert(scrambled);
    ASSERT_EQ(UnscrambleText(scrambled, kCodecKey), "198.51.100.1");
  }
  EXPECT_EQ(starts.size(), 256u);
  EXPECT_EQ(texts.size(), 256u);
}

}  // namespace
}  // namespace storeconfig::settings
