/*
 * Moves the settings between config.ini and the window's fields. FillFields notes in loaded_ what
 * each field held after the load, and SaveFields compares the fields with those notes to tell
 * edited ones from untouched ones. The load therefore has to come first for untouched fields to
 * give back the bytes that were read.
 */
#include "form/form_logic.h"

#include <array>
#include <optional>

#include "settings/location.h"
#include "settings/settings_file.h"
#include "settings/value_rules.h"
#include "text/code_page_text.h"

namespace storeconfig::form {

void FillFields(FormView& view) {
  for (const settings::SettingInfo& setting : settings::kSettingTable) {
    const ControlId field = FieldFor(setting.key).id;
    // Noted before the load, since LoadSettings may throw or hand over no value for a key; such a
    // field then still has a text to be compared with.
    view.loaded_[field] = {view.FieldText(field), std::nullopt};
  }
  settings::LoadSettings(
      settings::ConfigFilePath(),
      [&view](std::string_view key, const std::string& bytes, settings::Found found) {
        const ControlId field = FieldFor(key).id;
        view.SetFieldText(field, text::ToUnicode(bytes));
        FormView::Loaded& loaded = view.loaded_[field];
        // Read back from the view instead of kept from `bytes`, so that the later comparison is
        // between two texts the view itself returned.
        loaded.text = view.FieldText(field);
        if (found == settings::Found::kWhole) loaded.whole = bytes;
      });
}

void SaveFields(FormView& view) {
  // Nothing is written unless every field can be stored in config.ini.
  std::array<std::optional<std::string>, settings::kSettingTable.size()> bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const settings::SettingInfo& setting = settings::kSettingTable[i];
    const ControlId field = FieldFor(setting.key).id;
    const FormView::Loaded& loaded = view.loaded_[field];
    // SavableBytes throws on a refused text while this loop is still running, so SaveSettings
    // below is not reached.
    const std::u16string text = view.FieldText(field);
    // A value the window never had whole is not saved over the file's.
    bytes[i] = text == loaded.text ? loaded.whole : settings::SavableBytes(setting, text);
  }
  settings::SaveSettings(settings::ConfigFilePath(), [&bytes](std::string_view key) {
    // The pointer's distance from the table's start is the index into `bytes`: a key in the third
    // row gives 2.
    return bytes[static_cast<std::size_t>(settings::FindSetting(key) -
                                          settings::kSettingTable.data())];
  });
  view.ShowMessage(kSavedMessage);
}

}  // namespace storeconfig::form
