#include "cli/commands/loaded_settings.h"

#include "cli/terminal_text.h"
#include "cli/usage_error.h"

namespace storeconfig::cli {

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
