#include <algorithm>
#include <utility>

#include "encodings/code_page.h"
#include "settings/trim.h"
#include "settings/value_rules.h"
#include "text/code_page_text.h"

namespace storeconfig::text {
namespace {

// Whether `bytes` end with the lead byte of a double-byte character whose
// trail byte is missing, as a value cut by a read of config.ini may.
bool EndsInsideACharacter(std::string_view bytes) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < bytes.size(); i += encodings::code_page::CharLength(bytes, i)) {
    last = i;
  }
  return last + 1 == bytes.size() &&
         encodings::code_page::IsLeadByte(static_cast<unsigned char>(bytes[last]));
}

}  // namespace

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
  const std::string trimmed = settings::Trim(*bytes);
  // Half a character reads back as no code page 936 text.
  if (EndsInsideACharacter(trimmed)) {
    throw settings::ValueRefused(settings::SaveRule::kCodePage936, setting.key);
  }
  settings::CheckReadLimit(setting, trimmed);
  return *std::move(bytes);
}

}  // namespace storeconfig::text
