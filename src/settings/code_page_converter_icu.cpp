// The text converters on ICU. Code page 936 is ICU's windows-936 table,
// which agrees with the one of Windows.
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>
#include <stdexcept>

#include "settings/converter.h"
#include "settings/file_encoding.h"

namespace settings {
namespace {

// A null pointer never reaches this call, since unique_ptr skips its deleter then, so a failed
// open closes nothing.
struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// `strict`: a byte or character without a mapping stops the conversion
// instead of being substituted.
Converter OpenCodePage936(bool strict) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open("windows-936", &status));
  if (U_FAILURE(status)) throw std::runtime_error("no windows-936 converter");
  // ICU substitutes by default, so strict use must replace the callbacks of both directions: the
  // strict callers run one converter forth and back.
  if (strict) {
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
  } else {
    // Sets what is written for a character without a mapping; it acts on conversion to the code
    // page only, not on decoding.
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
  }
  return converter;
}

const UChar* Units(std::u16string_view text) { return reinterpret_cast<const UChar*>(text.data()); }
int32_t Length(std::size_t size) { return static_cast<int32_t>(size); }

std::optional<std::u16string> ToUtf16(UConverter* converter, std::string_view bytes) {
  // A character of one or two bytes gives at most one unit, so the byte count suffices; the extra
  // unit holds ICU's terminator, which the resize cuts off. The three bytes of 'A' and a two-byte
  // character get a buffer of 4 and return length 2.
  std::u16string out(bytes.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      ucnv_toUChars(converter, reinterpret_cast<UChar*>(out.data()), Length(out.size()),
                    bytes.data(), Length(bytes.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::optional<std::string> FromUtf16(UConverter* converter, std::u16string_view text) {
  // A unit takes at most two bytes: 'A' and a Chinese character get 5 bytes of room and use 3.
  std::string out(text.size() * 2 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_fromUChars(converter, out.data(), Length(out.size()), Units(text),
                                         Length(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// UTF-8 with every ill-formed sequence replaced.
std::u16string Utf8ToUtf16Replacing(std::string_view utf8) {
  std::u16string out(utf8.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), Length(out.size()), &length,
                       utf8.data(), Length(utf8.size()), 0xFFFD, nullptr, &status);
  // After a failure the reported length need not match what was written, so the text becomes
  // empty.
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

}  // namespace

namespace converter {

std::optional<std::u16string> DecodeCodePage(std::string_view bytes) {
  const Converter converter = OpenCodePage936(true);
  auto text = ToUtf16(converter.get(), bytes);
  // Some bytes read as a character that is written otherwise.
  if (!text || FromUtf16(converter.get(), *text) != bytes) return std::nullopt;
  return text;
}

std::optional<std::string> EncodeCodePage(std::u16string_view text) {
  const Converter converter = OpenCodePage936(true);
  auto bytes = FromUtf16(converter.get(), text);
  // The same check the other way round; a failed conversion back is an empty optional, which
  // equals no text and so is refused too.
  if (!bytes || ToUtf16(converter.get(), *bytes) != text) return std::nullopt;
  return bytes;
}

// Unlike Utf8ToUtf16Replacing, gives nothing for ill-formed input, so a caller can tell it from
// valid text.
std::optional<std::u16string> DecodeUtf8(std::string_view utf8) {
  std::u16string out(utf8.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), Length(out.size()), &length, utf8.data(),
                Length(utf8.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string EncodeUtf8(std::u16string_view text) {
  // Three bytes per unit is the worst case; a surrogate pair needs only 4 for its two units. A
  // lone surrogate becomes U+FFFD, which takes 3.
  std::string out(text.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), Length(out.size()), &length, Units(text), Length(text.size()),
                     0xFFFD, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

std::u16string ToLower(std::u16string_view text) {
  // Lowercasing can lengthen text: U+0130 may become 'i' plus U+0307, two units for one.
  std::u16string out(text.size() * 2 + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strToLower(reinterpret_cast<UChar*>(out.data()), Length(out.size()),
                                      Units(text), Length(text.size()), "", &status);
  if (U_FAILURE(status)) return std::u16string(text);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace converter

namespace file_encoding {

std::string CodePageToUtf8(std::string_view code_page) {
  const Converter converter = OpenCodePage936(false);
  return converter::EncodeUtf8(ToUtf16(converter.get(), code_page).value_or(u""));
}

std::string Utf8ToCodePage(std::string_view utf8) {
  const Converter converter = OpenCodePage936(false);
  std::u16string utf16 = Utf8ToUtf16Replacing(utf8);
  // Code page 936 holds no character beyond U+FFFF: like Windows, each of
  // the two units of such a character becomes a '?'.
  for (char16_t& unit : utf16) {
    if (unit >= 0xD800 && unit < 0xE000) unit = u'?';
  }
  return FromUtf16(converter.get(), utf16).value_or("");
}

}  // namespace file_encoding
}  // namespace settings
