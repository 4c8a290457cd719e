// What config.ini can hold as each setting's value, checked before anything
// is written, for the window and the command line alike; and the one
// English wording of each refusal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "errors/failure.h"
#include "settings/settings_file.h"

namespace storeconfig::settings {

// The rule that refuses a value.
enum class SaveRule {
  kOneLine,      // a value is one line: no CR, LF or NUL
  kCodePage936,  // every character has a code page 936 form (half of one at the end has none)
  kReadLimit,    // a read gives the whole stored value back (ini::kMaxValueLength)
  // No control character but the tab: the client application would read
  // one as it stands. The command line's rule; the window's fields hold
  // what the operator types.
  kNoControl,
};

// Characters that would end the value's line in an INI file.
constexpr bool BreaksLine(char32_t c) { return c == U'\r' || c == U'\n' || c == U'\0'; }

// Control characters that kNoControl refuses.
constexpr bool IsRefusedControl(char32_t c) { return (c < 0x20 || c == 0x7F) && c != U'\t'; }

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

// The refusal's words, with the offending character shown as `shown` (the
// exception's own message shows it as U+XXXX, which any code page holds).
std::string RefusalWords(const ValueRefused& refusal, std::string_view shown);

// The most bytes of trimmed text that `setting` can hold so that a read
// gives them back whole: a secret is stored as the marker and 2 + 2n
// hexadecimal digits.
std::size_t MaxTextLength(const SettingInfo& setting);

// Throws ValueRefused(kOneLine) when `bytes` would end the line of `key`.
void CheckOneLine(std::string_view key, std::string_view bytes);

// Throws ValueRefused(kReadLimit) when `trimmed` is longer than that.
void CheckReadLimit(const SettingInfo& setting, std::string_view trimmed);

// Which rules a text is checked by.
enum class Rules {
  kWindow,       // one line, code page 936, read limit
  kCommandLine,  // those and kNoControl
};

// The code page 936 bytes under which `text` is saved for `setting`.
// Throws ValueRefused, naming the rule and the key, and the offending
// character unless the setting is secret: a line break, a character
// without a code page 936 form (half of one at the end of the text
// included, named by no character), or a value longer than a read of
// config.ini gives back; with kCommandLine, a control character.
std::string SavableBytes(const SettingInfo& setting, std::u16string_view text,
                         Rules rules = Rules::kWindow);

}  // namespace storeconfig::settings
