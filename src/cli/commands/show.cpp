/*
 * Prints what settings::Inspect finds in config.ini, either as KEY=value lines or as one JSON
 * document. One inspection feeds both forms, and both mask secrets the same way and return 1 when
 * the file did not load. The command's options live in a shared object that the parser fills and
 * the run callback reads afterwards.
 */
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands/command.h"
#include "cli/commands/loaded_settings.h"
#include "cli/report.h"
#include "cli/terminal_text.h"
#include "platform/file_io.h"
#include "settings/inspection.h"
#include "settings/location.h"
#include "settings/settings_file.h"

namespace storeconfig::cli {
namespace {

struct ShowOptions {
  bool reveal = false;
  bool json = false;
};

// The six settings, KEY=value in load order, the scrambled ones masked
// unless `reveal`; with `json`, one document with each key's state.
int Show(const platform::File& file, bool reveal, bool json, std::ostream& out, std::ostream& err) {
  const settings::Inspection inspection = settings::Inspect(file);
  // Reads `value` unchecked, so it may be called only for a key that has one. Masking is decided
  // before the output form: --json alone does not uncover a secret.
  const auto shown = [&](const settings::KeyInspection& inspected) {
    return inspected.setting->secret && !reveal
               ? Masked(*inspected.value)
               : (json ? ToTerminal(*inspected.value) : PrintedValue(*inspected.value));
  };
  if (json) {
    std::vector<SettingReport> reports;
    for (const settings::KeyInspection& inspected : inspection.keys) {
      SettingReport report;
      report.key = std::string(inspected.setting->key);
      switch (inspected.state) {
        case settings::KeyInspection::State::kLoads:
          report.state = SettingReport::State::kLoads;
          break;
        case settings::KeyInspection::State::kMissing:
          report.state = SettingReport::State::kMissing;
          break;
        case settings::KeyInspection::State::kDamaged:
          report.state = SettingReport::State::kDamaged;
          report.reason = MessageToTerminal(inspected.reason);
          break;
      }
      // A key without a value leaves report.value as it was constructed; its state says why.
      if (inspected.value) report.value = shown(inspected);
      reports.push_back(std::move(report));
    }
    // The load failure travels inside the document, so nothing goes to `err` here; the exit status
    // still tells a script of it.
    WriteShowJson(MessageToTerminal(platform::PathText(file.path())), reports,
                  inspection.load_failure ? std::optional(FailureText(inspection.load_failure))
                                          : std::nullopt,
                  out);
    return inspection.load_failure ? 1 : 0;
  }
  for (const settings::KeyInspection& inspected : inspection.keys) {
    // A key without a value gets no line at all, rather than an empty one that would look like an
    // empty setting.
    if (inspected.value) out << inspected.setting->key << '=' << shown(inspected) << '\n';
  }
  if (inspection.load_failure) {
    // Flushed first so that the settings come before the complaint where both streams go to the
    // same terminal.
    out.flush();
    err << Complaint(FailureText(inspection.load_failure)) << '\n';
    return 1;
  }
  return 0;
}

Command AddShowOptions(CLI::App* show, const AddCommonOptions& common) {
  // The flags are bound by reference and filled only when the command line is parsed, after this
  // function has returned. The lambda's copy of the pointer keeps the object alive until then and
  // through the run.
  auto options = std::make_shared<ShowOptions>();
  show->add_flag("--reveal", options->reveal, "Show the address and the password in the clear");
  show->add_flag("--json", options->json,
                 "One JSON document: the file, and each key's state (loads, missing, damaged), "
                 "value or reason");
  common(show);
  return {show, [options](const platform::Folder& folder) {
            return Show(settings::ConfigFile(folder), options->reveal, options->json, std::cout,
                        std::cerr);
          }};
}

}  // namespace

const CommandEntry kShowCommand{
    "show",
    "Print the six settings, KEY=value; the address and password masked. On a terminal, a "
    "control character shows as a backslash and three octal digits (\\033), a backslash as "
    "\\\\",
    &AddShowOptions};

}  // namespace storeconfig::cli
