#include "text/save_check.h"

#include <algorithm>
#include <utility>

#include "settings/trim.h"
#include "settings/value_rules.h"
#include "text/code_page_text.h"

namespace text {

std::string SavableBytes(const settings::SettingInfo& setting, std::u16string_view text) {
  if (std::any_of(text.begin(), text.end(), [](char16_t c) { return settings::BreaksLine(c); })) {
    throw settings::ValueRefused(settings::SaveRule::kOneLine, setting.key);
  }
  std::u16string unrepresentable;
  auto bytes = ToCodePage(text, &unrepresentable);
  if (!bytes) {
    if (setting.secret) unrepresentable.clear();
    throw settings::ValueRefused(settings::SaveRule::kCodePage936, setting.key, unrepresentable);
  }
  settings::CheckReadLimit(setting, settings::Trim(*bytes));
  return *std::move(bytes);
}

}  // namespace text
