/*
 * Recognises a file's encoding by its leading mark and moves UTF-16LE text to UTF-8 and back. Both
 * directions use the codec's keep modes, so unpaired surrogates survive the trip.
 */
#include "encodings/file_encoding.h"

#include "encodings/unicode.h"

namespace storeconfig::encodings::file_encoding {

// A file with neither mark counts as code page 936, an empty one included.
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

std::string Utf16LeToUtf8(std::string_view utf16le) {
  std::u16string units;
  units.reserve(utf16le.size() / 2);
  for (std::size_t i = 0; i + 1 < utf16le.size(); i += 2) {
    // The low byte comes first: 3D D8 gives 0xD83D. The unsigned casts stop bytes from 0x80 up
    // being sign-extended into the high half.
    units += static_cast<char16_t>(static_cast<unsigned char>(utf16le[i]) |
                                   static_cast<unsigned char>(utf16le[i + 1]) << 8);
  }
  std::string out = Utf16ToUtf8(units, LoneSurrogate::kKeep);
  if (utf16le.size() % 2 != 0) out += utf16le.back();  // an odd last byte stays as it is
  return out;
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8, IllFormed::kKeep).value_or(u"");
  std::string out;
  out.reserve(units.size() * 2);
  for (const char16_t unit : units) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

}  // namespace storeconfig::encodings::file_encoding
