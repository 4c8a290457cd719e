// The owner, group and mode that set gives config.ini after the change,
// where the system has them: on Windows a file's access list stays as the
// folder gives it, and set takes no such options.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "platform/ownership.h"

namespace storeconfig::cli {

struct OwnershipOptions {
  std::string owner;
  std::string group;
  std::string mode;
};

// Adds --owner, --group and --mode to `set`, into `options`.
void AddOwnershipOptions(CLI::App& set, OwnershipOptions& options);

// The owner, group and mode the options name, each checked before anything
// is written; throws UsageError.
platform::Ownership WantedOwnership(const OwnershipOptions& options);

// Refuses, before anything is written, a file that could not be given what
// `wanted` names (one behind a link, or with a second name elsewhere, which
// a store's user could have made of another user's file, for root to copy
// with an edit and give away); nothing where nothing is asked. Throws
// FileError.
void CheckOwnership(const platform::File& file, const platform::Ownership& wanted);

// Gives `file` what `ownership.wanted` names, unless the save gave it
// already (`ownership.given`; with `dry_run`, nothing), and tells `outcome`
// of the owner, the group and the mode, each where asked, whether it
// changed.
void GiveOwnership(const platform::File& file, const platform::SaveOwnership& ownership,
                   bool dry_run,
                   const std::function<void(std::string_view what, bool changed)>& outcome);

}  // namespace storeconfig::cli
