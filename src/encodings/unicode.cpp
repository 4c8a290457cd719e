/*
 * Converts between UTF-8 and UTF-16, with the caller choosing what happens to ill-formed input.
 * Each direction works out one code point at a time and hands it to an append helper, which picks
 * the length of the output form. The two keep modes belong together: surrogates written by one are
 * read back by the other.
 */
#include "encodings/unicode.h"

#include <cstdint>

namespace storeconfig::encodings {

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    // U+1F600 less 0x10000 is 0xF600; its top ten bits give 0xD83D and its low ten 0xDE00.
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8, IllFormed ill_formed) {
  std::u16string out;
  // No byte yields more than one unit in any mode, so this capacity is enough.
  out.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t c = 0;
    // The second byte's range follows from the lead byte, so that no
    // overlong form, surrogate (unless kept) or character beyond U+10FFFF
    // passes.
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) {
      length = 1;
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0Fu;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED && ill_formed != IllFormed::kKeep) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07u;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // Counts the bytes accepted so far; zero marks a byte that can start no sequence, such as 0x80
    // or 0xC0.
    std::size_t taken = length == 0 ? 0 : 1;
    while (taken > 0 && taken < length && at + taken < utf8.size()) {
      const unsigned char next = byte(taken);
      // Only the second byte has the narrowed range. ED A0 80 stops here after one byte unless
      // surrogates are kept.
      if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) break;
      c = c << 6 | (next & 0x3Fu);
      ++taken;
    }
    if (length == 0 || taken < length) {
      switch (ill_formed) {
        case IllFormed::kFail:
          return std::nullopt;
        case IllFormed::kReplace:
          out += u'\uFFFD';
          // Skips the accepted part but not the byte that broke it, which may start a character.
          // E9 97 at the end gives one U+FFFD, C0 80 gives two.
          at += taken == 0 ? 1 : taken;
          break;
        case IllFormed::kKeep:
          out += static_cast<char16_t>(lead);
          // Moves on a single byte even if more were accepted, so that E9 97 yields U+00E9 and
          // then U+0097.
          ++at;
          break;
      }
      continue;
    }
    AppendUtf16(out, c);
    at += length;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text, LoneSurrogate lone) {
  std::string out;
  // Three bytes per unit is the most needed, as a pair takes four for its two units.
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (StartsPair(text, i)) {
      c = Combine(text[i], text[i + 1]);
      ++i;
    } else if (IsSurrogate(c) && lone == LoneSurrogate::kReplace) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace storeconfig::encodings
