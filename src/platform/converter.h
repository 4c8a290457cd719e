// The platform's text converters: the C library's on Linux, the system's own
// tables on Windows. Every conversion between code page 936, UTF-8 and UTF-16 in the
// project goes through them.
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

// The system's lower-case mapping of `text`.
std::u16string ToLower(std::u16string_view text);

}  // namespace storeconfig::encodings
