/*
 * Tells a file's encoding from its first bytes and converts text between UTF-16LE and UTF-8. A
 * reader calls Detect, drops as many bytes as Mark returns, and converts UTF-16LE to UTF-8 for
 * searching and editing; a save puts the mark back and converts the other way. The converters
 * neither strip nor add a mark, so that stays with the caller. Malformed input is carried over
 * instead of being reported.
 */
#include "encodings/file_encoding.h"

#include <cstdint>

namespace storeconfig::encodings::file_encoding {

// Only the leading bytes count, so an empty file is taken as code page 936.
Kind Detect(std::string_view file) {
  if (file.starts_with("\xEF\xBB\xBF")) return Kind::kUtf8;
  if (file.starts_with("\xFF\xFE")) return Kind::kUtf16Le;
  return Kind::kCodePage936;
}

std::string_view Mark(Kind kind) {
  switch (kind) {
    case Kind::kUtf8:
      return "\xEF\xBB\xBF";
    case Kind::kUtf16Le:
      return "\xFF\xFE";
    case Kind::kCodePage936:
      break;
  }
  return "";
}

namespace {

// Surrogates are not refused here; they take the three-byte branch. For example, U+5355 gives E5
// 8D 95.
void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::string& out, std::uint32_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>(unit >> 8);
}

}  // namespace

std::string Utf16LeToUtf8(std::string_view utf16le) {
  std::string out;
  // A two-byte unit grows to at most three bytes, and a surrogate pair stays at four.
  out.reserve(utf16le.size() * 3 / 2);
  const auto unit = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(utf16le[i]) |
                                      (static_cast<unsigned char>(utf16le[i + 1]) << 8));
  };
  std::size_t i = 0;
  for (; i + 1 < utf16le.size(); i += 2) {
    const std::uint32_t c = unit(i);
    // The low half needs two more bytes, so i + 3 must still lie inside the text.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < utf16le.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, c);  // an unpaired surrogate keeps its three-byte form
  }
  if (i < utf16le.size()) out += utf16le[i];  // an odd last byte stays as it is
  return out;
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() * 2);
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // Checks the bounds that bits leaves unchecked, so it must succeed for a byte before bits
    // reads it.
    const auto continuation = [&](std::size_t k) {
      return i + k < utf8.size() && (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    };
    const auto bits = [&](std::size_t k) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    };
    std::uint32_t c;
    std::size_t length;
    if (b < 0x80) {
      c = b;
      length = 1;
    } else if ((b & 0xE0) == 0xC0 && continuation(1)) {
      c = ((b & 0x1Fu) << 6) | bits(1);
      length = 2;
    } else if ((b & 0xF0) == 0xE0 && continuation(1) && continuation(2)) {
      c = ((b & 0x0Fu) << 12) | (bits(1) << 6) | bits(2);
      length = 3;
    } else if ((b & 0xF8) == 0xF0 && continuation(1) && continuation(2) && continuation(3)) {
      c = ((b & 0x07u) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
      length = 4;
    } else {
      // Not UTF-8 (written into the file by another hand): one unit per byte.
      c = b;
      // Only this byte is consumed, so the bytes after it are examined afresh.
      length = 1;
    }
    if (c >= 0x10000) {
      AppendUtf16(out, 0xD800 + ((c - 0x10000) >> 10));
      AppendUtf16(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      // A surrogate in three-byte form passes here as one unit, which restores an unpaired one
      // from Utf16LeToUtf8.
      AppendUtf16(out, c);
    }
    i += length;
  }
  return out;
}

}  // namespace storeconfig::encodings::file_encoding
