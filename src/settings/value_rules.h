// What config.ini can hold as a value, checked before anything is written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "settings/errors.h"
#include "settings/settings_file.h"

namespace settings {

// The rule that refuses a value.
enum class SaveRule {
  kOneLine,      // a value is one line: no CR, LF or NUL
  kCodePage936,  // every character has a code page 936 form
  kReadLimit,    // a read gives the whole stored value back (ini::kMaxValueLength)
};

// Characters that would end the value's line in config.ini.
constexpr bool BreaksLine(char32_t c) { return c == U'\r' || c == U'\n' || c == U'\0'; }

// A value that config.ini cannot hold; nothing has been written.
class ValueRefused : public Failure {
 public:
  // `character` is the offending character where the rule names one and
  // the setting is not secret, otherwise empty.
  ValueRefused(SaveRule rule, std::string_view key, std::u16string character = {});

  SaveRule rule() const { return rule_; }
  const std::string& key() const { return key_; }
  const std::u16string& character() const { return character_; }

 private:
  SaveRule rule_;
  std::string key_;
  std::u16string character_;
};

// Throws ValueRefused(kOneLine) when `bytes` would end the line of `key`.
void CheckOneLine(std::string_view key, std::string_view bytes);

// The most bytes of trimmed text that `setting` can hold so that a read
// gives them back whole: a secret is stored as the marker and 2 + 2n
// hexadecimal digits.
std::size_t MaxTextLength(const SettingInfo& setting);

// Throws ValueRefused(kReadLimit) when `trimmed` is longer than that.
void CheckReadLimit(const SettingInfo& setting, std::string_view trimmed);

}  // namespace settings
