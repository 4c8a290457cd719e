#include "settings/settings_file.h"

#include <exception>
#include <stdexcept>

#include "settings/build_settings.h"
#include "settings/errors.h"
#include "settings/ini_file.h"
#include "settings/location.h"
#include "settings/scrambler.h"
#include "settings/trim.h"

namespace settings {
namespace {

struct Setting {
  std::string_view section;
  std::string_view key;
  bool scrambled;
};

constexpr std::array<Setting, 6> kSettings = {{
    {"server", "SERVERIPL", true},
    {"server", "DATABASEL", false},
    {"server", "USERIDSAL", false},
    {"server", "USERPASSL", true},
    {"unitsinfo", "UNITNAME", false},
    {"unitsinfo", "STORENAME", false},
}};

const Setting& SettingOf(std::string_view key) {
  for (const Setting& setting : kSettings) {
    if (setting.key == key) return setting;
  }
  throw std::logic_error("unknown setting " + std::string(key));
}

std::string Unscramble(const std::string& stored) {
  const std::string trimmed = Trim(stored);
  // The first bytes hold the value marker; they are skipped unchecked.
  const std::string_view scrambled = trimmed.size() > kValueMarker.size()
                                         ? std::string_view(trimmed).substr(kValueMarker.size())
                                         : std::string_view();
  return UnscrambleText(scrambled, kCodecKey);
}

}  // namespace

void LoadSettings(const Receiver& receiver) {
  const IniFile ini(ConfigFilePath());
  std::array<std::string, kSettings.size()> stored;
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    stored[i] = ini.ReadString(kSettings[i].section, kSettings[i].key, "");
  }

  std::exception_ptr first_failure;
  for (std::string_view key : kLoadOrder) {
    const Setting& setting = SettingOf(key);
    const std::string& text = stored[static_cast<std::size_t>(&setting - kSettings.data())];
    if (!setting.scrambled) {
      receiver(key, text);
      continue;
    }
    std::string plain;
    try {
      plain = Unscramble(text);
    } catch (const EConvertError&) {
      // Hand over the other values all the same, so that a save does not blank them.
      if (!first_failure) first_failure = std::current_exception();
      continue;
    }
    receiver(key, plain);
  }
  if (first_failure) std::rethrow_exception(first_failure);
}

void SaveSettings(const Provider& provider) {
  IniFile ini(ConfigFilePath());
  for (std::string_view key : kSaveOrder) {
    const Setting& setting = SettingOf(key);
    const std::string text = Trim(provider(key));
    ini.WriteString(
        setting.section, setting.key,
        setting.scrambled ? std::string(kValueMarker) + ScrambleText(text, kCodecKey) : text);
  }
}

}  // namespace settings
