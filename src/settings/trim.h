#pragma once

#include <string>
#include <string_view>

namespace storeconfig::settings {

// Removes every leading and trailing byte of value 32 or less (blanks and
// control characters). Bytes of double-byte characters are all above 32.
std::string Trim(std::string_view text);

}  // namespace storeconfig::settings
