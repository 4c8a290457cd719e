#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "cli/commands/command.h"
#include "cli/commands/loaded_settings.h"
#include "cli/report.h"
#include "cli/terminal_text.h"
#include "ini/ini_file.h"
#include "platform/errors.h"
#include "platform/file_io.h"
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
  const Loaded loaded = Load(file);
  if (json) {
    const platform::Path& path = file.path();
    // The file as it stands, to tell a key it lacks from one that is damaged.
    std::optional<ini::IniSnapshot> ini;
    try {
      ini.emplace(file);
    } catch (const std::exception&) {
    }
    std::vector<SettingReport> reports;
    for (std::string_view key : settings::kLoadOrder) {
      const settings::SettingInfo& setting = KnownSetting(key);
      SettingReport report;
      report.key = std::string(key);
      const auto stored = ini ? ini->FindWhole(setting.section, key) : std::nullopt;
      const auto it = loaded.values.find(key);
      if (it != loaded.values.end()) {
        report.state = stored ? SettingReport::State::kLoads : SettingReport::State::kMissing;
        report.value = setting.secret && !reveal ? Masked(it->second) : ToTerminal(it->second);
      } else if (ini && !stored) {
        report.state = SettingReport::State::kMissing;
      } else {
        report.state = SettingReport::State::kDamaged;
        report.reason = FailureText(loaded.failure);
        if (stored) {
          try {
            settings::ClearText(setting, *stored);
          } catch (const std::exception& e) {
            report.reason = MessageToTerminal(storeconfig::FailureMessage(e));
          }
        }
      }
      reports.push_back(std::move(report));
    }
    WriteShowJson(MessageToTerminal(platform::PathText(path)), reports,
                  loaded.failure ? std::optional(FailureText(loaded.failure)) : std::nullopt, out);
    return loaded.failure ? 1 : 0;
  }
  for (std::string_view key : settings::kLoadOrder) {
    const auto it = loaded.values.find(key);
    if (it == loaded.values.end()) continue;
    const bool masked = KnownSetting(key).secret && !reveal;
    out << key << '=' << (masked ? Masked(it->second) : PrintedValue(it->second)) << '\n';
  }
  if (loaded.failure) {
    out.flush();
    err << "storeconfig-cli: " << FailureText(loaded.failure) << '\n';
    return 1;
  }
  return 0;
}

Command AddShowOptions(CLI::App* show, const AddCommonOptions& common) {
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

const CommandSpec kShowCommand{
    "show",
    "Print the six settings, KEY=value; the address and password masked. On a terminal, a "
    "control character shows as a backslash and three octal digits (\\033), a backslash as "
    "\\\\",
    &AddShowOptions};

}  // namespace storeconfig::cli
