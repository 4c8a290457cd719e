// Unicode's own forms, for the whole tool: UTF-16 surrogates, and UTF-8
// read and written by one codec.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace storeconfig::encodings {

constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c < 0xDC00; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c < 0xE000; }
constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c < 0xE000; }

// Whether `text[at]` and the unit after it are one character's two halves.
constexpr bool StartsPair(std::u16string_view text, std::size_t at) {
  return at + 1 < text.size() && IsHighSurrogate(text[at]) && IsLowSurrogate(text[at + 1]);
}

// The character of the two halves `high` and `low`.
constexpr char32_t Combine(char16_t high, char16_t low) {
  return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (low - 0xDC00u);
}

// `c` onto the end of `out`: one unit, or two halves beyond U+FFFF.
void AppendUtf16(std::u16string& out, char32_t c);

// `c` (at most U+10FFFF, a surrogate included) onto the end of `out` in
// UTF-8's form.
void AppendUtf8(std::string& out, char32_t c);

// What a read of UTF-8 does with bytes that are no UTF-8.
enum class IllFormed {
  kFail,     // the whole read gives nothing
  kReplace,  // each maximal part of an ill-formed sequence becomes U+FFFD
  // Lossless: the three-byte form of a surrogate is read as that surrogate,
  // and any other byte that is no UTF-8 becomes the unit of its value.
  kKeep,
};

// `utf8` as UTF-16. Only with IllFormed::kFail can it give nothing.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8, IllFormed ill_formed);

// What a write of UTF-8 does with a surrogate that has no other half.
enum class LoneSurrogate {
  kReplace,  // U+FFFD
  kKeep,     // its three-byte form, which kKeep reads back
};

std::string Utf16ToUtf8(std::u16string_view text, LoneSurrogate lone);

}  // namespace storeconfig::encodings
