// Reading and changing one value in the text of an INI file, the way the
// Windows private-profile functions read and write it. The text is code page
// 936 bytes; every byte that the change does not concern stays as it was.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace storeconfig::ini {

// A value is read as at most this many bytes.
inline constexpr std::size_t kMaxValueLength = 2047;

// How the bytes of the text form characters: code page 936, where a trail
// byte may be '[', ']', '\\' or a letter, or UTF-8, where no byte of a
// multi-byte character is ASCII.
enum class Encoding { kCodePage936, kUtf8 };

// The value of `key` in the first section named `section`, or nothing when
// the section or the key is missing or the key's line has no '='. Blanks
// around the value and one pair of matching quotes around it are removed;
// the result is cut to `max_length` bytes.
std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key, std::size_t max_length = kMaxValueLength,
                                     Encoding encoding = Encoding::kCodePage936);

// Whether `text` holds a section named `section`.
bool HasSection(std::string_view text, std::string_view section,
                Encoding encoding = Encoding::kCodePage936);

// `text` with `key` in `section` set to `value`: replaced where it stands,
// added after the last key of its section, or appended in a new section at
// the end. Throws ValueRefused (an EIniFileException) when the section, the key or the value
// holds a line break or a NUL character.
std::string WithValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value, Encoding encoding = Encoding::kCodePage936);

// The same change made to `text` where it stands.
void SetValue(std::string& text, std::string_view section, std::string_view key,
              std::string_view value, Encoding encoding = Encoding::kCodePage936);

}  // namespace storeconfig::ini
