// Code page 936 on Linux: the table the build writes from the C library's
// CP936 converter and the private-use codes of Windows (cp936_table.h), so
// that every code reads and writes as on Windows and no run loads a
// converter module.
#include <locale.h>
#include <wctype.h>

#include <optional>
#include <string>

#include "encodings/code_page.h"
#include "encodings/converter.h"
#include "encodings/cp936_table.h"
#include "encodings/unicode.h"

namespace storeconfig::encodings {
namespace {

// The character the code at `at` reads as, and its length; kNoCharacter
// for a byte that starts no character (a lead byte without its trail).
char16_t ReadCode(std::string_view bytes, std::size_t at, std::size_t& length) {
  length = code_page::CharLength(bytes, at);
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (length == 1) return kSingleByteCharacters[lead];
  const auto trail = static_cast<unsigned char>(bytes[at + 1]);
  return kDoubleByteCharacters[(lead - kFirstLead) * kTrailCount + (trail - kFirstTrail)];
}

// Code page 936 as UTF-16. `replacing`: a byte that starts no character
// becomes U+FFFD, and the text goes on at the next byte; otherwise it makes
// the whole conversion fail.
std::optional<std::u16string> ReadCodePage(std::string_view bytes, bool replacing) {
  std::u16string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t length;
    const char16_t c = ReadCode(bytes, at, length);
    if (c != kNoCharacter) {
      out += c;
      at += length;
    } else if (replacing) {
      out += u'\uFFFD';
      ++at;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// UTF-16 as code page 936. `replacing`: a character without a code page 936
// form becomes '?'; otherwise it makes the whole conversion fail.
std::optional<std::string> WriteCodePage(std::u16string_view text, bool replacing) {
  std::string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    const std::uint16_t code = kCodes[c];
    if (code == kNoCode) {
      if (!replacing) return std::nullopt;
      out += '?';
    } else if (code < 0x100) {
      out += static_cast<char>(code);
    } else {
      out += static_cast<char>(code >> 8);
      out += static_cast<char>(code & 0xFF);
    }
  }
  return out;
}

}  // namespace

const bool kFileNamesAreUtf8 = true;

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

std::u16string ToLower(std::u16string_view text) {
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  std::u16string out(text);
  if (unicode == locale_t{}) return out;
  for (char16_t& unit : out) {
    if (!IsSurrogate(unit)) {
      unit = static_cast<char16_t>(towlower_l(static_cast<wint_t>(unit), unicode));
    }
  }
  return out;
}

std::string CodePageToUtf8(std::string_view code_page) {
  return EncodeUtf8(ReadCodePage(code_page, true).value_or(u""));
}

std::string Utf8ToCodePage(std::string_view utf8) {
  std::u16string utf16 = Utf8ToUtf16(utf8, IllFormed::kReplace).value_or(u"");
  // Code page 936 holds no character beyond U+FFFF: like Windows, each of
  // the two units of such a character becomes a '?'.
  for (char16_t& unit : utf16) {
    if (IsSurrogate(unit)) unit = u'?';
  }
  return WriteCodePage(utf16, true).value_or("");
}

}  // namespace storeconfig::encodings
