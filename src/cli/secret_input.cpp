#include "cli/secret_input.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "cli/system/console.h"
#include "cli/usage_error.h"
#include "encodings/file_encoding.h"
#include "encodings/unicode.h"
#include "text/code_page_text.h"

namespace storeconfig::cli {
namespace {

// Where `bytes` hold NUL bytes, all at odd offsets or all at even ones, as
// the high bytes of Latin letters, digits and line ends stand in UTF-16
// without a byte-order mark: the byte order's name ("UTF-16LE",
// "UTF-16BE"); "" otherwise. No value holds a NUL, so that nothing the
// tool would take is named so.
std::string_view UnmarkedUtf16(std::string_view bytes) {
  bool odd = false;
  bool even = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\0') (i % 2 == 1 ? odd : even) = true;
  }
  if (odd == even) return "";
  return odd ? "UTF-16LE" : "UTF-16BE";
}

// Standard input that is no terminal, made UTF-8, and where it is no text
// of an encoding taken, what makes it none and from where on: the refusal
// names the key whose line holds it.
struct DecodedInput {
  std::string text;
  std::string_view flaw;    // "" where the input is whole
  std::size_t flaw_at = 0;  // in `text`; 0 for the whole input
};

DecodedInput Whole(std::string text) {
  DecodedInput decoded;
  decoded.text = std::move(text);
  return decoded;
}

DecodedInput Refused(std::string_view why) {
  DecodedInput decoded;
  decoded.flaw = why;
  return decoded;
}

// The first unit of UTF-16 little-endian `bytes` that is half a character
// (a surrogate without its other half), or an odd last byte (a character
// cut off): how many bytes stand before it, and what it is.
std::optional<std::pair<std::size_t, std::string_view>> Utf16LeFlaw(std::string_view bytes) {
  const auto unit = [bytes](std::size_t at) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const char16_t c = unit(at);
    if (encodings::IsHighSurrogate(c) && at + 3 < bytes.size() &&
        encodings::IsLowSurrogate(unit(at + 2))) {
      at += 2;
    } else if (encodings::IsSurrogate(c)) {
      return std::pair(
          at, std::string_view("standard input is UTF-16 with half a character, a surrogate "
                               "without its other half"));
    }
  }
  if (bytes.size() % 2 != 0) {
    return std::pair(bytes.size() - 1,
                     std::string_view("standard input is UTF-16 of an odd number of bytes, its "
                                      "last character cut off"));
  }
  return std::nullopt;
}

// Standard input that is no terminal, as the tools that write such files
// write it: UTF-8 (a byte-order mark in front or not), UTF-16 with its
// byte-order mark (PowerShell's redirection on Windows), and on Windows
// the ANSI code page (a file saved as "ANSI"). UTF-16 of the other byte
// order, UTF-16 without its mark, and UTF-16 that is not whole are refused
// by name.
DecodedInput DecodeInput(std::string bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return Whole(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) {
    const std::string_view utf16 = std::string_view(bytes).substr(2);
    DecodedInput decoded = Whole(encodings::file_encoding::Utf16LeToUtf8(utf16));
    if (const auto flaw = Utf16LeFlaw(utf16)) {
      decoded.flaw = flaw->second;
      decoded.flaw_at =
          encodings::file_encoding::Utf16LeToUtf8(utf16.substr(0, flaw->first)).size();
    }
    return decoded;
  }
  if (bytes.starts_with("\xFE\xFF")) {
    return Refused("standard input is UTF-16BE; save it as UTF-16 (little-endian) or UTF-8");
  }
  if (const std::string_view order = UnmarkedUtf16(bytes); order == "UTF-16LE") {
    return Refused(
        "standard input is UTF-16LE without its byte-order mark; save it as UTF-8 or as "
        "UTF-16 with its mark");
  } else if (order == "UTF-16BE") {
    return Refused(
        "standard input is UTF-16BE without its byte-order mark; save it as UTF-8 or as "
        "UTF-16 (little-endian) with its mark");
  }
  if (!text::FromUtf8(bytes)) {
    if (auto other = system::OtherInputEncodingToUtf8(bytes)) return Whole(*std::move(other));
  }
  return Whole(std::move(bytes));
}

// That input, read whole at the first value asked for, then handed out a
// line at a time.
class PipedInput {
 public:
  // Throws UsageError, naming `key`, where the line is no text.
  bool NextLine(std::string_view key, std::string& line) {
    Read();
    const std::string& text = input_.text;
    const std::size_t end = std::min(text.find('\n', at_), text.size());
    if (!input_.flaw.empty() && input_.flaw_at >= at_ && input_.flaw_at <= end) {
      throw UsageError(std::string(key) + ": " + std::string(input_.flaw));
    }
    if (at_ >= text.size()) return false;
    line = text.substr(at_, end - at_);
    at_ = end + 1;
    return true;
  }
  bool More() {
    Read();
    return at_ < input_.text.size();
  }

 private:
  void Read() {
    if (read_) return;
    read_ = true;
    input_ = DecodeInput(system::ReadWholeInput());
  }

  bool read_ = false;
  DecodedInput input_;
  std::size_t at_ = 0;
};

PipedInput& Piped() {
  static PipedInput input;
  return input;
}

}  // namespace

std::string ReadSecret(std::string_view key) {
  std::string line;
  bool read = false;
  if (system::InputIsTerminal()) {
    std::cerr << key << ": " << std::flush;
    {
      const system::NoEcho quiet;
      read = system::ReadTerminalLine(line);
    }
    std::cerr << '\n';
  } else {
    read = Piped().NextLine(key, line);
  }
  if (!read) {
    throw UsageError(std::string(key) + ": no value on standard input");
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool MoreInput() { return !system::InputIsTerminal() && Piped().More(); }

}  // namespace storeconfig::cli
