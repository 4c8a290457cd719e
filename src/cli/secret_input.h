#pragma once

#include <string>
#include <string_view>

namespace storeconfig::cli {

// One line of standard input, without its line end; from a prompt that does
// not echo when standard input is a terminal. Input that is no terminal is
// UTF-8, with or without a byte-order mark, or UTF-16 with one, and on
// Windows also the ANSI code page. Throws UsageError at the end of the
// input, and for UTF-16 without its mark or big-endian, naming it.
std::string ReadSecret(std::string_view key);

// Whether standard input, not a terminal, holds more than the lines read
// so far.
bool MoreInput();

}  // namespace storeconfig::cli
