// Character boundaries in code page 936 text (GBK), in which config.ini is
// written. A lead byte 0x81-0xFE followed by a trail byte 0x40-0xFE (but not
// 0x7F) forms one double-byte character; every other byte stands alone.
#pragma once

#include <cstddef>
#include <string_view>

namespace storeconfig::encodings::code_page {

constexpr bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
constexpr bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// Length in bytes (1 or 2) of the character that starts at `pos`.
constexpr std::size_t CharLength(std::string_view text, std::size_t pos) {
  if (IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() &&
      IsTrailByte(static_cast<unsigned char>(text[pos + 1]))) {
    return 2;
  }
  return 1;
}

}  // namespace storeconfig::encodings::code_page
