// The converter on the C library against ICU's windows-936, whose table is
// the one of Windows: every code and every character of the basic plane,
// strict and replacing, and UTF-8 both ways.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "encodings/converter.h"
#include "encodings/file_encoding.h"

namespace storeconfig::platform {
namespace {

// Lets the unique_ptr close the ICU handle on every way out, including the early returns after a
// failed conversion.
struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Icu = std::unique_ptr<UConverter, ConverterCloser>;

// Each call opens a fresh converter, so no shift state or error carries over from one sample to
// the next. Strict stops at the first bad input in either direction; otherwise ICU's default
// callbacks substitute, with '?' on writing. ICU calls return at once when status already holds a
// failure, so the one check at the end covers them all.
Icu OpenWindows936(bool strict) {
  UErrorCode status = U_ZERO_ERROR;
  Icu converter(ucnv_open("windows-936", &status));
  if (strict) {
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
  } else {
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
  }
  EXPECT_TRUE(U_SUCCESS(status));
  return converter;
}

std::optional<std::u16string> IcuRead(bool strict, std::string_view bytes) {
  const Icu converter = OpenWindows936(strict);
  // A byte gives at most one UTF-16 unit here, so the size suffices; the extra unit takes ICU's
  // terminator, which the resize below cuts off again.
  std::u16string out(bytes.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(out.data()),
                                       static_cast<int32_t>(out.size()), bytes.data(),
                                       static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::optional<std::string> IcuWrite(bool strict, std::u16string_view text) {
  const Icu converter = OpenWindows936(strict);
  // A UTF-16 unit takes at most two bytes in this code page, plus one for the terminator.
  std::string out(text.size() * 2 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_fromUChars(
      converter.get(), out.data(), static_cast<int32_t>(out.size()),
      reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// What the strict conversions promise: a result only when it comes back.
std::optional<std::u16string> IcuDecode(std::string_view bytes) {
  // A code that reads well but is written back as other bytes gives nullopt. A failed write gives
  // an empty optional, which also compares unequal to the bytes.
  auto text = IcuRead(true, bytes);
  if (!text || IcuWrite(true, *text) != bytes) return std::nullopt;
  return text;
}

std::optional<std::string> IcuEncode(std::u16string_view text) {
  auto bytes = IcuWrite(true, text);
  if (!bytes || IcuRead(true, *bytes) != text) return std::nullopt;
  return bytes;
}

// As Windows writes text with a '?' for each character without a form of
// its own. (ICU's replacing writer drops the characters Unicode marks as
// ignorable instead.)
std::string ReplacingEncode(std::u16string_view text) {
  std::string out;
  // Goes unit by unit, so a surrogate pair becomes two '?': neither half can be encoded alone.
  for (const char16_t unit : text) out += IcuEncode({&unit, 1}).value_or("?");
  return out;
}

// All 256 single bytes, lead bytes without their trail among them, then 126 leads by 190 trails:
// 24196 codes in all.
std::vector<std::string> EveryCode() {
  std::vector<std::string> codes;
  for (int byte = 0; byte < 0x100; ++byte) codes.emplace_back(1, static_cast<char>(byte));
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail != 0x7F) codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  return codes;
}

// Each byte gives two digits and a space, so 81 40 prints as "81 40 "; the messages below append
// their next byte straight after it.
std::string Hex(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Without the cast a signed char from 0x80 up would shift to a negative index.
    out += kDigits[static_cast<unsigned char>(byte) >> 4];
    out += kDigits[static_cast<unsigned char>(byte) & 15];
    out += ' ';
  }
  return out;
}

TEST(CodePageConverter, ReadsEveryCodeAsWindowsDoes) {
  int differ = 0;
  for (const std::string& code : EveryCode()) {
    // The increment runs only on a mismatch, so every difference is counted but only the first ten
    // are printed; the check after the loop reports the total.
    if (encodings::DecodeCodePage(code) != IcuDecode(code) && ++differ <= 10) {
      ADD_FAILURE() << "strict read of " << Hex(code);
    }
    // After a byte that needs no trail, and before one that cannot be one.
    const std::string around = "a" + code + "\x7F";
    if (encodings::DecodeCodePage(around) != IcuDecode(around) && ++differ <= 10) {
      ADD_FAILURE() << "strict read of 61 " << Hex(code) << "7F";
    }
    // The added 81 leaves a lead byte cut off at the end, except after a lone lead: 81 then
    // becomes the pair 81 81.
    const std::string replaced = encodings::CodePageToUtf8(code + "\x81");
    const auto expected = IcuRead(false, code + "\x81");
    if (encodings::DecodeUtf8(replaced) != expected && ++differ <= 10) {
      ADD_FAILURE() << "replacing read of " << Hex(code) << "81";
    }
  }
  EXPECT_EQ(differ, 0);
}

TEST(CodePageConverter, WritesEveryCharacterAsWindowsDoes) {
  int differ = 0;
  // An int, since a char16_t would wrap to 0 and never reach 0x10000.
  for (int unit = 0; unit < 0x10000; ++unit) {
    const std::u16string text(1, static_cast<char16_t>(unit));
    if (encodings::EncodeCodePage(text) != IcuEncode(text) && ++differ <= 10) {
      ADD_FAILURE() << "strict write of U+" << std::hex << unit;
    }
    const std::u16string among = u"a" + text + u"\u4E2D";
    if (encodings::EncodeCodePage(among) != IcuEncode(among) && ++differ <= 10) {
      ADD_FAILURE() << "strict write of U+" << std::hex << unit << " among others";
    }
    // A lone surrogate has no UTF-8 form, so this route cannot carry it; the strict checks above
    // still cover it.
    if (unit >= 0xD800 && unit < 0xE000) continue;
    const std::string replaced = encodings::Utf8ToCodePage(encodings::EncodeUtf8(text));
    if (replaced != ReplacingEncode(text) && ++differ <= 10) {
      ADD_FAILURE() << "replacing write of U+" << std::hex << unit;
    }
  }
  EXPECT_EQ(differ, 0);
}

// UTF-8 against ICU's: well-formed text both ways, and the replacement of
// ill-formed sequences, part by part.
TEST(CodePageConverter, Utf8AsTheUnicodeStandardHasIt) {
  // U_SENTINEL makes ICU fail on ill-formed input, while 0xFFFD is put in its place. UTF-16 never
  // needs more units than UTF-8 has bytes, so the buffer is large enough.
  const auto icu_read = [](std::string_view utf8, bool replacing) -> std::optional<std::u16string> {
    std::u16string out(utf8.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                         &length, utf8.data(), static_cast<int32_t>(utf8.size()),
                         replacing ? 0xFFFD : U_SENTINEL, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  };
  std::vector<std::string> samples;
  // The values stand at the edges of UTF-8's ranges: the second byte's limits after E0, ED, F0 and
  // F4, the overlong leads C0 and C1, and F5 and above, which never occur. With three last bytes
  // they make 46875 samples.
  const unsigned char kBytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                  0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF,
                                  0xF0, 0xF1, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF};
  for (const unsigned char a : kBytes) {
    for (const unsigned char b : kBytes) {
      for (const unsigned char c : kBytes) {
        for (const char d : {'\x41', '\x80', '\xBF'}) {
          // Built from a list of chars, so that a 00 byte stays part of the sample.
          samples.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), d});
        }
      }
    }
  }
  int differ = 0;
  for (const std::string& utf8 : samples) {
    const auto strict = encodings::DecodeUtf8(utf8);
    if (strict != icu_read(utf8, false) && ++differ <= 10) {
      ADD_FAILURE() << "strict read of " << Hex(utf8);
    }
    const std::string replaced = encodings::Utf8ToCodePage(utf8);
    auto expected = icu_read(utf8, true).value_or(u"");
    for (char16_t& unit : expected) {
      if (unit >= 0xD800 && unit < 0xE000) unit = u'?';
    }
    if (replaced != ReplacingEncode(expected) && ++differ <= 10) {
      ADD_FAILURE() << "replacing read of " << Hex(utf8);
    }
    if (strict && encodings::EncodeUtf8(*strict) != utf8 && ++differ <= 10) {
      ADD_FAILURE() << "write back of " << Hex(utf8);
    }
  }
  EXPECT_EQ(differ, 0);
  // Each unpaired surrogate is written as U+FFFD, the bytes EF BF BD; the 'z' also ends the hex
  // escape before it.
  EXPECT_EQ(encodings::EncodeUtf8(u"a\xD800z\xDFFF"), "a\xEF\xBF\xBDz\xEF\xBF\xBD");
  // A proper pair joins into one character, U+1F600, of four bytes rather than two of three.
  EXPECT_EQ(encodings::EncodeUtf8(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
}

TEST(CodePageConverter, LowerCaseOfAProgramsName) {
  // Letters beyond ASCII are lowered too, and characters without case come back unchanged.
  EXPECT_EQ(encodings::ToLower(u"STORECONFIG-ÄÖ"), u"storeconfig-äö");
  EXPECT_EQ(encodings::ToLower(u"系统配置"), u"系统配置");
}

}  // namespace
}  // namespace storeconfig::platform
