#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands/command.h"
#include "cli/commands/loaded_settings.h"
#include "cli/secret_input.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "settings/location.h"
#include "settings/settings_file.h"

namespace cli {
namespace {

// Changes the named keys (KEY=VALUE; a secret key named alone takes its
// value from standard input): writes those whose value differs, the others
// keep their bytes, and prints "changed   KEY" or "unchanged KEY" for each.
int Set(const std::vector<std::string>& assignments, std::ostream& out) {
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

  // Only the keys given, and of those only the ones that change.
  const std::vector<std::string_view> written =
      settings::SetSettings(settings::ConfigFilePath(), changes);
  for (const settings::SettingInfo& setting : settings::kSettingTable) {
    if (changes.count(setting.key) == 0) continue;
    const bool changed = std::find(written.begin(), written.end(), setting.key) != written.end();
    out << (changed ? "changed   " : "unchanged ") << setting.key << '\n';
  }
  return 0;
}

}  // namespace

Command AddSetCommand(CLI::App& app, const AddCommonOptions& common) {
  auto assignments = std::make_shared<std::vector<std::string>>();
  CLI::App* set = app.add_subcommand(
      "set",
      "Change the named settings; prints \"changed   KEY\" or \"unchanged KEY\" for each. "
      "SERVERIPL and USERPASSL are named alone and read from standard input, one line each "
      "(from a prompt without echo on a terminal)");
  set->add_option("KEY=VALUE", *assignments, "A setting and its new value, or SERVERIPL/USERPASSL")
      ->required();
  common(set);
  return {set, [assignments] { return Set(*assignments, std::cout); }};
}

}  // namespace cli
