/*
 * Prints a single setting for a script or a person. AddGetOptions binds the key and returns the
 * closure that calls Get, which refuses an unknown key, then a file that is not there, and then a
 * value that could not be read, before it prints anything to standard output.
 */
#include <iostream>
#include <memory>
#include <ostream>
#include <string>

#include "cli/commands/command.h"
#include "cli/commands/loaded_settings.h"
#include "cli/terminal_text.h"
#include "platform/file_io.h"
#include "settings/inspection.h"
#include "settings/location.h"

namespace storeconfig::cli {
namespace {

// One value, in the clear.
int Get(const platform::File& file, const std::string& key, std::ostream& out, std::ostream& err) {
  // Called for its throw alone: an unknown key ends as a UsageError before the file is touched.
  KnownSetting(key);
  const platform::Path& path = file.path();
  if (!platform::Exists(file)) {
    // An empty value and no file at all are not the same to a script.
    err << Complaint("there is no " + MessageToTerminal(platform::PathText(path))) << '\n';
    return 1;
  }
  const settings::Inspection inspection = settings::Inspect(file);
  const settings::KeyInspection& inspected = inspection.Key(key);
  // Only this key's value is tested, so a failure noted for another key does not stop the output.
  if (!inspected.value) {
    // The key's own reason comes first, then the failure of the whole load; with neither,
    // FailureText says "not loaded".
    err << Complaint(key + " could not be read: " +
                     FailureText(inspected.reason.empty() ? inspection.load_failure
                                                          : std::optional(inspected.reason)))
        << '\n';
    return 1;
  }
  out << PrintedValue(*inspected.value) << '\n';
  return 0;
}

Command AddGetOptions(CLI::App* get, const AddCommonOptions& common) {
  auto key = std::make_shared<std::string>();
  // The keys as the setting table lists them, in load order.
  std::string key_names;
  // Three keys A, B and C would give "A, B or C": nothing before the first, " or " before the
  // last.
  for (std::size_t i = 0; i < settings::kLoadOrder.size(); ++i) {
    key_names.append(i == 0                                 ? ""
                     : i + 1 == settings::kLoadOrder.size() ? " or "
                                                            : ", ")
        .append(settings::kLoadOrder[i]);
  }
  get->add_option("KEY", *key, key_names)->required();
  common(get);
  return {get, [key](const platform::Folder& folder) {
            return Get(settings::ConfigFile(folder), *key, std::cout, std::cerr);
          }};
}

}  // namespace

const CommandEntry kGetCommand{
    "get",
    "Print one setting's value, in the clear. On a terminal, a control character shows as a "
    "backslash and three octal digits (\\033), a backslash as \\\\",
    &AddGetOptions};

}  // namespace storeconfig::cli
