#include "cli/secret_input.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <utility>

#include "cli/system/console.h"
#include "cli/usage_error.h"
#include "encodings/file_encoding.h"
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

// Standard input that is no terminal, as the tools that write such files
// write it: UTF-8 (a byte-order mark in front or not), UTF-16 with its
// byte-order mark (PowerShell's redirection on Windows), and on Windows
// the ANSI code page (a file saved as "ANSI"). Made UTF-8 here. UTF-16 of
// the other byte order, and UTF-16 without its mark, are refused by name.
std::string DecodeInput(std::string bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
  if (bytes.starts_with("\xFF\xFE")) {
    return encodings::file_encoding::Utf16LeToUtf8(std::string_view(bytes).substr(2));
  }
  if (bytes.starts_with("\xFE\xFF")) {
    throw UsageError("standard input is UTF-16BE; save it as UTF-16 (little-endian) or UTF-8");
  }
  if (const std::string_view order = UnmarkedUtf16(bytes); order == "UTF-16LE") {
    throw UsageError(
        "standard input is UTF-16LE without its byte-order mark; save it as UTF-8 or as UTF-16 "
        "with its mark");
  } else if (order == "UTF-16BE") {
    throw UsageError(
        "standard input is UTF-16BE without its byte-order mark; save it as UTF-8 or as UTF-16 "
        "(little-endian) with its mark");
  }
  if (!text::FromUtf8(bytes)) {
    if (auto other = system::OtherInputEncodingToUtf8(bytes)) return *std::move(other);
  }
  return bytes;
}

// That input, read whole at the first value asked for, then handed out a
// line at a time.
class PipedInput {
 public:
  bool NextLine(std::string& line) {
    Read();
    if (at_ >= text_.size()) return false;
    const std::size_t end = std::min(text_.find('\n', at_), text_.size());
    line = text_.substr(at_, end - at_);
    at_ = end + 1;
    return true;
  }
  bool More() {
    Read();
    return at_ < text_.size();
  }

 private:
  void Read() {
    if (read_) return;
    read_ = true;
    text_ = DecodeInput(system::ReadWholeInput());
  }

  bool read_ = false;
  std::string text_;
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
    read = Piped().NextLine(line);
  }
  if (!read) {
    throw UsageError(std::string(key) + ": no value on standard input");
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool MoreInput() { return !system::InputIsTerminal() && Piped().More(); }

}  // namespace storeconfig::cli
