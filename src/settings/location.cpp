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
// By its wide name, so that a folder of any name is found.
file_io::Path CurrentDirectory() {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) {
      throw EIniFileException("Unable to determine the current directory");
    }
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length + 1);
  }
}
#else
file_io::Path CurrentDirectory() {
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

file_io::Path ConfigFilePath() { return CurrentDirectory() / "config.ini"; }

}  // namespace settings
