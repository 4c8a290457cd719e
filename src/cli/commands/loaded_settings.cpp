/*
 * Helpers for commands that read settings: Load turns a load's exceptions into a stored message,
 * KnownSetting refuses unknown keys, and FailureText makes a message fit for the terminal.
 */
#include "cli/commands/loaded_settings.h"

#include <exception>

#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "platform/errors.h"
#include "platform/file_io.h"

namespace storeconfig::cli {

Loaded Load(const platform::File& file) {
  Loaded loaded;
  try {
    // Values handed over before a failure stay in `loaded.values`, so a failed load can still hold
    // some of them.
    settings::LoadSettings(file, [&](std::string_view key, const std::string& text) {
      loaded.values.emplace(std::string(key), text);
    });
  } catch (const std::exception& e) {
    loaded.failure = storeconfig::FailureMessage(e);
    // A link counts as a file, even one the load refuses to follow.
    if (!platform::Exists(file)) {
      loaded.failure = "there is no " + platform::PathText(file.path());
    }
  }
  return loaded;
}

// Returns the setting or throws; the message lists the accepted keys in load order.
const settings::SettingInfo& KnownSetting(std::string_view key) {
  if (const settings::SettingInfo* setting = settings::FindSetting(key)) return *setting;
  std::string keys;
  for (std::string_view known : settings::kLoadOrder) keys.append(" ").append(known);
  throw UsageError("unknown key \"" + std::string(key) + "\"; the keys are" + keys);
}

std::string FailureText(const std::optional<std::string>& failure) {
  return MessageToTerminal(failure.value_or("not loaded"));
}

}  // namespace storeconfig::cli
