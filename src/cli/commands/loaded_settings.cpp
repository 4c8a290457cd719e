#include "cli/commands/loaded_settings.h"

#include <exception>

#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "platform/errors.h"
#include "platform/file_io.h"

namespace cli {

Loaded Load(const settings::file_io::File& file) {
  Loaded loaded;
  try {
    settings::LoadSettings(file, [&](std::string_view key, const std::string& text) {
      loaded.values.emplace(std::string(key), text);
    });
  } catch (const std::exception& e) {
    loaded.failure = settings::FailureMessage(e);
    // A link counts as a file, even one the load refuses to follow.
    if (!settings::file_io::Exists(file)) {
      loaded.failure = "there is no " + settings::file_io::PathText(file.path());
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
