#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>
#include <system_error>

#include "settings/errors.h"
#include "settings/file_io.h"

namespace settings::file_io {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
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
std::string Reason(int error) { return std::error_code(error, std::generic_category()).message(); }

[[noreturn]] void FailWriteCode(const std::string& path, int error) {
  FailWrite(path, Reason(error));
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The prefix of the temporary files beside `target`.
std::string TempPrefix(const std::string& target) {
  const auto slash = target.find_last_of('/');
  return detail::TempPrefix(slash == std::string::npos
                                ? std::string_view(target)
                                : std::string_view(target).substr(slash + 1));
}

// Follows symbolic links to the file they finally name, which may not exist yet.
std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) return current;
    target.resize(static_cast<std::size_t>(length));
    current = target.starts_with('/') ? target : DirectoryOf(current) + "/" + target;
  }
  return current;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void SyncDirectory(const std::string& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());  // not every file system can; the rename stands
}

mode_t CreationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Where the folder takes no new file. The space for the new contents is
// reserved before a byte of the old is touched, so that a full disk leaves
// the old file whole; then they are written from the start and the rest cut.
void RewriteInPlace(const std::string& target, std::string_view contents, const std::string& path) {
  Fd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd.valid()) FailWriteCode(path, errno);
  const auto size = static_cast<off_t>(contents.size());
  if (size > 0) {
    if (const int error = ::posix_fallocate(fd.get(), 0, size); error != 0)
      FailWriteCode(path, error);
  }
  if (!WriteAll(fd.get(), contents) || ::ftruncate(fd.get(), size) != 0 || ::fsync(fd.get()) != 0 ||
      !fd.Close()) {
    FailWriteCode(path, errno);
  }
}

}  // namespace

std::optional<std::string> ReadFile(const std::string& path, std::size_t spare) {
  // Not blocking: a FIFO of that name must not hang the reader.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    FailRead(path, Reason(errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) FailRead(path, Reason(errno));
  if (!S_ISREG(st.st_mode)) FailRead(path, std::string(kNotARegularFile));
  // Read straight into the string, then on in pieces if the file grew.
  std::string contents;
  contents.reserve(static_cast<std::size_t>(st.st_size) + spare);
  contents.resize(static_cast<std::size_t>(st.st_size));
  std::size_t filled = 0;
  char buffer[65536];
  for (;;) {
    const bool direct = filled < contents.size();
    const ssize_t n = direct ? ::read(fd.get(), contents.data() + filled, contents.size() - filled)
                             : ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      FailRead(path, Reason(errno));
    }
    if (direct) {
      filled += static_cast<std::size_t>(n);
    } else {
      contents.append(buffer, static_cast<std::size_t>(n));
      filled = contents.size();
    }
  }
  contents.resize(filled);  // a file that shrank meanwhile
  return contents;
}

void CheckWritable(const std::string& path) {
  struct stat old {};
  if (::stat(path.c_str(), &old) != 0) return;  // a new file
  if (!S_ISREG(old.st_mode)) FailWrite(path, std::string(kNotARegularFile));
  // The file itself must be writable, not only its folder.
  Fd probe(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!probe.valid()) FailWriteCode(path, errno);
}

void ReplaceFile(const std::string& path, std::string_view contents) {
  const std::string target = ResolveLinks(path);
  const std::string dir = DirectoryOf(target);

  CheckWritable(path);
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;

  std::string temp = dir + "/" + TempPrefix(target) + "XXXXXX";
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd.valid()) {
    // Only where the folder's permissions allow no new file is a writable
    // file rewritten where it stands; no space, no inodes or a quota refuse
    // the write.
    if (exists && (errno == EACCES || errno == EPERM))
      return RewriteInPlace(target, contents, path);
    FailWriteCode(path, errno);
  }

  // The first step that fails gives the reason.
  int error = 0;
  const auto step = [&error](bool done) {
    if (!done && error == 0) error = errno;
    return done;
  };
  bool ok = step(WriteAll(fd.get(), contents));
  if (ok && exists && ::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
    // Only a privileged process may give a file away; the group alone may
    // still be kept, and with the permission bits it keeps the access of
    // those who share the file. A file that would keep neither is not
    // replaced.
    ok = step(::fchown(fd.get(), static_cast<uid_t>(-1), old.st_gid) == 0);
  }
  ok = ok && step(::fchmod(fd.get(), exists ? (old.st_mode & 07777) : CreationMode()) == 0);
  ok = ok && step(::fsync(fd.get()) == 0);
  ok = step(fd.Close()) && ok;
  ok = ok && step(::rename(temp.c_str(), target.c_str()) == 0);
  if (!ok) {
    ::unlink(temp.c_str());
    FailWriteCode(path, error);
  }
  SyncDirectory(dir);
}

namespace detail {

// The lock is on the folder that holds the file (after its links): the
// file itself is replaced by a rename at every save, and a lock file would
// be one more file in the client application's folder.
std::string LockKey(const std::string& path) { return DirectoryOf(ResolveLinks(path)); }

std::intptr_t AcquireLock(const std::string& key) {
  const int fd = ::open(key.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  return fd;
}

void ReleaseLock(std::intptr_t handle) {
  if (handle >= 0) ::close(static_cast<int>(handle));  // releases the lock
}

}  // namespace detail

void RemoveLeftovers(const std::string& path) {
  const std::string target = ResolveLinks(path);
  const std::string dir = DirectoryOf(target);
  const std::string prefix = TempPrefix(target);
  DIR* folder = ::opendir(dir.c_str());
  if (folder == nullptr) return;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    // mkostemp's six characters after the prefix
    if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) {
      ::unlink((dir + "/" + name).c_str());
    }
  }
  ::closedir(folder);
}

}  // namespace settings::file_io
