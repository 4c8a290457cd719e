/*
 * Checks the folder given with --dir and opens it for the command. FolderProblem serves as the
 * parser's validator, so it sees a value only where --dir was given; OpenFolder runs after parsing
 * and takes an empty string as the current folder.
 */
#include "cli/folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <system_error>

#include "cli/usage_error.h"
#include "platform/long_path.h"
#include "text/code_page_text.h"

namespace storeconfig::cli {
namespace {

#ifdef _WIN32
// Windows names a folder by wide characters: every name it can hold,
// Chinese ones included, whatever the ANSI code page.
std::wstring Wide(const std::string& utf8) {
  // Text that is not UTF-8 becomes an empty name. The units are copied one for one, as wchar_t has
  // 16 bits on Windows, which keeps surrogate pairs whole.
  const std::u16string units = text::FromUtf8(utf8).value_or(std::u16string());
  return std::wstring(units.begin(), units.end());
}
#endif

}  // namespace

std::string FolderProblem(const std::string& dir) {
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesW(platform::ExtendedLengthPath(Wide(dir)).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "there is no folder " + dir;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return dir + " is not a folder";
#else
  std::error_code error;
  // Follows links, so a link to a folder passes; the error_code form does not throw on a failed
  // lookup.
  const auto status = std::filesystem::status(dir, error);
  if (!std::filesystem::exists(status)) return "there is no folder " + dir;
  if (!std::filesystem::is_directory(status)) return dir + " is not a folder";
#endif
  return "";
}

platform::Folder OpenFolder(const std::string& dir) {
  if (dir.empty()) return platform::Folder::Current();
#ifdef _WIN32
  const std::filesystem::path path(Wide(dir));
#else
  const std::filesystem::path path(dir);
#endif
  return platform::Folder::Open(path);
}

}  // namespace storeconfig::cli
