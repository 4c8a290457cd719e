// Turns the server address and the password into hexadecimal text and back,
// in the form the store's client application reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace storeconfig::settings {

// Scrambles `plain` with `key`, headed by a random start value: 2 + 2n capital
// hexadecimal digits for n bytes. Never fails.
std::string ScrambleText(std::string_view plain, std::string_view key);

// Reverses ScrambleText. Throws EConvertError when a pair that is read is not
// hexadecimal (the empty text included). A single leftover character is
// never read.
std::string UnscrambleText(std::string_view scrambled, std::string_view key);

namespace detail {
// ScrambleText with a given start value instead of a random one.
std::string ScrambleWithStartValue(std::string_view plain, std::string_view key,
                                   std::uint8_t start);
}  // namespace detail

}  // namespace storeconfig::settings
