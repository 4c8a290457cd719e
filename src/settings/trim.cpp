/*
 * Narrows two indexes inward over blank bytes and copies what lies between.
 */
#include "settings/trim.h"

namespace storeconfig::settings {
namespace {
// Without the cast, bytes above 127 would be negative where char is signed and get trimmed.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace

std::string Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsTrimmed(text[begin])) ++begin;
  while (end > begin && IsTrimmed(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace storeconfig::settings
