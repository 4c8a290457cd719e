/*
 * Builds the exception for a value an INI file cannot hold, its message chosen by the broken rule,
 * and checks bytes for line breaks.
 */
#include <algorithm>
#include <utility>

#include "settings/value_rules.h"

namespace storeconfig::ini {
namespace {

std::string MessageFor(SaveRule rule, std::string_view key) {
  switch (rule) {
    case SaveRule::kOneLine:
      return "Cannot write the key " + std::string(key) +
             ": it holds a line break or a NUL character";
    case SaveRule::kCodePage936:
      return "Cannot write the key " + std::string(key) +
             ": it holds a character that code page 936 cannot hold";
    // Leaves the switch for the return below it, which serves as the message for this rule.
    case SaveRule::kReadLimit:
      break;
  }
  return "Cannot write the key " + std::string(key) + ": the value is too long to be read back";
}

}  // namespace

ValueRefused::ValueRefused(SaveRule rule, std::string_view key, std::u16string character)
    : Failure(MessageFor(rule, key)), rule_(rule), key_(key), character_(std::move(character)) {}

void CheckOneLine(std::string_view key, std::string_view bytes) {
  // Checking single bytes cannot misread half a character: CR, LF and NUL lie below 0x40, the
  // lowest trail byte.
  if (std::any_of(bytes.begin(), bytes.end(),
                  [](char c) { return BreaksLine(static_cast<unsigned char>(c)); })) {
    throw ValueRefused(SaveRule::kOneLine, key);
  }
}

}  // namespace storeconfig::ini
