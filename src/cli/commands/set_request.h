// What set is asked to do, for set itself and for apply, which sets as set
// does between its two checks: the options both take, the values read from
// the command line and standard input, and the write under the file's lock.
#pragma once

#include <CLI/CLI.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands/set_ownership.h"
#include "platform/file_io.h"
#include "platform/ownership.h"

namespace storeconfig::cli {

struct SetOptions {
  std::vector<std::string> assignments;  // KEY=VALUE, or a secret's key alone
  bool dry_run = false;
  OwnershipOptions ownership;  // none on Windows
  // --wait SECONDS as given, by default FileLock's wait.
  std::string wait = std::to_string(platform::kLockWait / std::chrono::seconds(1));
};
static_assert(platform::kLockWait % std::chrono::seconds(1) == std::chrono::seconds(0),
              "the default of --wait is a whole number of seconds");

// Adds the options and arguments set takes to `command`.
void AddSetOptions(CLI::App* command, SetOptions& options);

struct SetRequest {
  std::map<std::string, std::string, std::less<>> values;  // code page 936 bytes
  platform::Ownership ownership;                           // none asked on Windows
  // How long the lock that another program holds is waited for.
  std::chrono::milliseconds wait = platform::kLockWait;
};

// The values named, the secrets read from standard input, the owner, group
// and mode and the wait checked, all before anything is written. Throws
// UsageError and settings::ValueRefused.
SetRequest ReadSetRequest(const SetOptions& options);

// Told of each named key, then of the owner, the group and the mode where
// asked, whether it changed (with dry_run: would change).
using SetOutcome = std::function<void(std::string_view what, bool changed)>;

// Writes the request into `file` under its lock, waited for as the request
// says (with `dry_run`, nothing), telling `outcome` of each part as it is
// done. A failure is raised at the part where it occurs: the values are
// written all or none, before the owner, the group and the mode; a file
// that may not be given those (see CheckOwnership) is refused before
// anything, with `dry_run` too.
// A file that is no INI text is refused (settings::NoIniText) unless `force`.
void WriteSetRequest(const platform::File& file, const SetRequest& request, bool dry_run,
                     const SetOutcome& outcome, bool force = false);

// The line set prints of a part: "changed   KEY" or "unchanged KEY".
std::string OutcomeLine(std::string_view what, bool changed);

}  // namespace storeconfig::cli
