/*
 * Scrambles bytes into hexadecimal pairs and back. Each byte is added to the scrambled byte before
 * it, modulo 255, and XORed with the next key character; the first pair is the start value that
 * begins this chain. Unscrambling walks the same chain with a fresh KeyCycle, so both directions
 * must use the same key.
 */
#include "settings/scrambler.h"

#include <chrono>
#include <cstdint>
#include <random>

#include "platform/errors.h"

namespace storeconfig::settings {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHexPair(std::string& out, int value) {
  out += kHexDigits[(value >> 4) & 0xF];
  out += kHexDigits[value & 0xF];
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads `digits` as the text "$" + digits is read as an integer: at least
// one character, every one a hexadecimal digit, nothing skipped.
int HexToInt(std::string_view digits) {
  // The callers pass at most two characters, so the result stays within 0 to 255.
  int value = 0;
  bool ok = !digits.empty();
  for (char c : digits) {
    const int d = HexDigitValue(c);
    if (d < 0) {
      ok = false;
      break;
    }
    value = value * 16 + d;
  }
  if (!ok) {
    throw EConvertError("'$" + std::string(digits) + "' is not a valid integer value");
  }
  return value;
}

// 1-based position in the key, cycling 1, 2, ..., key length, 1, ...
class KeyCycle {
 public:
  explicit KeyCycle(std::string_view key) : key_(key) {}
  int Next() {
    if (position_ < key_.size()) {
      ++position_;
    } else {
      position_ = 1;
    }
    // The key must not be empty, as its first character is read even then. The cast keeps bytes
    // above 127 from turning negative.
    return static_cast<unsigned char>(key_[position_ - 1]);
  }

 private:
  std::string_view key_;
  std::size_t position_ = 0;
};

std::uint8_t DrawStartValue() {
  // Reseeded from the clock at every call.
  const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  std::mt19937 generator(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks)));
  std::uniform_int_distribution<int> start(0, 255);
  return static_cast<std::uint8_t>(start(generator));
}

}  // namespace

namespace detail {

std::string ScrambleWithStartValue(std::string_view plain, std::string_view key,
                                   std::uint8_t start) {
  std::string out;
  out.reserve(2 + 2 * plain.size());
  int previous = start;
  AppendHexPair(out, previous);
  KeyCycle cycle(key);
  for (char c : plain) {
    const int x = static_cast<unsigned char>(c);
    // With start 10, key character '1' (49) and plain 'A' (65), t is 75 and 75 ^ 49 is 122, so the
    // text is "0A7A".
    const int t = (previous + x) % 255;
    previous = t ^ cycle.Next();
    AppendHexPair(out, previous);
  }
  return out;
}

}  // namespace detail

std::string ScrambleText(std::string_view plain, std::string_view key) {
  return detail::ScrambleWithStartValue(plain, key, DrawStartValue());
}

std::string UnscrambleText(std::string_view scrambled, std::string_view key) {
  // An empty text throws here; a single digit is accepted as the start value and gives an empty
  // result.
  int previous = HexToInt(scrambled.substr(0, 2));
  std::string out;
  out.reserve(scrambled.size() / 2);
  KeyCycle cycle(key);
  for (std::size_t p = 2; p + 1 < scrambled.size(); p += 2) {
    const int b = HexToInt(scrambled.substr(p, 2));
    const int c = b ^ cycle.Next();
    // Undoes the modulo: for previous 10 and c 75 it gives 65; for previous 250 and c 60 the sum
    // had wrapped, and 60 - 250 + 255 is 65 again.
    const int plain = previous < c ? c - previous : c - previous + 255;
    out += static_cast<char>(static_cast<unsigned char>(plain));
    // The chain runs on the scrambled byte, not the plain one, so a changed pair alters only its
    // own byte and the next.
    previous = b;
  }
  return out;
}

}  // namespace storeconfig::settings
