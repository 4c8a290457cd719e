#include "cli/commands/set_ownership.h"

namespace storeconfig::cli {

void AddOwnershipOptions(CLI::App& /*set*/, OwnershipOptions& /*options*/) {}

platform::Ownership WantedOwnership(const OwnershipOptions& /*options*/) { return {}; }

void CheckOwnership(const platform::File& /*file*/, const platform::Ownership& /*wanted*/) {}

void GiveOwnership(const platform::File& /*file*/, const platform::SaveOwnership& /*ownership*/,
                   bool /*dry_run*/,
                   const std::function<void(std::string_view, bool)>& /*outcome*/) {}

}  // namespace storeconfig::cli
