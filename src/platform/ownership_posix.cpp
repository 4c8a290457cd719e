#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/ownership.h"
#include "platform/place_posix.h"

namespace storeconfig::platform {
namespace {

std::optional<std::uint32_t> Number(const std::string& name) {
  if (name.empty() || name.size() > 9 ||
      !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(std::stoul(name));
}

// The system's buffer for one entry of its user or group database.
std::vector<char> EntryBuffer(int name) {
  const long size = ::sysconf(name);
  return std::vector<char>(size > 0 ? static_cast<std::size_t>(size) : 16384);
}

using detail::Reason;

}  // namespace

// A number names a user or a group only where the database has an entry
// of that id: a file given to an id no one has is given to whoever gets
// the id next. A name made of digits is looked up as a name after that.
std::optional<std::uint32_t> UserId(const std::string& name) {
  std::vector<char> buffer = EntryBuffer(_SC_GETPW_R_SIZE_MAX);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (const auto number = Number(name)) {
    while (::getpwuid_r(*number, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
      buffer.resize(buffer.size() * 2);
    }
    if (found != nullptr) return found->pw_uid;
  }
  while (::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr) return std::nullopt;
  return found->pw_uid;
}

std::optional<std::uint32_t> GroupId(const std::string& name) {
  std::vector<char> buffer = EntryBuffer(_SC_GETGR_R_SIZE_MAX);
  struct group entry {};
  struct group* found = nullptr;
  if (const auto number = Number(name)) {
    while (::getgrgid_r(*number, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
      buffer.resize(buffer.size() * 2);
    }
    if (found != nullptr) return found->gr_gid;
  }
  while (::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr) return std::nullopt;
  return found->gr_gid;
}

OwnershipChanged ApplyOwnership(const File& file, const Ownership& wanted, bool dry_run) {
  const Path& path = file.path();
  const detail::Place& place = file.place();
  if (!place.refusal.empty()) FailWrite(path, place.refusal);
  if (!place.folder.valid() && !dry_run) FailWrite(path, Reason(place.error));
  // Not blocking, and not through a link: the file itself.
  const detail::Fd fd(place.folder.valid()
                          ? ::openat(place.folder.get(), place.name.c_str(),
                                     O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)
                          : -1);
  if (!fd.valid()) {
    if (dry_run && (!place.folder.valid() || errno == ENOENT)) {
      return {wanted.owner.has_value(), wanted.group.has_value(), wanted.mode.has_value()};
    }
    FailWrite(path, Reason(errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) FailWrite(path, Reason(errno));
  if (!S_ISREG(st.st_mode)) FailWrite(path, std::string(kNotARegularFile));
  if (st.st_nlink > 1) {
    FailWrite(path, "it has " + std::to_string(st.st_nlink) +
                        " names (hard links), and a file with another name elsewhere is given "
                        "to no one");
  }
  OwnershipChanged changed;
  if (!detail::GiveOpenFile(fd.get(), wanted, dry_run, changed)) FailWrite(path, Reason(errno));
  if (!dry_run && ::fsync(fd.get()) != 0) FailWrite(path, Reason(errno));
  return changed;
}

bool detail::GiveOpenFile(int fd, const Ownership& wanted, bool dry_run,
                          OwnershipChanged& changed) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  changed.owner = wanted.owner && *wanted.owner != st.st_uid;
  changed.group = wanted.group && *wanted.group != st.st_gid;
  changed.mode = wanted.mode && *wanted.mode != (st.st_mode & 07777);
  if (dry_run) return true;
  if ((changed.owner || changed.group) &&
      ::fchown(fd, changed.owner ? *wanted.owner : static_cast<uid_t>(-1),
               changed.group ? *wanted.group : static_cast<gid_t>(-1)) != 0) {
    return false;
  }
  // A change of owner clears the set-ID bits: the mode is given after it,
  // and again where the owner's change took bits that were asked for.
  const bool mode_after_chown = wanted.mode && (changed.owner || changed.group);
  return !(changed.mode || mode_after_chown) || ::fchmod(fd, *wanted.mode) == 0;
}

}  // namespace storeconfig::platform
