// Terminal text (UTF-8) to and from the code page 936 bytes of config.ini.
#pragma once

#include <string>
#include <string_view>

#include "settings/settings_file.h"
#include "settings/value_rules.h"

namespace storeconfig::cli {

std::string ToTerminal(std::string_view code_page_bytes);

// `utf8` as a terminal shows it without acting on it: each C0 control
// character (U+0000 to U+001F) and DEL as a backslash and its three octal
// digits ("\033" for ESC, "\011" for the tab), and a backslash as "\\"; every
// other character, as it is.
std::string EscapeControls(std::string_view utf8);

// A stored value as show and get print it: ToTerminal, with EscapeControls
// where standard output is a terminal (a console on Windows); into a file or
// a pipe, as it is.
std::string PrintedValue(std::string_view code_page_bytes);

// As many "#" as the value has characters.
std::string Masked(std::string_view code_page_bytes);

// A message of the settings store, or a path: a folder name in it is in the
// system's encoding, file contents are code page 936.
std::string MessageToTerminal(std::string_view message);

// Whether set refuses `c` in a value as a control character: every C0
// control character and DEL but the tab, which is a character of the text.
// The line ends among them are the one-line rule's (settings::BreaksLine),
// which is told first.
bool RefusedControl(char16_t c);

// The bytes under which the terminal text `utf8` is saved for `setting`.
// Throws settings::ValueRefused when config.ini cannot hold it, and
// UsageError when it is no UTF-8 text or holds a control character other
// than the tab.
std::string FromTerminal(std::string_view utf8, const settings::SettingInfo& setting);

// What the command line says of a refused value.
std::string RefusalText(const settings::ValueRefused& refusal);

}  // namespace storeconfig::cli
