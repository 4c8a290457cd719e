// Code page 936 to and from UTF-8 with ICU's windows-936 table, which agrees
// with the one of Windows.
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "settings/file_encoding.h"

namespace settings::file_encoding {
namespace {

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter OpenCodePage936() {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open("windows-936", &status));
  if (U_FAILURE(status)) throw std::runtime_error("no windows-936 converter");
  ucnv_setSubstChars(converter.get(), "?", 1, &status);
  return converter;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out(utf8.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                       &length, utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr,
                       &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

std::string Utf16ToUtf8(const std::u16string& utf16) {
  std::string out(utf16.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                     reinterpret_cast<const UChar*>(utf16.data()),
                     static_cast<int32_t>(utf16.size()), 0xFFFD, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

}  // namespace

std::string CodePageToUtf8(std::string_view code_page) {
  const Converter converter = OpenCodePage936();
  std::u16string utf16(code_page.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(utf16.data()),
                                       static_cast<int32_t>(utf16.size()), code_page.data(),
                                       static_cast<int32_t>(code_page.size()), &status);
  utf16.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return Utf16ToUtf8(utf16);
}

std::string Utf8ToCodePage(std::string_view utf8) {
  const Converter converter = OpenCodePage936();
  std::u16string utf16 = Utf8ToUtf16(utf8);
  // Code page 936 holds no character beyond U+FFFF: like Windows, each of
  // the two units of such a character becomes a '?'.
  for (char16_t& unit : utf16) {
    if (unit >= 0xD800 && unit < 0xE000) unit = u'?';
  }
  std::string out(utf16.size() * 2 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_fromUChars(
      converter.get(), out.data(), static_cast<int32_t>(out.size()),
      reinterpret_cast<const UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()), &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

}  // namespace settings::file_encoding
