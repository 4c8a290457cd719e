#include "form/form_logic.h"

#include <array>
#include <optional>

#include "settings/location.h"
#include "settings/settings_file.h"
#include "text/code_page_text.h"
#include "text/save_check.h"

namespace form {

void FillFields(FormView& view) {
  view.loaded_.fill(false);
  settings::LoadSettings(settings::ConfigFilePath(),
                         [&view](std::string_view key, const std::string& bytes) {
                           const ControlId field = FieldFor(key).id;
                           view.SetFieldText(field, text::ToUnicode(bytes));
                           view.loaded_[field] = true;
                         });
}

void SaveFields(FormView& view) {
  // Nothing is written unless every field can be stored in config.ini.
  std::array<std::optional<std::string>, settings::kSettingTable.size()> bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const settings::SettingInfo& setting = settings::kSettingTable[i];
    const ControlId field = FieldFor(setting.key).id;
    // A value the window never had is not saved over the file's.
    if (!view.loaded_[field] && !view.FieldEdited(field)) continue;
    bytes[i] = text::SavableBytes(setting, view.FieldText(field));
  }
  settings::SaveSettings(settings::ConfigFilePath(), [&bytes](std::string_view key) {
    return bytes[static_cast<std::size_t>(settings::FindSetting(key) -
                                          settings::kSettingTable.data())];
  });
  view.ShowMessage(kSavedMessage);
}

}  // namespace form
