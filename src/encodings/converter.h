// Code page 936, in which config.ini is written, to and from Unicode: the
// C library's tables on Linux, the system's own on Windows. UTF-8 goes
// through the one codec of encodings/unicode.h on both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace storeconfig::encodings {

// `bytes` as UTF-16, or nothing when some byte is no code page 936 text or
// would not come back as it was.
std::optional<std::u16string> DecodeCodePage(std::string_view bytes);

// `text` in code page 936, or nothing when some character has no code page
// 936 form of its own (no best fit, no substitute, no lone surrogate).
std::optional<std::string> EncodeCodePage(std::u16string_view text);

// Well-formed UTF-8 as UTF-16, or nothing.
std::optional<std::u16string> DecodeUtf8(std::string_view utf8);

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);

// Code page 936 as UTF-8 and back, for the values of a file marked UTF-8
// or UTF-16: a character code page 936 cannot hold becomes '?'.
std::string CodePageToUtf8(std::string_view code_page);
std::string Utf8ToCodePage(std::string_view utf8);

// Whether the system names files in UTF-8 (Linux) rather than in code page
// 936 (Windows).
extern const bool kFileNamesAreUtf8;

// The system's lower-case mapping of `text`.
std::u16string ToLower(std::u16string_view text);

}  // namespace storeconfig::encodings
