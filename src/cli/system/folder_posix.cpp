#include <filesystem>
#include <system_error>

#include "cli/folder.h"

namespace storeconfig::cli {

std::string FolderProblem(const std::string& dir) {
  std::error_code error;
  const auto status = std::filesystem::status(dir, error);
  if (!std::filesystem::exists(status)) return "there is no folder " + dir;
  if (!std::filesystem::is_directory(status)) return dir + " is not a folder";
  return "";
}

platform::Folder OpenFolder(const std::string& dir) {
  if (dir.empty()) return platform::Folder::Current();
  return platform::Folder::Open(std::filesystem::path(dir));
}

}  // namespace storeconfig::cli
