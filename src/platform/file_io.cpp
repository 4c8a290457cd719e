// What the file layers of both systems share.
#include "platform/file_io.h"

#include <system_error>
#include <utility>

namespace storeconfig::platform {
namespace {

std::string MessageOf(std::string_view failure, const Path& path, const std::string& reason) {
  std::string message(failure);
  message.append(" ").append(PathText(path));
  if (!reason.empty()) message.append(": ").append(reason);
  return message;
}

}  // namespace

// The base is built before `reason_`, so the message has read `reason` by the time it is moved
// away.
FileError::FileError(std::string_view failure, const Path& path, std::string reason)
    : EIniFileException(MessageOf(failure, path, reason)), reason_(std::move(reason)) {}

void FailRead(const Path& path, std::string reason) {
  throw FileError("Unable to read", path, std::move(reason));
}

void FailWrite(const Path& path, std::string reason) {
  throw FileError("Unable to write to", path, std::move(reason));
}

namespace detail {

// For "config.ini" this gives ".config.ini.saving-". Going through native() keeps the name in the
// system's own character type.
Path::string_type TempPrefix(const Path& file_name) {
  return (Path(".").native() + file_name.native()) + Path(".saving-").native();
}

Path Absolute(const Path& path) {
  std::error_code error;
  Path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  // Cuts a trailing separator or ".": "/a/b/." becomes "/a/b". The has_relative_path test ends the
  // loop at the root, which has no filename and is its own parent.
  while ((!absolute.has_filename() || absolute.filename() == ".") && absolute.has_relative_path()) {
    absolute = absolute.parent_path();
  }
  return absolute;
}

}  // namespace detail

}  // namespace storeconfig::platform
