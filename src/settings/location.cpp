#include "settings/location.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "settings/errors.h"

namespace settings {
namespace {

constexpr char kPathSeparator = '/';

std::string CurrentDirectory() {
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      throw EIniFileException(std::string("Unable to determine the current directory: ") +
                              std::strerror(errno));
    }
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

std::string ConfigFilePath() { return CurrentDirectory() + kPathSeparator + "config.ini"; }

}  // namespace settings
