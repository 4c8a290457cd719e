// Code page 936 on the system's own tables.
#include <windows.h>

#include <string>

#include "encodings/converter.h"
#include "encodings/unicode.h"

namespace storeconfig::encodings {
namespace {

constexpr UINT kCodePage936 = 936;

// The casts between char16_t and wchar_t buffers below rely on both having the same size.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
const wchar_t* Wide(std::u16string_view text) {
  return reinterpret_cast<const wchar_t*>(text.data());
}

// Calls the system twice, first to measure and then to fill a buffer of exactly that length. Empty
// input is answered beforehand because the system call rejects a size of zero, which would look
// like a failed conversion.
std::optional<std::u16string> ToUtf16(UINT code_page, DWORD flags, std::string_view bytes) {
  if (bytes.empty()) return std::u16string();
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(code_page, flags, bytes.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::u16string out(static_cast<std::size_t>(length), u'\0');
  MultiByteToWideChar(code_page, flags, bytes.data(), size, reinterpret_cast<wchar_t*>(out.data()),
                      length);
  return out;
}

// `exact`: nothing when a character has no code page 936 form of its own.
std::optional<std::string> FromUtf16(UINT code_page, std::u16string_view text, bool exact) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  // Without this flag the system may pick a merely similar character and not report it as a
  // fallback. A question mark already in the text does not set used_fallback, so exact mode still
  // accepts it.
  const DWORD flags = exact ? WC_NO_BEST_FIT_CHARS : 0;
  BOOL used_fallback = FALSE;
  const int length =
      WideCharToMultiByte(code_page, flags, Wide(text), size, nullptr, 0, "?", &used_fallback);
  if (length <= 0 || (exact && used_fallback)) return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(code_page, flags, Wide(text), size, out.data(), length, "?", &used_fallback);
  return out;
}

}  // namespace

const bool kFileNamesAreUtf8 = false;

std::optional<std::u16string> DecodeCodePage(std::string_view bytes) {
  auto text = ToUtf16(kCodePage936, MB_ERR_INVALID_CHARS, bytes);
  // Different codes can read as the same character, so the text is written back and compared. A
  // failed write is an empty optional, which equals no bytes and so is refused too.
  if (!text || FromUtf16(kCodePage936, *text, true) != bytes) return std::nullopt;
  return text;
}

std::optional<std::string> EncodeCodePage(std::u16string_view text) {
  auto bytes = FromUtf16(kCodePage936, text, true);
  if (!bytes || ToUtf16(kCodePage936, MB_ERR_INVALID_CHARS, *bytes) != text) return std::nullopt;
  return bytes;
}

std::u16string ToLower(std::u16string_view text) {
  std::u16string out(text);
  if (!out.empty()) {
    // Lowers in place, unit for unit, so the length stays the same.
    CharLowerBuffW(reinterpret_cast<wchar_t*>(out.data()), static_cast<DWORD>(out.size()));
  }
  return out;
}

std::string CodePageToUtf8(std::string_view code_page) {
  // With no flags, invalid bytes are substituted instead of failing the conversion.
  return EncodeUtf8(ToUtf16(kCodePage936, 0, code_page).value_or(u""));
}

std::string Utf8ToCodePage(std::string_view utf8) {
  std::u16string utf16 = Utf8ToUtf16(utf8, IllFormed::kReplace).value_or(u"");
  // Not exact: best-fit characters are allowed here, and "?" stands in for the rest.
  return FromUtf16(kCodePage936, utf16, false).value_or("");
}

}  // namespace storeconfig::encodings
