/*
 * Asks the system for the current folder with a guessed buffer and retries with a larger one until
 * the path fits, throwing on any other failure.
 */
#include "platform/current_directory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/long_path.h"

namespace storeconfig::platform {

#ifdef _WIN32
Path CurrentDirectory() {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) {
      throw EIniFileException("Unable to determine the current directory");
    }
    // A current folder set in the extended-length form, as messages quote it.
    if (length < buffer.size()) return WithoutExtendedPrefix({buffer.data(), length});
    // When the buffer is too small, `length` is the size needed with its terminator: 300
    // characters return 301, and the next call returns 300, below 302. Looping also covers a
    // folder changed between calls.
    buffer.resize(length + 1);
  }
}
#else
Path CurrentDirectory() {
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE alone means the buffer was too small.
    if (errno != ERANGE) {
      throw EIniFileException(std::string("Unable to determine the current directory: ") +
                              std::strerror(errno));
    }
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}
#endif

}  // namespace storeconfig::platform
