// Terminal text (UTF-8) to and from the code page 936 bytes of config.ini.
#pragma once

#include <string>
#include <string_view>

#include "settings/settings_file.h"
#include "settings/value_rules.h"

namespace cli {

std::string ToTerminal(std::string_view code_page_bytes);

// As many "#" as the value has characters.
std::string Masked(std::string_view code_page_bytes);

// A message of the settings store, or a path: a folder name in it is in the
// system's encoding, file contents are code page 936.
std::string MessageToTerminal(std::string_view message);

// The bytes under which the terminal text `utf8` is saved for `setting`.
// Throws settings::ValueRefused when config.ini cannot hold it, and
// UsageError when it is no UTF-8 text or holds a control character other
// than the tab.
std::string FromTerminal(std::string_view utf8, const settings::SettingInfo& setting);

// What the command line says of a refused value.
std::string RefusalText(const settings::ValueRefused& refusal);

}  // namespace cli
