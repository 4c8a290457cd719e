// The journal beside a file and the file, on Linux: each opened by its
// name in the folder the lookup held, never through a link.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/journal_site.h"
#include "platform/place_posix.h"
#include "platform/save_journal.h"

namespace storeconfig::platform::detail {
namespace {

// Link and regular describe the entry the stat was taken of, so a link shows up here only when the
// caller did not follow it. The mode keeps just the nine permission bits, which is what the
// journal's and the file's modes are compared by.
NodeFacts FactsOf(const struct stat& st) {
  NodeFacts facts;
  facts.link = S_ISLNK(st.st_mode);
  facts.regular = S_ISREG(st.st_mode);
  facts.links = st.st_nlink;
  facts.size = static_cast<std::uint64_t>(st.st_size);
  facts.owner = st.st_uid;
  facts.group = st.st_gid;
  facts.mode = st.st_mode & 0777;
  // Nanoseconds in one number, so that 5 s and 20 ns become 5000000020 and two files changed
  // within the same second can still be put in order.
  facts.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return facts;
}

// At most `limit` more bytes of `fd`, appended; the reason where a read
// fails.
bool ReadSome(int fd, std::size_t limit, std::string& bytes, std::string& reason) {
  if (detail::ReadSome(fd, limit, bytes)) return true;
  reason = Reason(errno);
  return false;
}

// Holds the journal and its file by descriptors that stay open between calls. OpenJournal must
// come before ReadJournal and EmptyJournal, and OpenFile before ReadWholeFile and OverwriteFile,
// since those use or compare with what was opened.
class PosixJournalSite : public JournalSite {
 public:
  // The path is built from name_, so name_ must stay declared before path_. The place is kept by
  // reference and has to outlive this object.
  PosixJournalSite(const Place& place, const Path& file_path)
      : place_(place), name_(journal::Name(place.name)), path_(file_path.parent_path() / name_) {}

  const Path& JournalPath() const override { return path_; }

  // A link that leads nowhere still counts as named, because the entry itself is looked at. A
  // failed lookup counts as no journal.
  bool JournalNamed() const override {
    struct stat st {};
    return ::fstatat(place_.folder.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  }

  std::optional<NodeFacts> OpenJournal(std::string& reason) override {
    // Without blocking: a FIFO of that name must not hang the start.
    journal_ = Fd(::openat(place_.folder.get(), name_.c_str(),
                           O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!journal_.valid()) {
      const int error = errno;
      // A link is not opened; what it is, is told by its own entry.
      if (error == ELOOP &&
          ::fstatat(place_.folder.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // The facts come back with journal_ still invalid: they say link, and the caller must
        // refuse on that before it reads.
        return FactsOf(st);
      }
      // A missing journal leaves the reason empty, which is how the caller tells it from one that
      // could not be opened.
      if (error != ENOENT) reason = Reason(error);
      return std::nullopt;
    }
    if (::fstat(journal_.get(), &st) != 0) {
      reason = Reason(errno);
      return std::nullopt;
    }
    // Remembered so that EmptyJournal can tell this journal from another put under its name later.
    journal_id_ = {st.st_dev, st.st_ino};
    return FactsOf(st);
  }

  // Reads on from where the last call stopped, so the caller can fetch the first line and then the
  // rest.
  bool ReadJournal(std::size_t limit, std::string& bytes, std::string& reason) override {
    return ReadSome(journal_.get(), limit, bytes, reason);
  }

  // Goes by name, and a journal already gone counts as removed.
  bool RemoveJournal(std::string& reason) override {
    if (::unlinkat(place_.folder.get(), name_.c_str(), 0) == 0 || errno == ENOENT) return true;
    reason = Reason(errno);
    return false;
  }

  // Opens the journal a second time, as journal_ is for reading only. The sync makes the cut
  // durable before success is reported, so a journal that could not be removed is not applied
  // again after a power cut.
  bool EmptyJournal(std::string& reason) override {
    const Fd writer(::openat(place_.folder.get(), name_.c_str(),
                             O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    // Only the very journal that was read.
    if (!writer.valid() || ::fstat(writer.get(), &st) != 0 ||
        std::pair(st.st_dev, st.st_ino) != journal_id_ || ::ftruncate(writer.get(), 0) != 0 ||
        ::fsync(writer.get()) != 0) {
      reason = Reason(errno);
      return false;
    }
    return true;
  }

  std::optional<NodeFacts> OpenFile(std::string& identity, std::string& reason) override {
    file_ = Fd(::openat(place_.folder.get(), place_.name.c_str(),
                        O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    // As with the journal, a missing file gives no reason; the caller then treats the rewrite as
    // having nothing to finish.
    if (!file_.valid() || ::fstat(file_.get(), &st) != 0) {
      if (errno != ENOENT) reason = Reason(errno);
      return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
      reason = std::string(kNotARegularFile);
      return std::nullopt;
    }
    identity = Identity(file_.get());
    return FactsOf(st);
  }

  bool ReadWholeFile(std::size_t limit, std::string& bytes, std::string& reason) override {
    // Reading starts wherever the descriptor stands, so it is put back to the start to get the
    // whole file even on a second call.
    if (::lseek(file_.get(), 0, SEEK_SET) != 0) {
      reason = Reason(errno);
      return false;
    }
    return ReadSome(file_.get(), limit, bytes, reason);
  }

  bool OverwriteFile(std::string_view contents, std::string& reason) override {
    const Fd writer(::openat(place_.folder.get(), place_.name.c_str(),
                             O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!writer.valid()) {
      reason = Reason(errno);
      return false;
    }
    // Compared with the descriptor that was read, not with the name: file_ is still open, so its
    // inode cannot be given to a new file meanwhile.
    if (Identity(writer.get()) != Identity(file_.get())) {
      reason = "it was replaced meanwhile";
      return false;
    }
    if (Overwrite(writer.get(), contents)) return true;
    reason = Reason(errno);
    return false;
  }

  // Answers from the owner and the permission bits: with mode 0664 a user who is not the owner
  // needs the file's group, with 0644 the answer is no. A user who cannot be looked up may not
  // write.
  bool MayWrite(std::uint32_t user, const NodeFacts& file) const override {
    if (file.owner && user == *file.owner) return true;
    if ((file.mode & S_IWOTH) != 0) return true;
    if ((file.mode & S_IWGRP) == 0) return false;
    // The user's groups, as the system gives them at a login.
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
      return false;
    }
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // A list too small for the groups makes the call fail and put the number needed in count, so
    // the second call has room.
    if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
      groups.resize(static_cast<std::size_t>(count));
      if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) return false;
    }
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), file.group) != groups.end();
  }

  // The number is given even where the user database has no entry for it, so a message can still
  // name the owner.
  std::string UserName(std::uint32_t user) const override {
    std::string name = "user " + std::to_string(user);
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
      name.append(" (").append(entry.pw_name).append(")");
    }
    return name;
  }

 private:
  const Place& place_;
  std::string name_;
  Path path_;
  Fd journal_;
  std::pair<dev_t, ino_t> journal_id_{};
  Fd file_;
};

}  // namespace

// Null tells the caller that there is no folder to look in, and it then reports no journal.
std::unique_ptr<JournalSite> OpenJournalSite(const File& file) {
  const Place& place = file.place();
  // Nothing is touched where a refused link leads.
  if (!place.refusal.empty() || !place.folder.valid()) return nullptr;
  return std::make_unique<PosixJournalSite>(place, file.path());
}

}  // namespace storeconfig::platform::detail
