#pragma once

#include <string>
#include <string_view>

namespace storeconfig::cli {

// One line of standard input, without its line end; from a prompt that does
// not echo when standard input is a terminal. Input that is no terminal is
// UTF-8, with or without a byte-order mark, or UTF-16 with one, and on
// Windows also the ANSI code page. Throws UsageError, naming `key`, at the
// end of the input; for UTF-16 without its mark or big-endian, naming the
// encoding; and where the line of `key` holds UTF-16 that is not whole (an
// odd last byte, half a surrogate pair), never taking what stands before it
// for the value.
std::string ReadSecret(std::string_view key);

// Whether standard input, not a terminal, holds more than the lines read
// so far.
bool MoreInput();

}  // namespace storeconfig::cli
