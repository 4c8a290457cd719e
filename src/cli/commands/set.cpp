#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands/command.h"
#include "cli/commands/loaded_settings.h"
#include "cli/commands/set_ownership.h"
#include "cli/secret_input.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "platform/file_io.h"
#include "settings/location.h"
#include "settings/settings_file.h"

namespace storeconfig::cli {
namespace {

// Changes the named keys (KEY=VALUE; a secret key named alone takes its
// value from standard input): writes those whose value differs, the others
// keep their bytes, and prints "changed   KEY" or "unchanged KEY" for each.
struct SetOptions {
  std::vector<std::string> assignments;
  bool dry_run = false;
  OwnershipOptions ownership;
};

int Set(const platform::File& file, const SetOptions& options, std::ostream& out) {
  const std::vector<std::string>& assignments = options.assignments;
  const platform::Ownership wanted = WantedOwnership(options.ownership);
  std::map<std::string, std::string, std::less<>> changes;  // code page 936 bytes
  std::vector<std::string> from_input;
  for (const std::string& assignment : assignments) {
    const auto equals = assignment.find('=');
    const std::string key = assignment.substr(0, equals);
    const settings::SettingInfo& setting = KnownSetting(key);
    if (changes.count(key) != 0 ||
        std::find(from_input.begin(), from_input.end(), key) != from_input.end()) {
      throw UsageError(key + " is given twice");
    }
    if (setting.secret) {
      if (equals != std::string::npos) {
        throw UsageError(key +
                         " is never taken from the command line, where every user can "
                         "read it in the process list: name it alone (set " +
                         key + ") and give its value on standard input");
      }
      from_input.push_back(key);
      continue;
    }
    if (equals == std::string::npos) throw UsageError(key + ": missing value (" + key + "=VALUE)");
    changes[key] = FromTerminal(std::string_view(assignment).substr(equals + 1), setting);
  }
  for (const std::string& key : from_input) {
    changes[key] = FromTerminal(ReadSecret(key), KnownSetting(key));
  }
  // A list of values longer than the list of names means that the two
  // disagree, and a value would land in the wrong key.
  if (!from_input.empty() && MoreInput()) {
    std::string names;
    for (const std::string& key : from_input) names.append(" ").append(key);
    throw UsageError(
        "standard input holds more lines than the " + std::to_string(from_input.size()) + " value" +
        (from_input.size() == 1 ? "" : "s") + " named (" + names.substr(1) + "), one line each");
  }

  // Only the keys given, and of those only the ones that change; the owner
  // and the mode under the same lock, on the file the values went into.
  const platform::FileLock lock(file);
  const std::vector<std::string_view> written =
      settings::SetSettings(file, changes, options.dry_run);
  for (const settings::SettingInfo& setting : settings::kSettingTable) {
    if (changes.count(setting.key) == 0) continue;
    const bool changed = std::find(written.begin(), written.end(), setting.key) != written.end();
    out << (changed ? "changed   " : "unchanged ") << setting.key << '\n';
  }
  GiveOwnership(file, wanted, options.dry_run, out);
  return 0;
}

Command AddSetOptions(CLI::App* set, const AddCommonOptions& common) {
  auto options = std::make_shared<SetOptions>();
  set->add_option("KEY=VALUE", options->assignments,
                  "A setting and its new value, or SERVERIPL/USERPASSL")
      ->required();
  set->add_flag("--dry-run", options->dry_run, "Print what would change, and write nothing");
  AddOwnershipOptions(*set, options->ownership);
  common(set);
  return {set, [options](const platform::Folder& folder) {
            return Set(settings::ConfigFile(folder), *options, std::cout);
          }};
}

}  // namespace

const CommandSpec kSetCommand{
    "set",
    "Change the named settings; prints \"changed   KEY\" or \"unchanged KEY\" for each. "
    "SERVERIPL and USERPASSL are named alone and read from standard input, one line each "
    "(from a prompt without echo on a terminal)",
    &AddSetOptions};

}  // namespace storeconfig::cli
