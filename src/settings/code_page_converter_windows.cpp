// Code page 936 to and from UTF-8 with the system's own tables.
#include <windows.h>

#include <string>

#include "settings/file_encoding.h"

namespace settings::file_encoding {
namespace {

constexpr UINT kCodePage936 = 936;

std::wstring ToWide(UINT code_page, std::string_view bytes) {
  // The system calls treat a size of 0 as an error, so empty text is answered here.
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  // The first call only counts. Because the size is explicit, no terminator is counted or written,
  // so the string fits exactly; a count of 0 on failure leaves it empty.
  const int length = MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), size, out.data(), length);
  return out;
}

std::string FromWide(UINT code_page, const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // The call refuses a default character for CP_UTF8, so '?' is passed only for the code page.
  const char* fallback = code_page == CP_UTF8 ? nullptr : "?";
  const int length =
      WideCharToMultiByte(code_page, 0, wide.data(), size, nullptr, 0, fallback, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), size, out.data(), length, fallback, nullptr);
  return out;
}

}  // namespace

std::string CodePageToUtf8(std::string_view code_page) {
  return FromWide(CP_UTF8, ToWide(kCodePage936, code_page));
}

std::string Utf8ToCodePage(std::string_view utf8) {
  return FromWide(kCodePage936, ToWide(CP_UTF8, utf8));
}

}  // namespace settings::file_encoding
