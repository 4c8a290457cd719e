#include "form/form_logic.h"

#include <array>

#include "settings/settings_file.h"
#include "text/code_page_text.h"
#include "text/save_check.h"

namespace form {

void FillFields(FormView& view) {
  settings::LoadSettings([&view](std::string_view key, const std::string& bytes) {
    view.SetFieldText(FieldFor(key).id, text::ToUnicode(bytes));
  });
}

void SaveFields(FormView& view) {
  // Nothing is written unless every field can be stored in config.ini.
  std::array<std::string, settings::kSettingTable.size()> bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const settings::SettingInfo& setting = settings::kSettingTable[i];
    bytes[i] = text::SavableBytes(setting, view.FieldText(FieldFor(setting.key).id));
  }
  settings::SaveSettings([&bytes](std::string_view key) {
    return bytes[static_cast<std::size_t>(settings::FindSetting(key) -
                                          settings::kSettingTable.data())];
  });
  view.ShowMessage(kSavedMessage);
}

}  // namespace form
