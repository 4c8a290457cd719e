#include <climits>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "cli/folder.h"

namespace storeconfig::cli {
namespace {

// What makes `dir` too long for the system to look up: the whole path, or
// one name in it.
std::string TooLong(const std::string& dir, const std::error_code& error) {
  if (dir.size() >= PATH_MAX) {
    return "the path is " + std::to_string(dir.size()) + " bytes long, and the system takes " +
           std::to_string(PATH_MAX - 1) + " at most";
  }
  for (std::size_t start = 0; start < dir.size();) {
    const std::size_t end = std::min(dir.find('/', start), dir.size());
    if (end - start > NAME_MAX) {
      return "a name in the path is " + std::to_string(end - start) +
             " bytes long, and the system takes " + std::to_string(NAME_MAX) + " at most";
    }
    start = end + 1;
  }
  return "the path is too long: " + error.message();
}

}  // namespace

std::string FolderProblem(const std::string& dir) {
  std::error_code error;
  const auto status = std::filesystem::status(dir, error);
  if (error == std::errc::filename_too_long) return TooLong(dir, error);
  // Missing, or behind a name that is no folder: there is none. Any other
  // failure of the lookup (a folder on the way that may not be entered, a
  // loop of links) is told in the system's words.
  if (status.type() == std::filesystem::file_type::not_found) return "there is no folder " + dir;
  if (error) return "the folder " + dir + " cannot be reached: " + error.message();
  if (!std::filesystem::is_directory(status)) return dir + " is not a folder";
  return "";
}

platform::Folder OpenFolder(const std::string& dir) {
  if (dir.empty()) return platform::Folder::Current();
  return platform::Folder::Open(std::filesystem::path(dir));
}

}  // namespace storeconfig::cli
