#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/file_io.h"

namespace settings::file_io {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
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
std::string TempPrefixBeside(const std::string& target) {
  return detail::TempPrefix(Path(target).filename());
}

// Where the links of a path lead, or why they are not followed.
struct Resolved {
  std::string target;   // the file the links finally name, which may not exist yet
  std::string refusal;  // empty when every link was followed
};

// A link is followed only where root or this process's user owns it, the
// rule the kernel applies in shared folders: a link that another user put
// in a folder of theirs never leads this process's writes elsewhere. Each
// link is read from the very entry whose owner was checked.
Resolved ResolveLinks(const std::string& path) {
  Resolved resolved{path, {}};
  for (int hops = 0; hops < 40; ++hops) {
    const std::string& current = resolved.target;
    Fd link(::open(current.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!link.valid() || ::fstat(link.get(), &st) != 0 || !S_ISLNK(st.st_mode)) return resolved;
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
      const std::string owner = "user " + std::to_string(st.st_uid);
      resolved.refusal =
          current == path
              ? "it is a symbolic link of " + owner + ", and links of other users are not followed"
              : "it leads through " + current + ", a symbolic link of " + owner +
                    ", and links of other users are not followed";
      return resolved;
    }
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = ::readlinkat(link.get(), "", target.data(), target.size());
    if (length < 0) return resolved;
    target.resize(static_cast<std::size_t>(length));
    resolved.target = target.starts_with('/') ? target : DirectoryOf(current) + "/" + target;
  }
  return resolved;
}

// The links of `path` followed, or the operation refused by `fail`.
template <class Fail>
std::string FollowLinks(const std::string& path, Fail fail) {
  Resolved resolved = ResolveLinks(path);
  if (!resolved.refusal.empty()) fail(path, std::move(resolved.refusal));
  return std::move(resolved.target);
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

// A new file beside `dir`'s others, named `prefix` and six random letters
// and digits, created with `mode` as the system applies the umask to it.
Fd CreateTemp(const std::string& dir, const std::string& prefix, mode_t mode, std::string& name) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = dir + "/" + prefix;
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    Fd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.valid() || errno != EEXIST) return fd;
  }
  return Fd();
}

// How a save of a file goes: decided once, for the save itself and for
// whoever asks beforehand whether it would succeed.
struct SavePlan {
  std::string target;  // after the links
  std::string dir;
  bool exists = false;
  struct stat old {};
  // The folder takes no replacement of the file, so it is rewritten where it
  // stands.
  bool in_place = false;
};

// Whether this process may put a new file in `dir` and rename it over
// `old` there (errno set where not): a folder it may write, and in a
// folder with the sticky bit a file of its own or a folder of its own.
bool FolderTakesReplacement(const std::string& dir, const struct stat* old) {
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
  struct stat folder {};
  if (old == nullptr || ::geteuid() == 0 || ::stat(dir.c_str(), &folder) != 0) return true;
  if ((folder.st_mode & S_ISVTX) != 0 && old->st_uid != ::geteuid() &&
      folder.st_uid != ::geteuid()) {
    errno = EPERM;
    return false;
  }
  return true;
}

// Whether this process may give a file of its own the group `gid`.
bool InGroup(gid_t gid) {
  if (::getegid() == gid) return true;
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  groups.resize(static_cast<std::size_t>(
      std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

SavePlan PlanSave(const std::string& path) {
  SavePlan plan;
  plan.target = FollowLinks(path, FailWrite);
  plan.dir = DirectoryOf(plan.target);
  plan.exists = ::lstat(plan.target.c_str(), &plan.old) == 0;
  if (plan.exists) {
    if (!S_ISREG(plan.old.st_mode)) FailWrite(path, std::string(kNotARegularFile));
    // The file itself must be writable, not only its folder.
    Fd probe(::open(plan.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!probe.valid()) FailWriteCode(path, errno);
  }
  if (!FolderTakesReplacement(plan.dir, plan.exists ? &plan.old : nullptr)) {
    if (!plan.exists) FailWriteCode(path, errno);
    plan.in_place = true;
  }
  // A replacement keeps the file's group (and for root its owner too), and
  // with its permission bits the access of those who share it; where it
  // could keep neither, the file, writable as it is, is rewritten in place.
  if (plan.exists && ::geteuid() != 0 && !InGroup(plan.old.st_gid)) plan.in_place = true;
  return plan;
}

// The owner a new file takes: where root creates it in a folder that
// belongs to another user, that user and the folder's group, as if the user
// had made it, so that the user can still save it.
void GiveNewFileToFolderOwner(int fd, const std::string& dir) {
  struct stat folder {};
  if (::geteuid() != 0 || ::stat(dir.c_str(), &folder) != 0 || folder.st_uid == 0) return;
  // Where even root may not give a file away (a network file system), it
  // stays root's; the save itself still stands.
  if (::fchown(fd, folder.st_uid, folder.st_gid) != 0) return;
}

// Where the folder takes no new file. The space for the new contents is
// reserved before a byte of the old is touched, so that a full disk leaves
// the old file whole; then they are written from the start and the rest cut.
void RewriteInPlace(const std::string& target, std::string_view contents, const std::string& path) {
  Fd fd(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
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

std::string PathText(const Path& path) { return path.native(); }

std::optional<std::string> ReadFile(const Path& file, std::size_t spare) {
  const std::string& path = file.native();
  const std::string target = FollowLinks(path, FailRead);
  // Not blocking: a FIFO of that name must not hang the reader. The links
  // were followed above: one put in their place meanwhile is not.
  Fd fd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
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

bool Exists(const Path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void CheckWritable(const Path& path) { PlanSave(path.native()); }

void ReplaceFile(const Path& file, std::string_view contents) {
  const std::string& path = file.native();
  const SavePlan plan = PlanSave(path);
  if (plan.in_place) return RewriteInPlace(plan.target, contents, path);

  // A file that exists gets its bits below; the new contents are nobody
  // else's until then.
  std::string temp;
  Fd fd = CreateTemp(plan.dir, TempPrefixBeside(plan.target), plan.exists ? 0600 : 0666, temp);
  if (!fd.valid()) {
    // Where the folder refuses the new file after all (a security module,
    // an access list), a writable file is rewritten where it stands; no
    // space, no inodes or a quota refuse the write.
    if (plan.exists && (errno == EACCES || errno == EPERM))
      return RewriteInPlace(plan.target, contents, path);
    FailWriteCode(path, errno);
  }

  // The first step that fails gives the reason.
  int error = 0;
  const auto step = [&error](bool done) {
    if (!done && error == 0) error = errno;
    return done;
  };
  bool ok = step(WriteAll(fd.get(), contents));
  if (ok && plan.exists) {
    if (::fchown(fd.get(), plan.old.st_uid, plan.old.st_gid) != 0) {
      // Only a privileged process may give a file away; the group alone is
      // kept (the plan made sure it can be).
      ok = step(::fchown(fd.get(), static_cast<uid_t>(-1), plan.old.st_gid) == 0);
    }
    ok = ok && step(::fchmod(fd.get(), plan.old.st_mode & 07777) == 0);
  } else if (ok) {
    GiveNewFileToFolderOwner(fd.get(), plan.dir);
  }
  ok = ok && step(::fsync(fd.get()) == 0);
  ok = step(fd.Close()) && ok;
  ok = ok && step(::rename(temp.c_str(), plan.target.c_str()) == 0);
  if (!ok) {
    ::unlink(temp.c_str());
    FailWriteCode(path, error);
  }
  SyncDirectory(plan.dir);
}

namespace detail {

// The lock is on the folder that holds the file (after its links): the
// file itself is replaced by a rename at every save, and a lock file would
// be one more file in the client application's folder.
// A link that is not followed locks its own folder; the save refuses it
// under that lock.
std::string LockKey(const Path& file) {
  const std::string& path = file.native();
  const Resolved resolved = ResolveLinks(path);
  return DirectoryOf(resolved.refusal.empty() ? resolved.target : path);
}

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

void RemoveLeftovers(const Path& path) {
  const Resolved resolved = ResolveLinks(path.native());
  if (!resolved.refusal.empty()) return;  // nothing is touched where the link leads
  const std::string& target = resolved.target;
  const std::string dir = DirectoryOf(target);
  const std::string prefix = TempPrefixBeside(target);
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
