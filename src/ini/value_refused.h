// A value that an INI file cannot hold, refused before anything is written.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors.h"

namespace storeconfig::ini {

// The rule that refuses a value.
enum class SaveRule {
  kOneLine,      // a value is one line: no CR, LF or NUL
  kCodePage936,  // every character has a code page 936 form (half of one at the end has none)
  kReadLimit,    // a read gives the whole stored value back (ini::kMaxValueLength)
};

// Characters that would end the value's line in an INI file.
constexpr bool BreaksLine(char32_t c) { return c == U'\r' || c == U'\n' || c == U'\0'; }

// A value the file cannot hold; nothing has been written.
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

}  // namespace storeconfig::ini
