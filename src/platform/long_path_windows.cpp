/*
 * Turns paths into the extended-length form for file calls and back into the plain form for
 * messages. The system first makes a path absolute and folds it, then a prefix is chosen by
 * whether the result starts with a drive or a share. Paths that fit neither go on without a
 * prefix.
 */
#include <windows.h>

#include "platform/long_path.h"

namespace storeconfig::platform {
namespace {

constexpr std::wstring_view kExtended = L"\\\\?\\";
constexpr std::wstring_view kExtendedShare = L"\\\\?\\UNC\\";
constexpr std::wstring_view kNtObject = L"\\??\\";
constexpr std::wstring_view kDevice = L"\\\\.\\";

bool DriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// `path` as the system reads it before it opens it; empty where it cannot.
std::wstring FullPath(const std::wstring& path) {
  std::wstring full(path.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    // The loop asks again with exactly that size, and once more should the current folder have
    // grown longer in between.
    full.resize(length);  // too small: the length asked for holds the final null
  }
}

}  // namespace

std::wstring ExtendedLengthPath(const Path& path) {
  const std::wstring& given = path.native();
  if (given.empty() || given.starts_with(kExtended) || given.starts_with(kNtObject)) return given;
  const std::wstring full = FullPath(given);
  if (full.size() >= 3 && DriveLetter(full[0]) && full[1] == L':' && full[2] == L'\\') {
    return std::wstring(kExtended) + full;
  }
  if (full.starts_with(L"\\\\") && !full.starts_with(kDevice) && !full.starts_with(kExtended)) {
    return std::wstring(kExtendedShare) + full.substr(2);
  }
  return full.empty() ? given : full;
}

std::wstring WithoutExtendedPrefix(std::wstring_view path) {
  // The share's prefix is tested first because it begins with the shorter one, which would
  // otherwise leave UNC\server\share.
  if (path.starts_with(kExtendedShare)) {
    return L"\\\\" + std::wstring(path.substr(kExtendedShare.size()));
  }
  if (path.starts_with(kExtended)) return std::wstring(path.substr(kExtended.size()));
  return std::wstring(path);
}

}  // namespace storeconfig::platform
