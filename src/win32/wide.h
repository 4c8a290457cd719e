// The one crossing between the core's UTF-16 text and the wide strings of
// the Windows API (wchar_t is 16 bits there).
#pragma once

#include <string>
#include <string_view>

namespace storeconfig::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline std::wstring ToWide(std::u16string_view text) {
  return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

inline std::u16string FromWide(std::wstring_view text) {
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

}  // namespace storeconfig::win32
