// Moves the six settings between config.ini and the window's fields.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"

namespace storeconfig::settings {

// Receives the text of each key as it is loaded.
using Receiver = std::function<void(std::string_view key, const std::string& text)>;

// How a load found a key's value in config.ini.
enum class Found {
  kNot,    // no such key, or no file: the text is empty
  kCut,    // longer than a read gives back: the text is its first ini::kMaxValueLength bytes
  kWhole,  // the text is all of it
};
// Receives the text of each key as it is loaded, and how it was found.
using FindingReceiver =
    std::function<void(std::string_view key, const std::string& text, Found found)>;

// Gives the text to be saved for a key, or nothing where the window holds
// no value of its own for it (the file keeps what it holds for that key).
using Provider = std::function<std::optional<std::string>(std::string_view key)>;

// One of the six settings: where it stands in config.ini and how.
struct SettingInfo {
  std::string_view section;
  std::string_view key;
  // A secret is stored scrambled behind the value marker, masked on screen
  // and never quoted in a message.
  bool secret;
};

// The key of the server's address, the one setting the CLI's check tries.
inline constexpr std::string_view kServerAddressKey = "SERVERIPL";

// The six settings, in the order in which SaveSettings asks for and writes
// them, which is also the order of their lines in a new config.ini.
inline constexpr std::array<SettingInfo, 6> kSettingTable = {{
    {"server", kServerAddressKey, true},
    {"server", "DATABASEL", false},
    {"server", "USERIDSAL", false},
    {"server", "USERPASSL", true},
    {"unitsinfo", "UNITNAME", false},
    {"unitsinfo", "STORENAME", false},
}};

// The setting named `key`, or nullptr.
const SettingInfo* FindSetting(std::string_view key);

// The order in which LoadSettings hands over the six settings.
inline constexpr std::array<std::string_view, 6> kLoadOrder = {
    "UNITNAME", "STORENAME", "SERVERIPL", "DATABASEL", "USERIDSAL", "USERPASSL"};

// The plain text of a stored scrambled value, as LoadSettings reads it:
// trimmed, its first 16 bytes (the value marker) skipped unchecked, the rest
// unscrambled. Throws EConvertError.
std::string UnscrambleStoredValue(std::string_view stored);

// The clear text of `setting` from its stored value: a secret unscrambled
// (throws EConvertError), any other as it stands.
std::string ClearText(const SettingInfo& setting, std::string_view stored);

// Reads the six settings of `file` (config.ini) and hands each to
// `receiver` in kLoadOrder, the address and the password
// unscrambled. A scrambled value that does not unscramble is not handed
// over; the others still are, and the first such failure is raised after
// the last key.
void LoadSettings(const platform::File& file, const Receiver& receiver);
// The same, telling `receiver` how it found each key: a secret's clear text
// is whole, cut or missing as its stored value is.
void LoadSettings(const platform::File& file, const FindingReceiver& receiver);

// Asks `provider` for each key in kSettingTable's order just before writing it, and
// writes its trimmed text, the address and the password scrambled behind
// the value marker, in one replacement of config.ini under the lock. A key
// the provider gives nothing for keeps the bytes the file holds at the
// moment of the save (and is written empty where the file holds none). Any
// failure (a refused value, a provider's exception, a refused write) is
// raised at once and leaves the file as it was, byte for byte.
void SaveSettings(const platform::File& file, const Provider& provider);

// Writes only the settings given (key to text), each trimmed, the address
// and the password scrambled behind the value marker, in one replacement of
// the file under the lock. A setting whose present value, in the clear,
// equals its new one is not rewritten, and nothing is written when none
// changed. Returns the keys written, in kSettingTable's order. With
// `dry_run`, writes nothing and returns the keys it would write (a value
// that the write would refuse is refused all the same).
//
// A file that is there but is no INI text (NUL bytes, or not one line that
// is a section or a key: a disk's garbage, another program's output) is
// someone's to look at: unless `force`, it is refused with NoIniText and
// left as it is, since the values would only be added behind its bytes.
//
// With `ownership`, the file written takes the owner, group and mode it
// names with the values (see platform::ReplaceFile); where nothing is
// written, nothing is given.
std::vector<std::string_view> SetSettings(
    const platform::File& file, const std::map<std::string, std::string, std::less<>>& values,
    bool dry_run = false, bool force = false, platform::SaveOwnership* ownership = nullptr);

// A file SetSettings leaves as it is: "<file> is no INI text (<why>) and was
// left as it is".
class NoIniText : public Failure {
 public:
  using Failure::Failure;
};

}  // namespace storeconfig::settings
