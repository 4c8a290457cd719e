// Reads and writes on any INI text: no crash, and after a write the value
// reads back as written (where the reading rules leave it alone) while every
// other key reads as before.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "ini/ini_text.h"

using namespace storeconfig;

namespace {

using ini::Encoding;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool HasLineBreak(const std::string& s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

// A name the file's syntax cannot misread: printable ASCII without brackets,
// '=' or ';' and without blanks at its ends.
bool PlainName(const std::string& name) {
  if (name.empty() || IsBlank(name.front()) || IsBlank(name.back())) return false;
  for (char c : name) {
    if (c < 0x20 || c > 0x7E || c == '[' || c == ']' || c == '=' || c == ';') return false;
  }
  return true;
}

// A value that reads back as it is written.
bool PlainValue(const std::string& value) {
  if (value.size() > ini::kMaxValueLength || HasLineBreak(value)) return false;
  if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()))) return false;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return false;
  }
  return true;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const Encoding encoding = input.ConsumeBool() ? Encoding::kUtf8 : Encoding::kCodePage936;
  const std::string section = input.ConsumeRandomLengthString(16);
  const std::string key = input.ConsumeRandomLengthString(16);
  const std::string value = input.ConsumeRandomLengthString(64);
  const std::string other_section = input.ConsumeRandomLengthString(16);
  const std::string other_key = input.ConsumeRandomLengthString(16);
  const std::string text = input.ConsumeRemainingBytesAsString();

  const auto before = ini::FindValue(text, section, key, ini::kMaxValueLength, encoding);
  Check(!before || before->size() <= ini::kMaxValueLength);
  const auto other_before =
      ini::FindValue(text, other_section, other_key, ini::kMaxValueLength, encoding);

  std::string after;
  try {
    after = ini::WithValue(text, section, key, value, encoding);
  } catch (const std::invalid_argument&) {
    // The INI layer writes no line break into a line (the settings refuse
    // such a value before it gets there).
    Check(HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value));
    return 0;
  }
  Check(!HasLineBreak(section) && !HasLineBreak(key) && !HasLineBreak(value));

  if (PlainName(section) && PlainName(key) && PlainValue(value)) {
    Check(ini::FindValue(after, section, key, ini::kMaxValueLength, encoding) == value);
    const bool same_setting =
        SameIgnoringCase(section, other_section) && SameIgnoringCase(key, other_key);
    if (!same_setting && PlainName(other_section)) {
      Check(ini::FindValue(after, other_section, other_key, ini::kMaxValueLength, encoding) ==
            other_before);
    }
  }
  return 0;
}
