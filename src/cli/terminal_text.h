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

// A message or a path (UTF-8) as one line that a terminal, a log or a
// script's reader shows without acting on it, into a pipe as on a
// terminal: each control character as EscapeControls writes it (a folder
// named with ESC or a line break shows "\033", "\012"); a backslash as it
// is, since it parts the names of every Windows path.
std::string MessageLine(std::string_view utf8);

// The line the tool writes to standard error of what it did not do, without
// its line end: "storeconfig-cli: " and MessageLine of `message`.
std::string Complaint(std::string_view message);

// A stored value as show and get print it: ToTerminal, with EscapeControls
// where standard output is a terminal (a console on Windows); into a file or
// a pipe, as it is.
std::string PrintedValue(std::string_view code_page_bytes);

// As many "#" as the value has characters.
std::string Masked(std::string_view code_page_bytes);

// A message of the settings store, or a path: a folder name in it is in the
// system's encoding, file contents are code page 936. Its control
// characters stay as they are, for the JSON documents; a line escapes them
// with MessageLine.
std::string MessageToTerminal(std::string_view message);

// The bytes under which the terminal text `utf8` is saved for `setting`.
// Throws settings::ValueRefused when config.ini cannot hold it or it holds
// a control character other than the tab (the command line's rules), and
// UsageError when it is no text in the terminal's encoding.
std::string FromTerminal(std::string_view utf8, const settings::SettingInfo& setting);

// What the command line says of a refused value: the refusal's words, the
// offending character as the terminal shows it.
std::string RefusalText(const settings::ValueRefused& refusal);

}  // namespace storeconfig::cli
