#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/current_directory.h"
#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/ownership.h"
#include "platform/place_posix.h"
#include "platform/save_journal.h"

namespace storeconfig::platform {
namespace {

using detail::Fd;
using detail::Place;

using detail::Identity;
using detail::OpenCurrentFolder;
using detail::Overwrite;
using detail::Reason;

[[noreturn]] void FailWriteCode(const Path& path, int error) { FailWrite(path, Reason(error)); }

// A second descriptor of the same open folder.
Fd Duplicate(const Fd& fd) { return Fd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0)); }

Fd OpenRoot() { return Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)); }

// The folder `fd` names, opened again to be read, flushed or locked (an
// O_PATH descriptor can do none of those).
Fd OpenToRead(const Fd& fd) {
  return Fd(::openat(fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The names of `path`, in order; doubled and trailing slashes name nothing.
std::deque<std::string> Names(const std::string& path) {
  std::deque<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// The most links one lookup follows, as the kernel allows.
constexpr int kMaxLinks = 40;

// Looks `path` up name by name from the folder `start` (from the root where
// `path` is absolute), as the kernel would, but for its links: a link is
// followed only where root or this process's user owns it, the rule the
// kernel applies in shared folders, and each link is read from the very
// entry whose owner was checked. Every folder on the way is entered by its
// descriptor, so no name is looked up twice. ".." goes back to the folder
// the walk came from, still held, however the folder it leaves has been
// moved meanwhile; only above the first folder held (or at the root) is it
// the system's. `shown` is the path as messages quote it, `above` the text
// of the folder `start` names there.
Place LookUp(const Fd& start, const std::string& path, const std::string& shown,
             const std::string& above) {
  Place place;
  const bool absolute = path.starts_with('/');
  Fd folder = absolute ? OpenRoot() : Duplicate(start);
  if (!folder.valid()) {
    place.error = errno;
    return place;
  }
  std::string walked = absolute ? "/" : above;
  // The folders the walk went down from, in order, `folder` below the last.
  std::vector<Fd> parents;
  std::deque<std::string> names = Names(path);
  if (names.empty()) names.push_back(".");
  // The path's own names are at the back; a link's go in front of them.
  std::size_t own = names.size();
  int links = 0;
  for (;;) {
    std::string name = std::move(names.front());
    names.pop_front();
    bool own_last = false;
    if (names.size() < own) {
      own = names.size();
      own_last = own == 0;
    }
    const bool last = names.empty();
    if (name == "..") {
      Fd parent;
      if (parents.empty()) {
        parent = Fd(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      } else {
        parent = std::move(parents.back());
        parents.pop_back();
      }
      if (!parent.valid()) {
        place.error = errno;
        return place;
      }
      folder = std::move(parent);
      walked = Joined(walked, name);
      if (!last) continue;
      // The folder itself, where the path ends there: ".." cut to "." (an
      // assignment of "." trips GCC 12's -Wrestrict at -O3).
      name.resize(1);
    }
    if (own_last) {
      place.named_folder = Duplicate(folder);
      place.named = name;
    }
    if (name == "." && !last) continue;
    const std::string here = name == "." ? walked : Joined(walked, name);
    Fd entry(::openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!entry.valid() || ::fstat(entry.get(), &st) != 0) {
      if (last && errno == ENOENT) {  // a file not made yet
        place.folder = std::move(folder);
        place.name = std::move(name);
        return place;
      }
      place.error = errno;
      return place;
    }
    if (S_ISLNK(st.st_mode)) {
      if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
        const std::string owner = "user " + std::to_string(st.st_uid);
        place.refusal = here == shown ? "it is a symbolic link of " + owner +
                                            ", and links of other users are not followed"
                                      : "it leads through " + here + ", a symbolic link of " +
                                            owner + ", and links of other users are not followed";
        place.folder = std::move(folder);
        place.name = std::move(name);
        return place;
      }
      std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
      const ssize_t length = ::readlinkat(entry.get(), "", target.data(), target.size());
      if (length <= 0 || ++links > kMaxLinks) {
        place.error = length < 0 ? errno : ELOOP;
        return place;
      }
      target.resize(static_cast<std::size_t>(length));
      std::deque<std::string> more = Names(target);
      if (more.empty() || (last && target.ends_with('/'))) more.push_back(".");
      names.insert(names.begin(), more.begin(), more.end());
      if (target.starts_with('/')) {
        parents.clear();
        folder = OpenRoot();
        walked = "/";
        if (!folder.valid()) {
          place.error = errno;
          return place;
        }
      }
      continue;
    }
    if (last) {
      place.folder = std::move(folder);
      place.name = std::move(name);
      return place;
    }
    if (!S_ISDIR(st.st_mode)) {
      place.error = ENOTDIR;
      return place;
    }
    parents.push_back(std::move(folder));
    folder = std::move(entry);
    walked = here;
  }
}

// The folder a path names, or why it does not name one.
template <class Fail>
const Place& Usable(const File& file, Fail fail) {
  const Place& place = file.place();
  if (!place.refusal.empty()) fail(file.path(), place.refusal);
  return place;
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

void SyncFolder(const Fd& folder) {
  const Fd fd = OpenToRead(folder);
  if (fd.valid()) ::fsync(fd.get());  // not every file system can; the rename stands
}

// A new file in `folder`, named `prefix` and six random letters and digits,
// created with `mode` as the system applies the umask to it.
Fd CreateTemp(const Fd& folder, const std::string& prefix, mode_t mode, std::string& name) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix;
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    Fd fd(::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   mode));
    if (fd.valid() || errno != EEXIST) return fd;
  }
  return Fd();
}

// How a save of a file goes: decided once, for the save itself and for
// whoever asks beforehand whether it would succeed.
struct SavePlan {
  bool exists = false;
  struct stat old {};
  struct stat folder {};
  // The folder takes no replacement of the file, so it is rewritten where it
  // stands.
  bool in_place = false;
};

// Whether this process may put a new file in the folder and rename it over
// `old` there (errno set where not): a folder it may write, and in a
// folder with the sticky bit a file of its own or a folder of its own.
bool FolderTakesReplacement(const Place& place, const struct stat& folder, const struct stat* old) {
  if (::faccessat(place.folder.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) return false;
  if (old == nullptr || ::geteuid() == 0) return true;
  if ((folder.st_mode & S_ISVTX) != 0 && old->st_uid != ::geteuid() &&
      folder.st_uid != ::geteuid()) {
    errno = EPERM;
    return false;
  }
  return true;
}

// Before a rewrite in place: the file itself given the owner, group and
// mode asked, so that a refusal leaves it as it was; not a mode that would
// take this process's own writing away (where it is not root), which is
// left to be given after the rewrite.
void GiveBeforeRewrite(const Place& place, SaveOwnership& ownership, const Path& path) {
  const std::optional<std::uint32_t>& mode = ownership.wanted.mode;
  if (::geteuid() != 0 && mode && (*mode & S_IWUSR) == 0) return;
  const Fd fd(::openat(place.folder.get(), place.name.c_str(),
                       O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid() || !detail::GiveOpenFile(fd.get(), ownership.wanted, false, ownership.changed)) {
    FailWriteCode(path, errno);
  }
  ownership.given = true;
}

// Whether this process may give a file of its own the group `gid`.
bool InGroup(gid_t gid) {
  if (::getegid() == gid) return true;
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  groups.resize(static_cast<std::size_t>(
      std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

SavePlan PlanSave(const File& file) {
  const Path& path = file.path();
  const Place& place = Usable(file, FailWrite);
  if (!place.folder.valid()) FailWriteCode(path, place.error);
  SavePlan plan;
  if (::fstat(place.folder.get(), &plan.folder) != 0) FailWriteCode(path, errno);
  plan.exists =
      ::fstatat(place.folder.get(), place.name.c_str(), &plan.old, AT_SYMLINK_NOFOLLOW) == 0;
  if (plan.exists) {
    if (!S_ISREG(plan.old.st_mode)) FailWrite(path, std::string(kNotARegularFile));
    // The file itself must be writable, not only its folder.
    Fd probe(::openat(place.folder.get(), place.name.c_str(),
                      O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!probe.valid()) FailWriteCode(path, errno);
  }
  if (!FolderTakesReplacement(place, plan.folder, plan.exists ? &plan.old : nullptr)) {
    if (!plan.exists) FailWriteCode(path, errno);
    plan.in_place = true;
  }
  // A replacement keeps the file's group (and for root its owner too), and
  // with its permission bits the access of those who share it; where it
  // could keep neither, the file, writable as it is, is rewritten in place.
  if (plan.exists && ::geteuid() != 0 && !InGroup(plan.old.st_gid)) plan.in_place = true;
  return plan;
}

// What a new file takes from its folder. Where root creates it in a folder
// that belongs to another user: that user and the folder's group, as if the
// user had made it, so that the user can still save it. In a folder its
// group shares (group-writable and set-group-ID, as a store's operators
// share one): the group's reading and writing, so that each of them can.
// Never anything for other users: the file holds the password, which its
// scrambling hides from a glance and from no one who can read the file.
bool SettleNewFile(int fd, const struct stat& folder) {
  if (::geteuid() == 0 && folder.st_uid != 0) {
    // Where even root may not give a file away (a network file system), it
    // stays root's; the save itself still stands.
    if (::fchown(fd, folder.st_uid, folder.st_gid) != 0) {
      // kept as it is
    }
  }
  struct stat made {};
  if (::fstat(fd, &made) != 0) return false;
  mode_t mode = made.st_mode & 0777 & ~static_cast<mode_t>(S_IRWXO);
  constexpr mode_t kShared = S_ISGID | S_IWGRP;
  if ((folder.st_mode & kShared) == kShared) mode |= S_IRGRP | S_IWGRP;
  return mode == (made.st_mode & 07777) || ::fchmod(fd, mode) == 0;
}

// All of the open file, from its start.
bool ReadFromStart(int fd, std::string& bytes) {
  return ::lseek(fd, 0, SEEK_SET) == 0 && detail::ReadSome(fd, SIZE_MAX, bytes);
}

// Makes the journal of a rewrite of the open file `fd` (of `old`'s owner,
// group and mode) into `contents` durable beside it; false where the
// folder takes no new file, or where the file is larger than a journal
// holds: the rewrite then goes on without one. Readable by whoever
// may read the file and by no one else: the file's group where this
// process may give it, else its owner alone.
bool WriteJournal(const File& file, const Place& place, int fd, const struct stat& old,
                  std::string_view contents, const std::string& name) {
  std::string old_contents;
  if (contents.size() > journal::kMaxContents ||
      static_cast<std::uint64_t>(old.st_size) > journal::kMaxContents) {
    return false;
  }
  if (!ReadFromStart(fd, old_contents)) FailWriteCode(file.path(), errno);
  Fd journal(::openat(place.folder.get(), name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old.st_mode & 0660));
  if (!journal.valid()) {
    // One that stands there already and stays applicable blocks the save.
    if (errno == EEXIST) CheckJournalNameTaken(file);
    return false;
  }
  const auto fail = [&](int error) {
    ::unlinkat(place.folder.get(), name.c_str(), 0);
    FailWriteCode(file.path(), error);
  };
  if (::fchown(journal.get(), static_cast<uid_t>(-1), old.st_gid) != 0 &&
      ::fchmod(journal.get(), old.st_mode & 0600) != 0) {
    fail(errno);
  }
  if (!WriteAll(journal.get(), journal::Compose(Identity(fd), old_contents, contents)) ||
      ::fsync(journal.get()) != 0 || !journal.Close()) {
    fail(errno);
  }
  SyncFolder(place.folder);
  return true;
}

// Where the folder takes no replacement of the file. The new contents are
// first made durable in the journal beside it, so that a save killed at
// any later moment is finished by the next start; then the space for them
// is reserved without changing the file's size, so that a full disk leaves
// the old file whole and the client reads the old text until the new one
// is written; then they are written from the start and the rest cut; then
// the journal goes. A folder that takes no new file at all takes no
// journal either: there the rewrite goes on without one.
void RewriteInPlace(const File& file, const Place& place, std::string_view contents) {
  const Path& path = file.path();
  // Not blocking: a lease its owner holds on the file must not hang the
  // save.
  Fd fd(::openat(place.folder.get(), place.name.c_str(),
                 O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) FailWriteCode(path, errno);
  struct stat old {};
  if (::fstat(fd.get(), &old) != 0) FailWriteCode(path, errno);
  const std::string journal_name = journal::Name(place.name);
  const bool journaled = WriteJournal(file, place, fd.get(), old, contents, journal_name);
  const auto drop_journal = [&] { ::unlinkat(place.folder.get(), journal_name.c_str(), 0); };
  const auto size = static_cast<off_t>(contents.size());
  if (size > old.st_size) {
    // A reservation that keeps the size is not held to the process's
    // limit on file sizes, which the write would meet half way.
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) > limit.rlim_cur) {
      errno = EFBIG;
    } else if (::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, size) == 0 || errno == EOPNOTSUPP ||
               errno == ENOSYS) {
      errno = 0;
    }
    if (errno != 0) {
      // Nothing of the old contents was touched, and the file's size is
      // as it was: the journal goes.
      const int error = errno;
      if (journaled) drop_journal();
      FailWriteCode(path, error);
    }
  }
  // A failure from here on leaves the journal: the next start finishes the
  // rewrite, rather than leave the file torn.
  if (!Overwrite(fd.get(), contents) || !fd.Close()) FailWriteCode(path, errno);
  if (journaled) drop_journal();
}

}  // namespace

Folder::Folder(Path path, std::shared_ptr<const detail::HeldFolder> held)
    : path_(std::move(path)), held_(std::move(held)) {}

Folder Folder::Open(const Path& path) {
  const Fd here = OpenCurrentFolder();
  const Place place = LookUp(here, path.native(), path.native(), "");
  // The last name, a link's target included, is a folder itself.
  auto held = std::make_shared<detail::HeldFolder>();
  if (place.refusal.empty() && place.folder.valid()) {
    held->fd = Fd(::openat(place.folder.get(), place.name.c_str(),
                           O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  if (!held->fd.valid()) held.reset();
  return Folder(detail::Absolute(path), std::move(held));
}

Path Folder::SystemPath() const {
  if (!held_) return path_;
  std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
  const std::string link = "/proc/self/fd/" + std::to_string(held_->fd.get());
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length <= 0 || target[0] != '/') return path_;
  target.resize(static_cast<std::size_t>(length));
  return target;
}

Folder Folder::Current() {
  auto held = std::make_shared<detail::HeldFolder>();
  held->fd = OpenCurrentFolder();
  const int error = errno;
  Path path = CurrentDirectory();
  if (!held->fd.valid()) throw FileError("Unable to enter", path, Reason(error));
  return Folder(std::move(path), std::move(held));
}

File::File(const Path& path) : path_(path) {
  const Fd here = OpenCurrentFolder();
  place_ = std::make_shared<Place>(LookUp(here, path.native(), path.native(), ""));
}

File::File(const Folder& folder, const Path& name) : path_(folder.path() / name) {
  // A folder that could not be held: the whole path looked up again, for
  // each operation to tell why it fails.
  const Fd here = folder.held() ? Duplicate(folder.held()->fd) : OpenCurrentFolder();
  place_ = std::make_shared<Place>(
      folder.held() ? LookUp(here, name.native(), path_.native(), folder.path().native())
                    : LookUp(here, path_.native(), path_.native(), ""));
}

std::string PathText(const Path& path) { return path.native(); }

std::optional<std::string> ReadFile(const File& file, std::size_t spare) {
  const Path& path = file.path();
  const Place& place = Usable(file, FailRead);
  if (!place.folder.valid()) {
    if (place.error == ENOENT || place.error == ENOTDIR) return std::nullopt;
    FailRead(path, Reason(place.error));
  }
  // Not blocking: a FIFO of that name must not hang the reader. The links
  // were followed when the file was looked up: one put in its place
  // meanwhile is not.
  Fd fd(::openat(place.folder.get(), place.name.c_str(),
                 O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    FailRead(path, Reason(errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) FailRead(path, Reason(errno));
  if (!S_ISREG(st.st_mode)) FailRead(path, std::string(kNotARegularFile));
  if (static_cast<std::uint64_t>(st.st_size) > kLargestFile) FailRead(path, std::string(kTooLarge));
  // In pieces, each appended to room reserved for the whole file: a string
  // made its size first would be zero-filled before the read overwrote it.
  // The size is a guess (the file may grow or shrink meanwhile); the read
  // goes on to its end.
  std::string contents;
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  if (spare <= contents.max_size() && size <= contents.max_size() - spare) {
    contents.reserve(static_cast<std::size_t>(size) + spare);
  }
  // Grown while it was read: no further than one byte past the largest.
  if (!detail::ReadSome(fd.get(), static_cast<std::size_t>(kLargestFile) + 1, contents)) {
    FailRead(path, Reason(errno));
  }
  if (contents.size() > kLargestFile) FailRead(path, std::string(kTooLarge));
  return contents;
}

bool Exists(const File& file) {
  const Place& place = file.place();
  // Behind a link that is not followed, the link stands for the file.
  if (!place.refusal.empty()) return true;
  struct stat st {};
  return place.named_folder.valid() &&
         ::fstatat(place.named_folder.get(), place.named.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void CheckWritable(const File& file) { PlanSave(file); }

bool ReadableByEveryone(const File& file) {
  const Place& place = file.place();
  if (!place.refusal.empty() || !place.folder.valid()) return false;
  struct stat st {};
  if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      (st.st_mode & S_IROTH) == 0) {
    return false;
  }
  // Up to the root, each folder held by the one below it.
  Fd folder = Duplicate(place.folder);
  for (int depth = 0; depth < 4096 && folder.valid(); ++depth) {
    struct stat here {};
    if (::fstat(folder.get(), &here) != 0 || (here.st_mode & S_IXOTH) == 0) return false;
    Fd above(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat up {};
    if (!above.valid() || ::fstat(above.get(), &up) != 0) return false;
    if (up.st_dev == here.st_dev && up.st_ino == here.st_ino) return true;  // the root
    folder = std::move(above);
  }
  return false;
}

void ReplaceFile(const File& file, std::string_view contents, SaveOwnership* ownership) {
  const Path& path = file.path();
  const SavePlan plan = PlanSave(file);
  if (plan.in_place && ownership != nullptr) GiveBeforeRewrite(file.place(), *ownership, path);
  const Place& place = file.place();
  if (plan.in_place) return RewriteInPlace(file, place, contents);

  // A file that exists gets its bits below; the new contents are nobody
  // else's until then.
  std::string temp;
  Fd fd = CreateTemp(place.folder, detail::TempPrefix(place.name), plan.exists ? 0600 : 0666, temp);
  if (!fd.valid()) {
    // Where the folder refuses the new file after all (a security module,
    // an access list), a writable file is rewritten where it stands; no
    // space, no inodes or a quota refuse the write.
    if (plan.exists && (errno == EACCES || errno == EPERM))
      return RewriteInPlace(file, place, contents);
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
    ok = step(SettleNewFile(fd.get(), plan.folder));
  }
  // What is asked beyond what it keeps, before it stands for the file.
  if (ok && ownership != nullptr) {
    ok = step(detail::GiveOpenFile(fd.get(), ownership->wanted, false, ownership->changed));
    ownership->given = ok;
  }
  ok = ok && step(::fsync(fd.get()) == 0);
  ok = step(fd.Close()) && ok;
  ok = ok && step(::renameat(place.folder.get(), temp.c_str(), place.folder.get(),
                             place.name.c_str()) == 0);
  if (!ok) {
    ::unlinkat(place.folder.get(), temp.c_str(), 0);
    FailWriteCode(path, error);
  }
  SyncFolder(place.folder);
}

namespace detail {

std::string Identity(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

bool ReadSome(int fd, std::size_t limit, std::string& bytes) {
  char buffer[65536];
  while (limit > 0) {
    const ssize_t n = ::read(fd, buffer, std::min(limit, sizeof buffer));
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    limit -= static_cast<std::size_t>(n);
  }
  return true;
}

bool Overwrite(int fd, std::string_view contents) {
  return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, contents) &&
         ::ftruncate(fd, static_cast<off_t>(contents.size())) == 0 && ::fsync(fd) == 0;
}

// The lock is on the folder that holds the file (after its links): the
// file itself is replaced by a rename at every save, and a lock file would
// be one more file in the client application's folder. A link that is not
// followed locks the folder that holds it; the save refuses it under that
// lock. The key names the folder itself, however it was reached.
std::string LockKey(const File& file) {
  const Place& place = file.place();
  struct stat st {};
  if (!place.folder.valid() || ::fstat(place.folder.get(), &st) != 0) return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

void RewriteInPlace(const File& file, std::string_view contents) {
  const Place& place = Usable(file, FailWrite);
  if (!place.folder.valid()) FailWriteCode(file.path(), place.error);
  platform::RewriteInPlace(file, place, contents);
}

std::string FileIdentity(const File& file) {
  const Place& place = file.place();
  if (!place.refusal.empty() || !place.folder.valid()) return {};
  const Fd fd(::openat(place.folder.get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  return fd.valid() ? Identity(fd.get()) : std::string();
}

// Tried again and again rather than waited for in the kernel, so that the
// wait ends: a pause of a few milliseconds at first, growing to 50.
std::optional<std::intptr_t> AcquireLock(const File& file, const std::string& key,
                                         std::chrono::milliseconds wait) {
  if (key.empty()) return -1;
  Fd fd = OpenToRead(file.place().folder);
  if (!fd.valid()) return -1;
  const auto start = std::chrono::steady_clock::now();
  const auto longest = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::time_point::max() - start);
  const auto deadline = wait < longest ? start + wait : decltype(start)::max();
  std::chrono::milliseconds pause(2);
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) break;  // no lock granted here: on without one
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return std::nullopt;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  return fd.Release();
}

void ReleaseLock(std::intptr_t handle) {
  if (handle >= 0) ::close(static_cast<int>(handle));  // releases the lock
}

// The kernel lists each lock in /proc/locks: "1: FLOCK  ADVISORY  WRITE
// <pid> <major>:<minor>:<inode> 0 EOF", the device in hex; a line of a
// process waiting for one reads "1: -> FLOCK ...". The pid is 0 where the
// holder is not seen from here (another pid namespace).
std::string LockHolder(const File& file) {
  struct stat st {};
  const Place& place = file.place();
  if (!place.folder.valid() || ::fstat(place.folder.get(), &st) != 0) return {};
  const auto read = [](const char* path) {
    std::string bytes;
    const Fd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd.valid() || !ReadFromStart(fd.get(), bytes)) bytes.clear();
    return bytes;
  };
  const std::string locks = read("/proc/locks");
  long pid = 0;
  for (std::size_t start = 0; start < locks.size() && pid == 0;) {
    std::size_t end = locks.find('\n', start);
    if (end == std::string::npos) end = locks.size();
    const std::string line = locks.substr(start, end - start);
    start = end + 1;
    long line_pid = 0;
    unsigned major_number = 0;
    unsigned minor_number = 0;
    unsigned long long inode = 0;
    if (std::sscanf(line.c_str(), "%*d: FLOCK %*s %*s %ld %x:%x:%llu", &line_pid, &major_number,
                    &minor_number, &inode) == 4 &&
        major_number == major(st.st_dev) && minor_number == minor(st.st_dev) &&
        inode == st.st_ino) {
      pid = line_pid;
    }
  }
  if (pid <= 0) return {};
  std::string name = read(("/proc/" + std::to_string(pid) + "/comm").c_str());
  if (!name.empty() && name.back() == '\n') name.pop_back();
  // A program names itself: what a message may not carry shows as "?".
  for (char& c : name) {
    if (c < 0x20 || c > 0x7e) c = '?';
  }
  return (name.empty() ? "" : name + ", ") + "pid " + std::to_string(pid);
}

}  // namespace detail

void RemoveLeftovers(const File& file) {
  const Place& place = file.place();
  // Nothing is touched where a refused link leads.
  if (!place.refusal.empty() || !place.folder.valid()) return;
  const std::string prefix = detail::TempPrefix(place.name);
  Fd listing = OpenToRead(place.folder);
  if (!listing.valid()) return;
  const int fd = listing.get();
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) return;
  listing.Release();  // the listing's now
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    // CreateTemp's six characters after the prefix
    if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) {
      ::unlinkat(fd, name.c_str(), 0);
    }
  }
  ::closedir(folder);
}

}  // namespace storeconfig::platform
