#include "settings/settings_file.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ini/ini_file.h"
#include "ini/ini_text.h"
#include "platform/errors.h"
#include "platform/file_io.h"
#include "settings/build_settings.h"
#include "settings/scrambler.h"
#include "settings/trim.h"
#include "settings/value_rules.h"

namespace storeconfig::settings {
namespace {

const SettingInfo& SettingOf(std::string_view key) {
  if (const SettingInfo* setting = FindSetting(key)) return *setting;
  throw std::logic_error("unknown setting " + std::string(key));
}

}  // namespace

const SettingInfo* FindSetting(std::string_view key) {
  for (const SettingInfo& setting : kSettingTable) {
    if (setting.key == key) return &setting;
  }
  return nullptr;
}

std::string UnscrambleStoredValue(std::string_view stored) {
  const std::string trimmed = Trim(stored);
  // The first bytes hold the value marker; they are skipped unchecked.
  const std::string_view scrambled = trimmed.size() > kValueMarker.size()
                                         ? std::string_view(trimmed).substr(kValueMarker.size())
                                         : std::string_view();
  return UnscrambleText(scrambled, kCodecKey);
}

std::string ClearText(const SettingInfo& setting, std::string_view stored) {
  return setting.secret ? UnscrambleStoredValue(stored) : std::string(stored);
}

void LoadSettings(const platform::File& file, const FindingReceiver& receiver) {
  // One read: the six values of one version of the file, even while
  // another program saves it.
  const ini::IniSnapshot snapshot(file, ini::InterruptedSave::kFinish);
  std::array<std::string, kSettingTable.size()> stored;
  std::array<Found, kSettingTable.size()> found{};
  for (std::size_t i = 0; i < kSettingTable.size(); ++i) {
    auto value = snapshot.FindWhole(kSettingTable[i].section, kSettingTable[i].key);
    found[i] = !value                                 ? Found::kNot
               : value->size() > ini::kMaxValueLength ? Found::kCut
                                                      : Found::kWhole;
    // Read as a read of the file gives it back.
    if (found[i] == Found::kCut) value->resize(ini::kMaxValueLength);
    stored[i] = std::move(value).value_or("");
  }

  std::exception_ptr first_failure;
  for (std::string_view key : kLoadOrder) {
    const SettingInfo& setting = SettingOf(key);
    const auto index = static_cast<std::size_t>(&setting - kSettingTable.data());
    std::string plain;
    try {
      plain = ClearText(setting, stored[index]);
    } catch (const EConvertError&) {
      // Hand over the other values all the same, so that a save does not blank them.
      if (!first_failure) first_failure = std::current_exception();
      continue;
    }
    receiver(key, plain, found[index]);
  }
  if (first_failure) std::rethrow_exception(first_failure);
  // A journal beside the file that was refused or could not be applied,
  // or a save of the operator's lost to a later change of the file: told
  // as the load's failure, once every value is handed over.
  if (platform::RecoveryToTell(snapshot.Recovery())) {
    throw platform::EIniFileException(platform::RecoveryText(snapshot.Recovery()));
  }
}

void LoadSettings(const platform::File& file, const Receiver& receiver) {
  LoadSettings(file, [&receiver](std::string_view key, const std::string& text, Found) {
    receiver(key, text);
  });
}

namespace {

// The stored form of a setting's trimmed text.
std::string StoredForm(const SettingInfo& setting, const std::string& trimmed) {
  CheckOneLine(setting.key, trimmed);
  CheckReadLimit(setting, trimmed);
  return setting.secret ? std::string(kValueMarker) + ScrambleText(trimmed, kCodecKey) : trimmed;
}

}  // namespace

std::vector<std::string_view> SetSettings(
    const platform::File& file, const std::map<std::string, std::string, std::less<>>& values,
    bool dry_run, bool force, platform::SaveOwnership* ownership) {
  const platform::FileLock lock(file);
  // What changes, decided on one read: for a change, the edit's own, so
  // that the file is read once and held once.
  std::vector<std::pair<const SettingInfo*, std::string>> changes;
  const auto decide = [&](const auto& read) {
    if (!force) {
      const auto why = ini::WhyNoIniText(
          read.Text(), read.Encoding() == encodings::file_encoding::Kind::kCodePage936
                           ? ini::Encoding::kCodePage936
                           : ini::Encoding::kUtf8);
      if (why) {
        throw NoIniText(platform::PathText(file.path()) + " is no INI text (" + std::string(*why) +
                        ") and was left as it is");
      }
    }
    for (const SettingInfo& setting : kSettingTable) {
      const auto given = values.find(setting.key);
      if (given == values.end()) continue;
      std::string text = Trim(given->second);
      if (const auto present = read.Find(setting.section, setting.key)) {
        std::optional<std::string> clear;
        try {
          clear = ClearText(setting, *present);
        } catch (const EConvertError&) {
          // a damaged value is rewritten
        }
        if (clear == text) continue;
      }
      changes.emplace_back(&setting, std::move(text));
    }
  };
  std::vector<std::string_view> written;
  if (dry_run) {
    decide(ini::IniSnapshot(file));
    if (changes.empty()) return written;
    for (const auto& [setting, text] : changes) {
      StoredForm(*setting, text);  // refused as the write would refuse it
      written.push_back(setting->key);
    }
    platform::CheckWritable(file);
    return written;
  }
  platform::RemoveLeftovers(file);
  ini::IniEdit edit(file, false);
  decide(edit);
  if (changes.empty()) return written;
  platform::CheckWritable(file);
  for (const auto& [setting, text] : changes) {
    edit.WriteString(setting->section, setting->key, StoredForm(*setting, text));
    written.push_back(setting->key);
  }
  edit.Commit(ownership);
  return written;
}

void SaveSettings(const platform::File& file, const Provider& provider) {
  // One writer at a time, and one replacement of the file for the six
  // values: all or none, all in the one folder the file was found in.
  const platform::FileLock lock(file);
  platform::RemoveLeftovers(file);
  ini::IniEdit edit(file);
  for (const SettingInfo& setting : kSettingTable) {
    const std::optional<std::string> text = provider(setting.key);
    // A value the window never had: what the file holds now stays.
    if (!text && edit.Holds(setting.section, setting.key)) continue;
    edit.WriteString(setting.section, setting.key, StoredForm(setting, Trim(text.value_or(""))));
  }
  edit.Commit();
}

}  // namespace storeconfig::settings
