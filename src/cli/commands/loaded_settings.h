// What the commands that read config.ini share: the settings a load hands
// over, and a key known to the setting table.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_file.h"

namespace storeconfig::cli {

// What a load handed over, and why it stopped short where it did.
struct Loaded {
  std::map<std::string, std::string, std::less<>> values;  // code page 936 bytes
  std::optional<std::string> failure;
};

// Loads `file`; a failure is kept in the operator's words, "there is no
// <file>" where nothing is there.
Loaded Load(const platform::File& file);

// The setting `key` names; throws UsageError naming the keys otherwise.
const settings::SettingInfo& KnownSetting(std::string_view key);

// The reason a value did not load, for the terminal.
std::string FailureText(const std::optional<std::string>& failure);

}  // namespace storeconfig::cli
