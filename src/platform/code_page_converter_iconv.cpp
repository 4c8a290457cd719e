// The text converters on the C library. Code page 936 is iconv's CP936
// table, which reads and writes every code as Windows does except the ones
// Windows gives to private-use characters: the user-defined areas, the
// unassigned cells of the symbol rows, and the single byte 0xFF. Those
// come from a table of their own below. UTF-8 follows the Unicode
// standard, an ill-formed sequence replaced by U+FFFD per maximal subpart.
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "encodings/code_page.h"
#include "encodings/converter.h"
#include "encodings/file_encoding.h"
#include "platform/errors.h"

namespace storeconfig::platform {
namespace {

// A row of consecutive codes `lead` `first`..`last` that Windows reads as
// the private-use characters from `first_character` on, one after another.
struct PrivateUseRun {
  unsigned char lead, first, last;
  char16_t first_character;
};

constexpr PrivateUseRun kPrivateUseRuns[] = {
    {0xA1, 0x40, 0x7E, 0xE4C6}, {0xA1, 0x80, 0xA0, 0xE505}, {0xA2, 0x40, 0x7E, 0xE526},
    {0xA2, 0x80, 0xA0, 0xE565}, {0xA2, 0xAB, 0xB0, 0xE766}, {0xA2, 0xE3, 0xE4, 0xE76C},
    {0xA2, 0xEF, 0xF0, 0xE76E}, {0xA2, 0xFD, 0xFE, 0xE770}, {0xA3, 0x40, 0x7E, 0xE586},
    {0xA3, 0x80, 0xA0, 0xE5C5}, {0xA4, 0x40, 0x7E, 0xE5E6}, {0xA4, 0x80, 0xA0, 0xE625},
    {0xA4, 0xF4, 0xFE, 0xE772}, {0xA5, 0x40, 0x7E, 0xE646}, {0xA5, 0x80, 0xA0, 0xE685},
    {0xA5, 0xF7, 0xFE, 0xE77D}, {0xA6, 0x40, 0x7E, 0xE6A6}, {0xA6, 0x80, 0xA0, 0xE6E5},
    {0xA6, 0xB9, 0xC0, 0xE785}, {0xA6, 0xD9, 0xDF, 0xE78D}, {0xA6, 0xEC, 0xED, 0xE794},
    {0xA6, 0xF3, 0xF3, 0xE796}, {0xA6, 0xF6, 0xFE, 0xE797}, {0xA7, 0x40, 0x7E, 0xE706},
    {0xA7, 0x80, 0xA0, 0xE745}, {0xA7, 0xC2, 0xD0, 0xE7A0}, {0xA7, 0xF2, 0xFE, 0xE7AF},
    {0xA8, 0x96, 0xA0, 0xE7BC}, {0xA8, 0xBC, 0xBC, 0xE7C7}, {0xA8, 0xBF, 0xBF, 0xE7C8},
    {0xA8, 0xC1, 0xC4, 0xE7C9}, {0xA8, 0xEA, 0xFE, 0xE7CD}, {0xA9, 0x58, 0x58, 0xE7E2},
    {0xA9, 0x5B, 0x5B, 0xE7E3}, {0xA9, 0x5D, 0x5F, 0xE7E4}, {0xA9, 0x89, 0x95, 0xE7E7},
    {0xA9, 0x97, 0xA3, 0xE7F4}, {0xA9, 0xF0, 0xFE, 0xE801}, {0xAA, 0xA1, 0xFE, 0xE000},
    {0xAB, 0xA1, 0xFE, 0xE05E}, {0xAC, 0xA1, 0xFE, 0xE0BC}, {0xAD, 0xA1, 0xFE, 0xE11A},
    {0xAE, 0xA1, 0xFE, 0xE178}, {0xAF, 0xA1, 0xFE, 0xE1D6}, {0xD7, 0xFA, 0xFE, 0xE810},
    {0xF8, 0xA1, 0xFE, 0xE234}, {0xF9, 0xA1, 0xFE, 0xE292}, {0xFA, 0xA1, 0xFE, 0xE2F0},
    {0xFB, 0xA1, 0xFE, 0xE34E}, {0xFC, 0xA1, 0xFE, 0xE3AC}, {0xFD, 0xA1, 0xFE, 0xE40A},
    {0xFE, 0x50, 0x7E, 0xE815}, {0xFE, 0x80, 0xA0, 0xE844}, {0xFE, 0xA1, 0xFE, 0xE468},
};
constexpr char kLastByte = '\xFF';
constexpr char16_t kLastByteCharacter = 0xF8F5;

// The private-use character Windows reads for the character `bytes`.
std::optional<char16_t> PrivateUseCharacter(std::string_view bytes) {
  if (bytes.size() == 1) {
    if (bytes[0] == kLastByte) return kLastByteCharacter;
    return std::nullopt;
  }
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const auto trail = static_cast<unsigned char>(bytes[1]);
  for (const PrivateUseRun& run : kPrivateUseRuns) {
    if (run.lead == lead && trail >= run.first && trail <= run.last) {
      return static_cast<char16_t>(run.first_character + (trail - run.first));
    }
  }
  return std::nullopt;
}

// The bytes Windows writes for the private-use character `c`.
std::optional<std::string> PrivateUseBytes(char16_t c) {
  if (c < 0xE000 || c > 0xF8FF) return std::nullopt;
  if (c == kLastByteCharacter) return std::string(1, kLastByte);
  for (const PrivateUseRun& run : kPrivateUseRuns) {
    const int offset = c - run.first_character;
    if (offset >= 0 && offset <= run.last - run.first) {
      return std::string{static_cast<char>(run.lead), static_cast<char>(run.first + offset)};
    }
  }
  return std::nullopt;
}

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw Failure("Unable to convert code page 936: the C library has no CP936 converter");
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts `in` onto the end of `out` as far as it goes; what is left of
  // `in` is the part that did not convert (empty on success).
  void Convert(std::string_view& in, std::string& out) {
    char* source = const_cast<char*>(in.data());
    std::size_t source_left = in.size();
    while (source_left > 0) {
      char buffer[256];
      char* target = buffer;
      std::size_t target_left = sizeof buffer;
      const std::size_t result = iconv(cd_, &source, &source_left, &target, &target_left);
      out.append(buffer, static_cast<std::size_t>(target - buffer));
      if (result == static_cast<std::size_t>(-1) && errno != E2BIG) break;
    }
    in = in.substr(in.size() - source_left);
  }

 private:
  iconv_t cd_;
};

// The other side of each conversion is the C library's wide characters
// (UTF-32 in the machine's byte order), which it converts without loading
// another module; code page 936 holds no character beyond U+FFFF.
static_assert(sizeof(wchar_t) == 4);

std::string WideBytes(std::u16string_view text) {
  std::string bytes(text.size() * sizeof(wchar_t), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = static_cast<wchar_t>(text[i]);
    std::memcpy(bytes.data() + i * sizeof c, &c, sizeof c);
  }
  return bytes;
}

void AppendWide(std::string_view bytes, std::u16string& out) {
  for (std::size_t i = 0; i + sizeof(wchar_t) <= bytes.size(); i += sizeof(wchar_t)) {
    wchar_t c;
    std::memcpy(&c, bytes.data() + i, sizeof c);
    out += static_cast<char16_t>(c);
  }
}

// Code page 936 as UTF-16. `replacing`: a lead byte without its trail byte
// becomes U+FFFD; otherwise it makes the whole conversion fail.
std::optional<std::u16string> ReadCodePage(std::string_view bytes, bool replacing) {
  Iconv reader("WCHAR_T", "CP936");
  std::u16string out;
  const auto convert = [&](std::string_view run) {
    std::string wide;
    for (;;) {
      reader.Convert(run, wide);
      if (run.empty()) break;
      if (!replacing) return false;
      AppendWide(wide, out);
      wide.clear();
      out += u'\uFFFD';
      run.remove_prefix(1);
    }
    AppendWide(wide, out);
    return true;
  };
  std::size_t start = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = encodings::code_page::CharLength(bytes, at);
    if (const auto own = PrivateUseCharacter(bytes.substr(at, length))) {
      if (!convert(bytes.substr(start, at - start))) return std::nullopt;
      out += *own;
      start = at + length;
    }
    at += length;
  }
  if (!convert(bytes.substr(start))) return std::nullopt;
  return out;
}

// UTF-16 as code page 936. `replacing`: a character without a code page 936
// form becomes '?'; otherwise it makes the whole conversion fail.
std::optional<std::string> WriteCodePage(std::u16string_view text, bool replacing) {
  Iconv writer("CP936", "WCHAR_T");
  std::string out;
  const auto convert = [&](std::u16string_view run) {
    const std::string wide = WideBytes(run);
    std::string_view left = wide;
    for (;;) {
      writer.Convert(left, out);
      if (left.empty()) return true;
      if (!replacing) return false;
      out += '?';
      left.remove_prefix(sizeof(wchar_t));
    }
  };
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (const auto own = PrivateUseBytes(text[at])) {
      if (!convert(text.substr(start, at - start))) return std::nullopt;
      out += *own;
      start = at + 1;
    }
  }
  if (!convert(text.substr(start))) return std::nullopt;
  return out;
}

// UTF-8 as UTF-16. `replacing`: each maximal part of an ill-formed sequence
// becomes U+FFFD; otherwise it makes the whole conversion fail.
std::optional<std::u16string> ReadUtf8(std::string_view utf8, bool replacing) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t c = 0;
    // The second byte's range follows from the lead byte, so that no
    // overlong form, surrogate or character beyond U+10FFFF passes.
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
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07u;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    std::size_t taken = length == 0 ? 0 : 1;
    while (taken > 0 && taken < length && at + taken < utf8.size()) {
      const unsigned char next = byte(taken);
      if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) break;
      c = c << 6 | (next & 0x3Fu);
      ++taken;
    }
    if (length == 0 || taken < length) {
      if (!replacing) return std::nullopt;
      out += u'\uFFFD';
      at += taken == 0 ? 1 : taken;
      continue;
    }
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    at += length;
  }
  return out;
}

}  // namespace

namespace converter {

std::optional<std::u16string> DecodeCodePage(std::string_view bytes) {
  auto text = ReadCodePage(bytes, false);
  // Some bytes read as a character that is written otherwise.
  if (!text || WriteCodePage(*text, false) != bytes) return std::nullopt;
  return text;
}

std::optional<std::string> EncodeCodePage(std::u16string_view text) {
  auto bytes = WriteCodePage(text, false);
  if (!bytes || ReadCodePage(*bytes, false) != text) return std::nullopt;
  return bytes;
}

std::optional<std::u16string> DecodeUtf8(std::string_view utf8) { return ReadUtf8(utf8, false); }

std::string EncodeUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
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
  return out;
}

std::u16string ToLower(std::u16string_view text) {
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  std::u16string out(text);
  if (unicode == locale_t{}) return out;
  for (char16_t& unit : out) {
    if (unit < 0xD800 || unit >= 0xE000) {
      unit = static_cast<char16_t>(towlower_l(static_cast<wint_t>(unit), unicode));
    }
  }
  return out;
}

}  // namespace converter

namespace file_encoding {

std::string CodePageToUtf8(std::string_view code_page) {
  return encodings::EncodeUtf8(ReadCodePage(code_page, true).value_or(u""));
}

std::string Utf8ToCodePage(std::string_view utf8) {
  std::u16string utf16 = ReadUtf8(utf8, true).value_or(u"");
  // Code page 936 holds no character beyond U+FFFF: like Windows, each of
  // the two units of such a character becomes a '?'.
  for (char16_t& unit : utf16) {
    if (unit >= 0xD800 && unit < 0xE000) unit = u'?';
  }
  return WriteCodePage(utf16, true).value_or("");
}

}  // namespace file_encoding
}  // namespace storeconfig::platform
