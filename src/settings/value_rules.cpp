#include "settings/value_rules.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "encodings/code_page.h"
#include "encodings/unicode.h"
#include "ini/ini_text.h"
#include "settings/build_settings.h"
#include "settings/trim.h"
#include "text/code_page_text.h"

namespace storeconfig::settings {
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

// "U+20AC" for a character, its two halves combined.
std::string CodePoint(std::u16string_view character) {
  const char32_t c = encodings::StartsPair(character, 0)
                         ? encodings::Combine(character[0], character[1])
                         : static_cast<char32_t>(character.empty() ? 0 : character[0]);
  char digits[16];
  std::snprintf(digits, sizeof digits, "U+%04X", static_cast<unsigned>(c));
  return digits;
}

std::string Words(SaveRule rule, const std::string& key, bool names_character,
                  std::string_view shown) {
  switch (rule) {
    case SaveRule::kOneLine:
      return key + ": a value is one line";
    case SaveRule::kNoControl:
      return key + ": a value holds no control characters (but the tab)";
    case SaveRule::kReadLimit: {
      const SettingInfo* setting = FindSetting(key);
      return key + ": the value is too long for config.ini (at most " +
             std::to_string(setting ? MaxTextLength(*setting) : ini::kMaxValueLength) +
             " bytes in code page 936)";
    }
    case SaveRule::kCodePage936:
      break;
  }
  const std::string what =
      names_character ? "the character " + std::string(shown) : std::string("a character");
  return key + ": " + what + " cannot be stored in config.ini (code page 936)";
}

}  // namespace

ValueRefused::ValueRefused(SaveRule rule, std::string_view key, std::u16string character)
    : Failure(Words(rule, std::string(key), !character.empty(), CodePoint(character))),
      rule_(rule),
      key_(key),
      character_(std::move(character)) {}

std::string RefusalWords(const ValueRefused& refusal, std::string_view shown) {
  return Words(refusal.rule(), refusal.key(), !refusal.character().empty(), shown);
}

std::size_t MaxTextLength(const SettingInfo& setting) {
  if (!setting.secret) return ini::kMaxValueLength;
  return (ini::kMaxValueLength - kValueMarker.size() - 2) / 2;
}

void CheckOneLine(std::string_view key, std::string_view bytes) {
  if (std::any_of(bytes.begin(), bytes.end(),
                  [](char c) { return BreaksLine(static_cast<unsigned char>(c)); })) {
    throw ValueRefused(SaveRule::kOneLine, key);
  }
}

void CheckReadLimit(const SettingInfo& setting, std::string_view trimmed) {
  if (trimmed.size() > MaxTextLength(setting)) {
    throw ValueRefused(SaveRule::kReadLimit, setting.key);
  }
}

std::string SavableBytes(const SettingInfo& setting, std::u16string_view text, Rules rules) {
  if (std::any_of(text.begin(), text.end(), [](char16_t c) { return BreaksLine(c); })) {
    throw ValueRefused(SaveRule::kOneLine, setting.key);
  }
  if (rules == Rules::kCommandLine &&
      std::any_of(text.begin(), text.end(), [](char16_t c) { return IsRefusedControl(c); })) {
    throw ValueRefused(SaveRule::kNoControl, setting.key);
  }
  std::u16string unrepresentable;
  auto bytes = text::ToCodePage(text, &unrepresentable);
  if (!bytes) {
    if (setting.secret) unrepresentable.clear();
    throw ValueRefused(SaveRule::kCodePage936, setting.key, unrepresentable);
  }
  const std::string trimmed = Trim(*bytes);
  // Half a character reads back as no code page 936 text.
  if (EndsInsideACharacter(trimmed)) {
    throw ValueRefused(SaveRule::kCodePage936, setting.key);
  }
  CheckReadLimit(setting, trimmed);
  return *std::move(bytes);
}

}  // namespace storeconfig::settings
