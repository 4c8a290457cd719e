#include "cli/commands/loaded_settings.h"

#include <exception>

#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "platform/errors.h"
#include "platform/file_io.h"
#include "settings/location.h"

namespace cli {

Loaded Load() {
  Loaded loaded;
  std::optional<settings::file_io::Path> path;
  try {
    path = settings::ConfigFilePath();
    settings::LoadSettings(*path, [&](std::string_view key, const std::string& text) {
      loaded.values.emplace(std::string(key), text);
    });
  } catch (const std::exception& e) {
    loaded.failure = settings::FailureMessage(e);
    // A link counts as a file, even one the load refuses to follow.
    if (path && !settings::file_io::Exists(*path)) {
      loaded.failure = "there is no " + settings::file_io::PathText(*path);
    }
  }
  return loaded;
}

const settings::SettingInfo& KnownSetting(std::string_view key) {
  if (const settings::SettingInfo* setting = settings::FindSetting(key)) return *setting;
  std::string keys;
  for (std::string_view known : settings::kLoadOrder) keys.append(" ").append(known);
  throw UsageError("unknown key \"" + std::string(key) + "\"; the keys are" + keys);
}

std::string FailureText(const std::optional<std::string>& failure) {
  return MessageToTerminal(failure.value_or("not loaded"));
}

}  // namespace cli
