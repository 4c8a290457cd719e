#include <windows.h>

#include <filesystem>

#include "cli/folder.h"
#include "platform/long_path.h"
#include "text/code_page_text.h"

namespace storeconfig::cli {
namespace {

// Windows names a folder by wide characters: every name it can hold,
// Chinese ones included, whatever the ANSI code page.
std::wstring Wide(const std::string& utf8) {
  const std::u16string units = text::FromUtf8(utf8).value_or(std::u16string());
  return std::wstring(units.begin(), units.end());
}

}  // namespace

std::string FolderProblem(const std::string& dir) {
  const DWORD attributes = GetFileAttributesW(platform::ExtendedLengthPath(Wide(dir)).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "there is no folder " + dir;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return dir + " is not a folder";
  return "";
}

platform::Folder OpenFolder(const std::string& dir) {
  if (dir.empty()) return platform::Folder::Current();
  return platform::Folder::Open(std::filesystem::path(Wide(dir)));
}

}  // namespace storeconfig::cli
