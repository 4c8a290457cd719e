/*
 * Turns stored code page 936 values, messages and paths into text for the terminal, and terminal
 * text into bytes to save. Output goes through Unicode to UTF-8, and Escaped then makes control
 * characters visible where a caller wants that. Input goes the other way through FromTerminal,
 * where the settings rules decide whether a value can be saved.
 */
#include "cli/terminal_text.h"

#include "cli/system/console.h"
#include "cli/usage_error.h"
#include "settings/value_rules.h"
#include "text/code_page_text.h"

namespace storeconfig::cli {

std::string ToTerminal(std::string_view code_page_bytes) {
  return text::ToUtf8(text::ToUnicode(code_page_bytes));
}

namespace {

// `utf8` with each control character as a backslash and its three octal
// digits; with `double_backslash`, a backslash as "\\".
std::string Escaped(std::string_view utf8, bool double_backslash) {
  std::string out;
  out.reserve(utf8.size());
  // A byte of a longer UTF-8 sequence is never below 0x80: each byte stands
  // for itself here.
  for (const char c : utf8) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += '\\';
      // The top two bits, then three and three: ESC, 0x1B, gives 0, 3, 3 and so "\033"; DEL, 0x7F,
      // gives "\177".
      out += static_cast<char>('0' + (byte >> 6));
      out += static_cast<char>('0' + ((byte >> 3) & 7));
      out += static_cast<char>('0' + (byte & 7));
    } else if (c == '\\' && double_backslash) {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// With the backslash doubled, a typed "\033" shows as "\\033" and cannot be mistaken for an ESC.
std::string EscapeControls(std::string_view utf8) { return Escaped(utf8, true); }

std::string MessageLine(std::string_view utf8) { return Escaped(utf8, false); }

std::string Complaint(std::string_view message) {
  return "storeconfig-cli: " + MessageLine(message);
}

std::string PrintedValue(std::string_view code_page_bytes) {
  const std::string utf8 = ToTerminal(code_page_bytes);
  return system::OutputIsTerminal() ? EscapeControls(utf8) : utf8;
}

std::string Masked(std::string_view code_page_bytes) {
  const std::u16string unicode = text::ToUnicode(code_page_bytes);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < unicode.size(); ++i) {
    // A surrogate pair is one character.
    const bool second_of_pair = i > 0 && unicode[i - 1] >= 0xD800 && unicode[i - 1] < 0xDC00 &&
                                unicode[i] >= 0xDC00 && unicode[i] < 0xE000;
    // Counts a pair at its first half: the units D83D DE00 add one "#".
    if (!second_of_pair) ++characters;
  }
  return std::string(characters, '#');
}

std::string MessageToTerminal(std::string_view message) {
  return text::ToUtf8(text::MessageToUnicode(message));
}

std::string FromTerminal(std::string_view utf8, const settings::SettingInfo& setting) {
  const auto unicode = text::FromUtf8(utf8);
  if (!unicode) {
    // The message names the setting and leaves out the value.
    throw UsageError(std::string(setting.key) + ": " + std::string(system::UndecodableValue()));
  }
  return settings::SavableBytes(setting, *unicode, settings::Rules::kCommandLine);
}

// The character goes in unescaped; a control character becomes visible only once MessageLine or
// Complaint has handled the text.
std::string RefusalText(const settings::ValueRefused& refusal) {
  std::string shown(1, '"');
  shown += text::ToUtf8(refusal.character());
  shown += '"';
  return settings::RefusalWords(refusal, shown);
}

}  // namespace storeconfig::cli
