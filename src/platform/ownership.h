// Who owns a file and its permission bits, set as store IT gives them
// (Linux; on Windows a file's access list stays as the folder gives it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_io.h"

namespace storeconfig::platform {

struct Ownership {
  std::optional<std::uint32_t> owner;  // a user id
  std::optional<std::uint32_t> group;  // a group id
  std::optional<std::uint32_t> mode;   // permission bits, 07777 at most
  // Whether any of the three is asked.
  bool any() const { return owner || group || mode; }
};

// The id of the user or the group `name` names (its name, or its number),
// or nothing where the system's user or group database has no entry of
// that name or number.
std::optional<std::uint32_t> UserId(const std::string& name);
std::optional<std::uint32_t> GroupId(const std::string& name);

// Which of the three a call changed.
struct OwnershipChanged {
  bool owner = false;
  bool group = false;
  bool mode = false;
};

// Gives the file the owner, group and mode that `wanted` names, on the file
// itself as it was looked up: never through a link put in its place, and
// never a file that has a second name elsewhere (which a store's user could
// have made of another user's file). With `dry_run`, changes nothing and
// tells what it would change (all of it, where the file is not there yet).
// Throws FileError ("Unable to write to <path>: <reason>").
OwnershipChanged ApplyOwnership(const File& file, const Ownership& wanted, bool dry_run);

// The owner, group and mode a save gives the file it writes (ReplaceFile),
// and what the save did of them.
struct SaveOwnership {
  Ownership wanted;
  // Whether the save gave them; where it did not, they are the caller's
  // to give after it (ApplyOwnership).
  bool given = false;
  // Which of the three the save changed, against what the file it wrote
  // would have had without them.
  OwnershipChanged changed;
};

namespace detail {
// What ApplyOwnership does to the file, on the open file `fd`: `changed`
// says which of the three differ from what it has, and unless `dry_run`
// they are given. false, with errno, where the system refuses.
bool GiveOpenFile(int fd, const Ownership& wanted, bool dry_run, OwnershipChanged& changed);
}  // namespace detail

}  // namespace storeconfig::platform
