/*
 * Takes one snapshot of the settings file and judges each setting from it. Read fills in the
 * file's facts and then, key by key, what a load would get and whether the whole value could be
 * saved again. Inspect runs Read first and derives from its results the one message that stops a
 * load.
 */
#include "settings/inspection.h"

#include <exception>
#include <stdexcept>

#include "ini/ini_file.h"
#include "ini/ini_text.h"
#include "settings/scrambler.h"
#include "text/code_page_text.h"

namespace storeconfig::settings {

// Needs an Inspection that Read has filled: in a default one the setting pointers are null.
const KeyInspection& Inspection::Key(std::string_view key) const {
  for (const KeyInspection& inspected : keys) {
    if (inspected.setting->key == key) return inspected;
  }
  throw std::logic_error("unknown setting " + std::string(key));
}

namespace {

Inspection Read(const platform::File& file, ini::InterruptedSave interrupted) {
  Inspection inspection;
  inspection.path = file.path();
  // Done before the file is read, so that the setting pointers are set even when the read fails.
  for (std::size_t i = 0; i < kLoadOrder.size(); ++i) {
    inspection.keys[i].setting = FindSetting(kLoadOrder[i]);
  }
  std::optional<ini::IniSnapshot> snapshot;
  try {
    snapshot.emplace(file, interrupted);
  } catch (const std::bad_alloc&) {
    // std::bad_alloc is a std::exception too; without this handler first it would be reported as a
    // failed read.
    throw;
  } catch (const std::exception& e) {
    inspection.read_failure = FailureMessage(e);
    for (KeyInspection& inspected : inspection.keys) {
      inspected.state = KeyInspection::State::kDamaged;
      inspected.reason = *inspection.read_failure;
    }
    return inspection;
  }
  inspection.exists = snapshot->Exists();
  inspection.recovery = snapshot->Recovery();
  inspection.encoding = snapshot->Encoding();
  inspection.text = snapshot->Text();
  // Indexed as kSettingTable, while keys follows kLoadOrder, so an index into one does not fit the
  // other.
  for (std::size_t i = 0; i < kSettingTable.size(); ++i) {
    inspection.has_section[i] = snapshot->HasSection(kSettingTable[i].section);
  }
  for (KeyInspection& inspected : inspection.keys) {
    const SettingInfo& setting = *inspected.setting;
    inspected.stored = snapshot->FindWhole(setting.section, setting.key);
    // As a read of the file gives it back.
    std::string read = inspected.stored.value_or("");
    if (read.size() > ini::kMaxValueLength) read.resize(ini::kMaxValueLength);
    try {
      // A missing key goes through as the empty text: a plain setting yields an empty value, a
      // secret throws and gets a reason.
      inspected.value = ClearText(setting, read);
    } catch (const EConvertError& e) {
      inspected.reason = e.what();
    }
    inspected.state = !inspected.stored ? KeyInspection::State::kMissing
                      : inspected.value ? KeyInspection::State::kLoads
                                        : KeyInspection::State::kDamaged;
    if (inspected.state != KeyInspection::State::kLoads) continue;
    // The whole value, read again only where the read above cut it.
    std::string whole;
    if (inspected.stored->size() <= read.size()) {
      whole = *inspected.value;
    } else {
      try {
        whole = ClearText(setting, *inspected.stored);
      } catch (const EConvertError& e) {
        // The state stays kLoads, since the cut value did unscramble; only the checks on the whole
        // value are left out.
        inspected.whole_failure = e.what();
        continue;
      }
    }
    inspected.code_page_text = text::IsCodePageText(whole);
    if (!inspected.code_page_text) continue;
    try {
      // Called only for the refusal it may throw; the bytes are dropped.
      SavableBytes(setting, text::ToUnicode(whole), Rules::kCommandLine);
    } catch (const ValueRefused& refusal) {
      inspected.refusal = refusal;
    }
  }
  return inspection;
}

}  // namespace

Inspection Inspect(const platform::File& file, ini::InterruptedSave interrupted) {
  Inspection inspection = Read(file, interrupted);
  inspection.load_failure = inspection.read_failure;
  for (const KeyInspection& inspected : inspection.keys) {
    // The first key in load order without a value decides; a missing plain setting has one and
    // stops nothing.
    if (!inspection.load_failure && !inspected.value) inspection.load_failure = inspected.reason;
  }
  // A link counts as a file, even one the load refuses to follow.
  if (inspection.load_failure && !platform::Exists(file)) {
    inspection.load_failure = "there is no " + platform::PathText(file.path());
  }
  return inspection;
}

}  // namespace storeconfig::settings
