// The text converters on the system's own tables.
#include <windows.h>

#include <string>

#include "encodings/converter.h"
#include "encodings/file_encoding.h"

namespace storeconfig::platform {
namespace {

constexpr UINT kCodePage936 = 936;

// The casts here and in the converters below view char16_t storage as wchar_t, so the build must
// stop where their sizes differ.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
const wchar_t* Wide(std::u16string_view text) {
  return reinterpret_cast<const wchar_t*>(text.data());
}

std::optional<std::u16string> ToUtf16(UINT code_page, DWORD flags, std::string_view bytes) {
  // The system call fails on a zero length, which the check below would take for bad input.
  if (bytes.empty()) return std::u16string();
  const int size = static_cast<int>(bytes.size());
  // With no buffer the call only measures; since `size` is explicit, `length` counts no
  // terminator.
  const int length = MultiByteToWideChar(code_page, flags, bytes.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::u16string out(static_cast<std::size_t>(length), u'\0');
  MultiByteToWideChar(code_page, flags, bytes.data(), size, reinterpret_cast<wchar_t*>(out.data()),
                      length);
  return out;
}

// `exact`: nothing when a character has no form of its own in `code_page`.
std::optional<std::string> FromUtf16(UINT code_page, std::u16string_view text, bool exact) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  // For UTF-8 the system call rejects a substitute character and a used-substitute flag, so both
  // are null there and `used_fallback` stays FALSE.
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = exact && !utf8 ? WC_NO_BEST_FIT_CHARS : 0;
  const char* fallback = utf8 ? nullptr : "?";
  BOOL used_fallback = FALSE;
  BOOL* used = utf8 ? nullptr : &used_fallback;
  const int length =
      WideCharToMultiByte(code_page, flags, Wide(text), size, nullptr, 0, fallback, used);
  // The sizing call has already set the flag, so an exact conversion that needed "?" ends before a
  // buffer is made.
  if (length <= 0 || (exact && used_fallback)) return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(code_page, flags, Wide(text), size, out.data(), length, fallback, used);
  return out;
}

}  // namespace

namespace converter {

std::optional<std::u16string> DecodeCodePage(std::string_view bytes) {
  auto text = ToUtf16(kCodePage936, MB_ERR_INVALID_CHARS, bytes);
  // Bytes that decode without error may still encode back differently, hence the comparison. A
  // failed way back is an empty optional, which is unequal to `bytes` too.
  if (!text || FromUtf16(kCodePage936, *text, true) != bytes) return std::nullopt;
  return text;
}

std::optional<std::string> EncodeCodePage(std::u16string_view text) {
  auto bytes = FromUtf16(kCodePage936, text, true);
  if (!bytes || ToUtf16(kCodePage936, MB_ERR_INVALID_CHARS, *bytes) != text) return std::nullopt;
  return bytes;
}

std::optional<std::u16string> DecodeUtf8(std::string_view utf8) {
  return ToUtf16(CP_UTF8, MB_ERR_INVALID_CHARS, utf8);
}

std::string EncodeUtf8(std::u16string_view text) {
  return FromUtf16(CP_UTF8, text, false).value_or("");
}

std::u16string ToLower(std::u16string_view text) {
  std::u16string out(text);
  if (!out.empty()) {
    CharLowerBuffW(reinterpret_cast<wchar_t*>(out.data()), static_cast<DWORD>(out.size()));
  }
  return out;
}

}  // namespace converter

namespace file_encoding {

std::string CodePageToUtf8(std::string_view code_page) {
  return encodings::EncodeUtf8(ToUtf16(kCodePage936, 0, code_page).value_or(u""));
}

std::string Utf8ToCodePage(std::string_view utf8) {
  // Lenient both ways, unlike EncodeCodePage: malformed UTF-8 does not stop the conversion, and a
  // character without a code page form becomes a near match or "?".
  return FromUtf16(kCodePage936, ToUtf16(CP_UTF8, 0, utf8).value_or(u""), false).value_or("");
}

}  // namespace file_encoding
}  // namespace storeconfig::platform
