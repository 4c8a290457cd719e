// Moves the six settings between config.ini and the window's fields.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace settings {

// Receives the text of each key as it is loaded.
using Receiver = std::function<void(std::string_view key, const std::string& text)>;
// Gives the text to be saved for a key.
using Provider = std::function<std::string(std::string_view key)>;

// The order in which LoadSettings hands over the six settings.
inline constexpr std::array<std::string_view, 6> kLoadOrder = {
    "UNITNAME", "STORENAME", "SERVERIPL", "DATABASEL", "USERIDSAL", "USERPASSL"};
// The order in which SaveSettings asks for and writes them.
inline constexpr std::array<std::string_view, 6> kSaveOrder = {
    "SERVERIPL", "DATABASEL", "USERIDSAL", "USERPASSL", "UNITNAME", "STORENAME"};

// Reads the six settings of config.ini in the current directory and hands
// each to `receiver` in kLoadOrder, the address and the password
// unscrambled. A scrambled value that does not unscramble is not handed
// over; the others still are, and the first such failure is raised after
// the last key.
void LoadSettings(const Receiver& receiver);

// Asks `provider` for each key in kSaveOrder just before writing it, and
// writes its trimmed text, the address and the password scrambled behind
// the value marker. A failed write is raised at once; the keys written
// before it keep their new values.
void SaveSettings(const Provider& provider);

}  // namespace settings
