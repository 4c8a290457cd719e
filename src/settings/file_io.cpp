// What the file layers of both systems share.
#include "settings/file_io.h"

#include <utility>

namespace settings::file_io {
namespace {

// Gives "Unable to read config.ini: reason", or ends after the path when the reason is empty.
std::string MessageOf(std::string_view failure, const std::string& path,
                      const std::string& reason) {
  std::string message(failure);
  message.append(" ").append(path);
  if (!reason.empty()) message.append(": ").append(reason);
  return message;
}

}  // namespace

// The base is initialized before the member, so the message is built while `reason` still holds
// its text.
FileError::FileError(std::string_view failure, const std::string& path, std::string reason)
    : EIniFileException(MessageOf(failure, path, reason)), reason_(std::move(reason)) {}

void FailRead(const std::string& path, std::string reason) {
  throw FileError("Unable to read", path, std::move(reason));
}

void FailWrite(const std::string& path, std::string reason) {
  throw FileError("Unable to write to", path, std::move(reason));
}

namespace detail {

// For config.ini this gives ".config.ini.saving-". The file layers append a unique part and
// RemoveLeftovers deletes by this prefix, so both must use it.
std::string TempPrefix(std::string_view file_name) {
  return std::string(".").append(file_name).append(".saving-");
}

}  // namespace detail

}  // namespace settings::file_io
