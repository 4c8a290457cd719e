// Files marked with a byte-order mark: UTF-8 (EF BB BF) or UTF-16
// little-endian (FF FE). Their values reach callers as code page 936 text,
// as the Windows private-profile functions hand them over, and values
// written into them are converted back. An unmarked file is code page 936.
#pragma once

#include <string>
#include <string_view>

namespace storeconfig::encodings::file_encoding {

enum class Kind { kCodePage936, kUtf8, kUtf16Le };

Kind Detect(std::string_view file);
// The byte-order mark of `kind` (empty for code page 936).
std::string_view Mark(Kind kind);

// With the platform's converter: the C library's, or the Windows API.
// A character code page 936 cannot hold becomes '?'.
std::string CodePageToUtf8(std::string_view code_page);
std::string Utf8ToCodePage(std::string_view utf8);

// Lossless both ways, unpaired surrogates included.
std::string Utf16LeToUtf8(std::string_view utf16le);
std::string Utf8ToUtf16Le(std::string_view utf8);

}  // namespace storeconfig::encodings::file_encoding
