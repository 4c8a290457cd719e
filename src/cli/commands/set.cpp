#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands/command.h"
#include "cli/commands/loaded_settings.h"
#include "cli/commands/set_ownership.h"
#include "cli/commands/set_request.h"
#include "cli/secret_input.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "ini/ini_file.h"
#include "ini/ini_text.h"
#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/ownership.h"
#include "settings/location.h"
#include "settings/settings_file.h"

namespace storeconfig::cli {
namespace {

struct SetCommandOptions {
  SetOptions set;
  bool force = false;
};

int Set(const platform::File& file, const SetCommandOptions& options, std::ostream& out) {
  const SetRequest request = ReadSetRequest(options.set);
  try {
    WriteSetRequest(
        file, request, options.set.dry_run,
        [&out](std::string_view what, bool changed) { out << OutcomeLine(what, changed) << '\n'; },
        options.force);
  } catch (const settings::NoIniText& e) {
    throw Failure(std::string(e.what()) + "; --force adds the settings to it all the same");
  }
  // The set went on beside a journal it did not apply, or could not
  // finish: said, for store IT to look at.
  if (const platform::Recovery left = platform::LookForInterruptedSave(file);
      platform::RecoveryFails(left)) {
    std::cerr << Complaint(MessageToTerminal(platform::RecoveryText(left))) << '\n';
  }
  return 0;
}

// --wait's SECONDS: a number of 0 or more, as 5 or 0.5, to the millisecond
// (a part of one counts as one); nothing where it is none.
std::optional<std::chrono::milliseconds> WaitOf(const std::string& seconds) {
  double value = -1;
  const char* end = seconds.data() + seconds.size();
  const auto [stop, error] = std::from_chars(seconds.data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value) || value < 0) {
    return std::nullopt;
  }
  // Longer than any run lasts, and short of the clock's end.
  constexpr double kLongest = 1e15;
  return std::chrono::milliseconds(
      static_cast<std::chrono::milliseconds::rep>(std::ceil(std::min(value * 1000, kLongest))));
}

}  // namespace

// Changes the named keys (KEY=VALUE; a secret key named alone takes its
// value from standard input): writes those whose value differs, the others
// keep their bytes.
void AddSetOptions(CLI::App* command, SetOptions& options) {
  command
      ->add_option("KEY=VALUE", options.assignments,
                   "A setting and its new value, or SERVERIPL/USERPASSL")
      ->required();
  command->add_flag("--dry-run", options.dry_run, "Print what would change, and write nothing");
  command
      ->add_option("--wait", options.wait,
                   "Wait at most SECONDS (default " + options.wait +
                       "; 0: not at all) while another program holds the store folder's lock, "
                       "then fail, exit 1")
      ->type_name("SECONDS");
  AddOwnershipOptions(*command, options.ownership);
}

SetRequest ReadSetRequest(const SetOptions& options) {
  SetRequest request;
  request.ownership = WantedOwnership(options.ownership);
  const auto wait = WaitOf(options.wait);
  if (!wait) {
    throw UsageError("--wait: " + options.wait +
                     " is no number of seconds; give 0 or more, as 5 or 0.5");
  }
  request.wait = *wait;
  auto& changes = request.values;
  std::vector<std::string> from_input;
  for (const std::string& assignment : options.assignments) {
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
  return request;
}

void WriteSetRequest(const platform::File& file, const SetRequest& request, bool dry_run,
                     const SetOutcome& outcome, bool force) {
  // Only the keys given, and of those only the ones that change; the owner
  // and the mode under the same lock, on the file the values went into, and
  // a file that may not be given them refused before any value is written.
  // The new file takes them before it replaces the old one, so that a
  // refusal leaves the old file whole.
  const platform::FileLock lock(file, request.wait);
  CheckOwnership(file, request.ownership);
  platform::SaveOwnership ownership;
  ownership.wanted = request.ownership;
  const std::vector<std::string_view> written =
      settings::SetSettings(file, request.values, dry_run, force,
                            request.ownership.any() && !dry_run ? &ownership : nullptr);
  for (const settings::SettingInfo& setting : settings::kSettingTable) {
    if (request.values.count(setting.key) == 0) continue;
    outcome(setting.key, std::find(written.begin(), written.end(), setting.key) != written.end());
  }
  GiveOwnership(file, ownership, dry_run, outcome);
}

std::string OutcomeLine(std::string_view what, bool changed) {
  return (changed ? "changed   " : "unchanged ") + std::string(what);
}

namespace {

Command AddSetCommandOptions(CLI::App* set, const AddCommonOptions& common) {
  auto options = std::make_shared<SetCommandOptions>();
  AddSetOptions(set, options->set);
  set->add_flag("--force", options->force,
                "Add the settings to a config.ini that is no INI text all the same");
  common(set);
  return {set, [options](const platform::Folder& folder) {
            return Set(settings::ConfigFile(folder), *options, std::cout);
          }};
}

}  // namespace

const CommandEntry kSetCommand{
    "set",
    "Change the named settings; prints \"changed   KEY\" or \"unchanged KEY\" for each. "
    "SERVERIPL and USERPASSL are named alone and read from standard input, one line each "
    "(from a prompt without echo on a terminal). A config.ini that is no INI text (NUL "
    "bytes, or not one line that is a section or a key) is refused, exit 1, unless --force",
    &AddSetCommandOptions};

}  // namespace storeconfig::cli
