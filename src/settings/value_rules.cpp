/*
 * Derives the longest text each setting can hold from the ini value limit and refuses longer text
 * by exception.
 */
#include "settings/value_rules.h"

#include "ini/ini_text.h"
#include "settings/build_settings.h"

namespace storeconfig::settings {

std::size_t MaxTextLength(const SettingInfo& setting) {
  if (!setting.secret) return ini::kMaxValueLength;
  // An odd remainder rounds down: 101 spare characters hold 50 bytes.
  return (ini::kMaxValueLength - kValueMarker.size() - 2) / 2;
}

void CheckReadLimit(const SettingInfo& setting, std::string_view trimmed) {
  if (trimmed.size() > MaxTextLength(setting)) {
    throw ValueRefused(SaveRule::kReadLimit, setting.key);
  }
}

}  // namespace storeconfig::settings
