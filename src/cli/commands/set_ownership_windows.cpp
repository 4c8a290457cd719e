#include "cli/commands/set_ownership.h"

namespace cli {

void AddOwnershipOptions(CLI::App& /*set*/, OwnershipOptions& /*options*/) {}

settings::file_io::Ownership WantedOwnership(const OwnershipOptions& /*options*/) { return {}; }

void GiveOwnership(const settings::file_io::File& /*file*/,
                   const settings::file_io::Ownership& /*wanted*/, bool /*dry_run*/,
                   std::ostream& /*out*/) {}

}  // namespace cli
