/*
 * Converts between code page 936 bytes and UTF-16 so that every byte survives the round trip. Both
 * directions try the whole string first and go character by character only when that fails. Bytes
 * that do not decode travel as lone low surrogates, which ToUnicode writes and ToCodePage turns
 * back into bytes, so the two must agree on kEscapeBase.
 */
#include "text/code_page_text.h"

#include <algorithm>
#include <utility>

#include "encodings/code_page.h"
#include "encodings/converter.h"
#include "platform/path_encoding.h"

namespace storeconfig::text {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF: lone low surrogates

// Starts at 0x80 because ToUnicode never escapes an ASCII byte: U+DC80 to U+DCFF are escapes,
// U+DC00 to U+DC7F are not.
bool IsEscape(char16_t c) { return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF; }
bool IsSurrogate(char16_t c) { return c >= 0xD800 && c < 0xE000; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

}  // namespace

std::u16string ToUnicode(std::string_view bytes) {
  if (auto whole = encodings::DecodeCodePage(bytes)) return *std::move(whole);

  // Some bytes are no code page 936 text: go character by character.
  std::u16string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t length = encodings::code_page::CharLength(bytes, i);
    if (auto character = encodings::DecodeCodePage(bytes.substr(i, length))) {
      out += *character;
    } else {
      for (std::size_t k = 0; k < length; ++k) {
        const auto raw = static_cast<unsigned char>(bytes[i + k]);
        // An ASCII byte inside a unit that fails stays itself: 81 7F becomes U+DC81 U+007F.
        out += raw < 0x80 ? char16_t{raw} : static_cast<char16_t>(kEscapeBase + raw);
      }
    }
    i += length;
  }
  return out;
}

bool IsCodePageText(std::string_view bytes) {
  for (char16_t c : ToUnicode(bytes)) {
    if (IsEscape(c)) return false;
  }
  return true;
}

bool LooksLikeUtf8(std::string_view bytes) {
  // Text whose only non-ASCII characters take two bytes, such as C3 A9, has no byte from E0 up and
  // gives false, though it is valid UTF-8.
  const bool long_characters = std::any_of(bytes.begin(), bytes.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0xE0;  // leads a sequence of three or four
  });
  return long_characters && FromUtf8(bytes).has_value();
}

std::optional<std::string> ToCodePage(std::u16string_view text, std::u16string* unrepresentable) {
  bool plain = true;  // no escaped byte, no surrogate
  for (char16_t c : text) plain = plain && !IsSurrogate(c);
  if (plain) {
    if (auto bytes = encodings::EncodeCodePage(text)) return bytes;
  }

  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Tested before the encoder sees the unit: U+DC81 less U+DC00 gives back the byte 81.
    if (IsEscape(text[i])) {
      out += static_cast<char>(text[i] - kEscapeBase);
      ++i;
      continue;
    }
    // One character: a surrogate pair counts as one.
    const std::size_t length =
        (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ? 2 : 1;
    const std::u16string_view character = text.substr(i, length);
    // A surrogate that is no escape, paired or alone, is refused without asking the encoder.
    const auto bytes = IsSurrogate(text[i]) ? std::nullopt : encodings::EncodeCodePage(character);
    if (!bytes) {
      if (unrepresentable != nullptr) *unrepresentable = std::u16string(character);
      return std::nullopt;
    }
    out += *bytes;
    i += length;
  }
  return out;
}

std::u16string MessageToUnicode(std::string_view message) {
  if (settings::path_encoding::PathsAreUtf8()) {
    // The message is decoded as a whole, so a single ill-formed sequence sends all of it through
    // ToUnicode instead.
    if (auto utf8 = encodings::DecodeUtf8(message)) return *std::move(utf8);
  }
  return ToUnicode(message);
}

std::optional<std::u16string> FromUtf8(std::string_view utf8) {
  return encodings::DecodeUtf8(utf8);
}

std::string ToUtf8(std::u16string_view text) { return encodings::EncodeUtf8(text); }

}  // namespace storeconfig::text
