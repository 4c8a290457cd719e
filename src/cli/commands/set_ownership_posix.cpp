/*
 * Turns the text of --owner, --group and --mode into a platform::Ownership and brings it to
 * config.ini. An option left empty leaves its member unset, and the later steps pass over it.
 * WriteSetRequest calls CheckOwnership before the values are written and GiveOwnership after them,
 * both under the file's lock.
 */
#include <string_view>

#include "cli/commands/set_ownership.h"
#include "cli/usage_error.h"

namespace storeconfig::cli {

void AddOwnershipOptions(CLI::App& set, OwnershipOptions& options) {
  set.add_option("--owner", options.owner,
                 "Give config.ini this owner (a user's name or number) after the change")
      ->type_name("USER");
  set.add_option("--group", options.group,
                 "Give config.ini this group (a name or number) after the change")
      ->type_name("GROUP");
  set.add_option("--mode", options.mode,
                 "Give config.ini these permission bits (octal, 0777 at most, as 0640) after the "
                 "change")
      ->type_name("MODE");
}

platform::Ownership WantedOwnership(const OwnershipOptions& options) {
  platform::Ownership wanted;
  if (!options.owner.empty()) {
    wanted.owner = platform::UserId(options.owner);
    if (!wanted.owner) throw UsageError("--owner: there is no user " + options.owner);
  }
  if (!options.group.empty()) {
    wanted.group = platform::GroupId(options.group);
    if (!wanted.group) throw UsageError("--group: there is no group " + options.group);
  }
  if (!options.mode.empty()) {
    const std::string& mode = options.mode;
    // Digits and length are checked first because std::stoul would take a sign or a leading blank
    // and throw on "rw". Five octal digits reach 077777 at most, so the conversion cannot
    // overflow.
    if (mode.size() > 5 || mode.find_first_not_of("01234567") != std::string::npos) {
      throw UsageError("--mode: " + mode + " is no mode; give it in octal, as 0640 or 0660");
    }
    // The permission bits alone: set-user-ID, set-group-ID and sticky mean
    // nothing on a file that is read, not run, and a set-ID bit on a file
    // that root hands over is a hazard.
    const auto bits = static_cast<std::uint32_t>(std::stoul(mode, nullptr, 8));
    // "0640" gives 416 and passes; "01777" gets through the check above but gives 1023, over 511,
    // and stops here.
    if (bits > 0777) {
      throw UsageError("--mode: " + mode +
                       " is no mode for config.ini; give its permission bits in octal, 0777 at "
                       "most, as 0640 or 0660");
    }
    wanted.mode = bits;
  }
  return wanted;
}

void CheckOwnership(const platform::File& file, const platform::Ownership& wanted) {
  // The dry run of the call GiveOwnership makes.
  if (wanted.any()) platform::ApplyOwnership(file, wanted, true);
}

void GiveOwnership(const platform::File& file, const platform::SaveOwnership& ownership,
                   bool dry_run,
                   const std::function<void(std::string_view what, bool changed)>& outcome) {
  const platform::Ownership& wanted = ownership.wanted;
  // Where the save has already given them, its own record tells what changed: a second
  // ApplyOwnership would meet a file that has them already.
  const platform::OwnershipChanged given =
      ownership.given ? ownership.changed : platform::ApplyOwnership(file, wanted, dry_run);
  if (wanted.owner) outcome("owner", given.owner);
  if (wanted.group) outcome("group", given.group);
  if (wanted.mode) outcome("mode", given.mode);
}

}  // namespace storeconfig::cli
