// What a Folder and a File hold on Linux: folders by their descriptors.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "platform/file_io.h"

namespace storeconfig::platform::detail {

// A descriptor, closed with its owner.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Hands the descriptor over, no longer closing it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports whether the close succeeded.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The system's words for `error` (an errno value).
inline std::string Reason(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// The current folder, as a place to look names up in.
inline Fd OpenCurrentFolder() { return Fd(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)); }

struct HeldFolder {
  Fd fd;  // O_PATH: a place to look names up, not to read
};

struct Place {
  // The folder that holds the file after its links, or none where the
  // lookup stopped before it (`error`).
  Fd folder;
  std::string name;  // the file's name in `folder`
  int error = 0;     // errno of a lookup that found no folder
  // Why a link on the way was not followed; `folder` is then the one that
  // holds that link, for the lock.
  std::string refusal;
  // The file's own name as given, in the folder as given, to tell whether
  // anything is named so, a link that leads nowhere included.
  Fd named_folder;
  std::string named;
};

// The system's id of the open file `fd` (its device and inode), which a
// rewrite in place keeps and a replacement changes; "" where there is none.
std::string Identity(int fd);
// `contents` over the open file from its start, the rest cut, flushed.
bool Overwrite(int fd, std::string_view contents);
// At most `limit` more bytes of `fd`, from where it stands, appended to
// `bytes`; false, with errno, where a read fails.
bool ReadSome(int fd, std::size_t limit, std::string& bytes);

// The rewrite in place of ReplaceFile on its own, journal and all, where
// the folder would take a replacement too: for the benchmark.
void RewriteInPlace(const File& file, std::string_view contents);

}  // namespace storeconfig::platform::detail
