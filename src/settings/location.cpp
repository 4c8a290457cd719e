#include "settings/location.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <vector>

#include "settings/errors.h"

namespace settings {
namespace {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';

// As the system reports it, in the ANSI code page.
std::string CurrentDirectory() {
  std::vector<char> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) {
      throw EIniFileException("Unable to determine the current directory");
    }
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(length + 1);
  }
}
#else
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
#endif

}  // namespace

std::string ConfigFilePath() { return CurrentDirectory() + kPathSeparator + "config.ini"; }

}  // namespace settings
