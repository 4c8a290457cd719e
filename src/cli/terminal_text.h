// Terminal text (UTF-8) to and from the code page 936 bytes of config.ini.
#pragma once

#include <string>
#include <string_view>

namespace cli {

std::string ToTerminal(std::string_view code_page_bytes);

// A message of the settings store, or a path: a folder name in it is in the
// system's encoding, file contents are code page 936.
std::string MessageToTerminal(std::string_view message);

// Throws UsageError when `utf8` holds a character code page 936 cannot hold;
// the message names `key`, and the character unless the value is secret.
std::string FromTerminal(std::string_view utf8, std::string_view key, bool secret);

}  // namespace cli
