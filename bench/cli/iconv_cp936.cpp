// How the C library's own converter (iconv, "CP936") maps code page 936
// against the store's converter, whose table is the one of Windows (iconv
// with the private-use cells of Windows added): every
// single byte and every two-byte code read, every character U+0000 to U+FFFF
// written. Prints how many agree, and the codes where they do not, by kind.
//   iconv_cp936
#include <iconv.h>

#include <cstdio>
#include <optional>
#include <string>

#include "encodings/converter.h"

using namespace storeconfig;

namespace {

// Returns what iconv makes of `bytes`, or nullopt where it fails: an unmapped code, or a lead byte
// with nothing after it. Both results go into the same kind of optional as the store's converter
// gives, so that `compare` can test them with ==.
std::optional<std::u16string> Read(iconv_t cd, std::string bytes) {
  // Puts the descriptor back in its initial state, since one descriptor serves every call and a
  // failed conversion before this one could have left something behind.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = bytes.data();
  std::size_t in_left = bytes.size();
  char16_t out[8];
  char* at = reinterpret_cast<char*>(out);
  std::size_t out_left = sizeof out;
  // Only -1 is failure; a positive result counts irreversible conversions and passes. The second
  // call, without input, makes iconv write out whatever it still holds back.
  if (iconv(cd, &in, &in_left, &at, &out_left) == static_cast<std::size_t>(-1) ||
      iconv(cd, nullptr, nullptr, &at, &out_left) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  // `at` now points past the last byte written, so the difference counts units: two bytes written
  // give a string of one. Reading the bytes as char16_t relies on a little-endian machine, as the
  // descriptor writes UTF-16LE.
  return std::u16string(out, static_cast<std::size_t>(reinterpret_cast<char16_t*>(at) - out));
}

std::optional<std::string> Write(iconv_t cd, char16_t unit) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // `unit` is this function's own copy, so iconv may take a pointer to it that is not const.
  char* in = reinterpret_cast<char*>(&unit);
  std::size_t in_left = sizeof unit;
  char out[8];
  char* at = out;
  std::size_t out_left = sizeof out;
  if (iconv(cd, &in, &in_left, &at, &out_left) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  return std::string(out, static_cast<std::size_t>(at - out));
}

bool PrivateUse(const std::optional<std::u16string>& text) {
  return text && text->size() == 1 && (*text)[0] >= 0xE000 && (*text)[0] <= 0xF8FF;
}

}  // namespace

int main() {
  const iconv_t reader = iconv_open("UTF-16LE", "CP936");
  const iconv_t writer = iconv_open("CP936", "UTF-16LE");
  if (reader == reinterpret_cast<iconv_t>(-1) || writer == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "iconv has no CP936\n");
    return 1;
  }
  int codes = 0, agree = 0, private_use = 0, other = 0;
  // Two refusals compare equal, so a code that neither converter reads counts as alike.
  const auto compare = [&](const std::string& bytes) {
    ++codes;
    const auto windows = encodings::DecodeCodePage(bytes);
    const auto c_library = Read(reader, bytes);
    if (windows == c_library) {
      ++agree;
    } else if (PrivateUse(windows) && !c_library) {
      ++private_use;
    } else {
      ++other;
      std::printf("  differs: read of");
      // Through unsigned char first: a negative char would print as FFFFFFB5 instead of B5.
      for (const char byte : bytes)
        std::printf(" %02X", static_cast<unsigned>(static_cast<unsigned char>(byte)));
      std::printf("\n");
    }
  };
  // 256 single bytes, then 126 leads times 190 trails, make 24196 codes.
  for (int byte = 0; byte < 0x100; ++byte) compare(std::string(1, static_cast<char>(byte)));
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail != 0x7F) compare({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  int characters = 0, written_alike = 0, written_private = 0, written_other = 0;
  // An int, because a char16_t would wrap to 0 after 0xFFFF and the loop would not end.
  for (int unit = 0; unit < 0x10000; ++unit) {
    // Surrogates are no characters by themselves; without these 2048, 63488 remain.
    if (unit >= 0xD800 && unit < 0xE000) continue;
    ++characters;
    const char16_t character = static_cast<char16_t>(unit);
    const auto windows = encodings::EncodeCodePage(std::u16string_view(&character, 1));
    const auto c_library = Write(writer, character);
    if (windows == c_library) {
      ++written_alike;
    } else if (unit >= 0xE000 && unit <= 0xF8FF && !c_library) {
      ++written_private;
    } else {
      ++written_other;
      // Only the first 20 are listed, but all are counted.
      if (written_other <= 20) std::printf("  differs: write of U+%04X\n", unit);
    }
  }
  std::printf(
      "read:  %d codes, %d alike; %d that Windows reads as a private-use character "
      "iconv does not read; %d other\n",
      codes, agree, private_use, other);
  std::printf(
      "write: %d characters, %d alike; %d private-use characters iconv does not write; "
      "%d other\n",
      characters, written_alike, written_private, written_other);
  iconv_close(reader);
  iconv_close(writer);
  return 0;
}
