// What the commands that read config.ini share: a key known to the setting
// table, and the words for a value that does not load.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_file.h"

namespace storeconfig::cli {

// The setting `key` names; throws UsageError naming the keys otherwise.
const settings::SettingInfo& KnownSetting(std::string_view key);

// The reason a value did not load, for the terminal.
std::string FailureText(const std::optional<std::string>& failure);

}  // namespace storeconfig::cli
