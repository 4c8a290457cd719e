// Conversion between the code page 936 (GBK) bytes of config.ini and the
// Unicode (UTF-16) text on screen and on the terminal. Lossless: a byte that
// is no valid code page 936 text is carried as the code unit U+DC00 + byte
// and restored on the way back, so a value the operator leaves alone goes
// back byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace storeconfig::text {

std::u16string ToUnicode(std::string_view bytes);

// Whether every byte of `bytes` is code page 936 text (nothing to escape).
bool IsCodePageText(std::string_view bytes);

// Whether unmarked bytes are UTF-8 text rather than code page 936: valid
// UTF-8 that holds characters of three bytes or more, as Chinese is in
// UTF-8 (code page 936 text of Chinese is, but for a rare few words, no
// valid UTF-8).
bool LooksLikeUtf8(std::string_view bytes);

// The code page 936 bytes of `text`, or nothing when a character has no
// code page 936 form; `unrepresentable`, when given, then receives the
// first such character (a surrogate pair counts as one).
std::optional<std::string> ToCodePage(std::u16string_view text,
                                      std::u16string* unrepresentable = nullptr);

// A message of the settings store: its own text is ASCII, file contents in
// it are code page 936, and a folder name is in the system's path encoding
// (UTF-8 on Linux, the ANSI code page on Windows).
std::u16string MessageToUnicode(std::string_view message);

// UTF-8 to and from UTF-16. FromUtf8 gives nothing for ill-formed UTF-8;
// ToUtf8 writes U+FFFD for an unpaired surrogate (an escaped byte).
std::optional<std::u16string> FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view text);

}  // namespace storeconfig::text
