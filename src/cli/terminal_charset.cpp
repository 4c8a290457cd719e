/*
 * Converts between UTF-8 and code page 936 at the standard streams. While an active
 * CodePageTerminal lives, std::cin reads through an InputBuffer and std::cout and std::cerr write
 * through OutputBuffers, each wrapping the stream's former buffer. The conversions themselves are
 * the two free functions, which also work alone on a single string.
 */
#include "cli/terminal_charset.h"

#include <iostream>
#include <streambuf>

#include "cli/line_buffer.h"
#include "text/code_page_text.h"

namespace storeconfig::cli {

// All or nothing: one invalid byte leaves the whole string unconverted, not just that byte.
std::string TerminalToUtf8(std::string_view code_page_bytes) {
  if (!text::IsCodePageText(code_page_bytes)) return std::string(code_page_bytes);
  return text::ToUtf8(text::ToUnicode(code_page_bytes));
}

std::string Utf8ToTerminal(std::string_view utf8) {
  const auto unicode = text::FromUtf8(utf8);
  if (!unicode) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < unicode->size();) {
    // A surrogate pair is converted as one piece. For "a" and an emoji, three units, the pieces
    // have lengths 1 and 2, so an emoji without a code page form gives one "?" and not two.
    const bool pair = (*unicode)[i] >= 0xD800 && (*unicode)[i] < 0xDC00 && i + 1 < unicode->size();
    const std::size_t length = pair ? 2 : 1;
    const auto bytes = text::ToCodePage(std::u16string_view(*unicode).substr(i, length));
    out += bytes ? *bytes : std::string("?");
    i += length;
  }
  return out;
}

namespace {

// Writes what it is given to `target` in code page 936.
class OutputBuffer : public LineBuffer {
 public:
  explicit OutputBuffer(std::streambuf* target) : target_(target) {}

 private:
  bool Write(const std::string& utf8) override {
    const std::string converted = Utf8ToTerminal(utf8);
    const auto size = static_cast<std::streamsize>(converted.size());
    // Compared with the converted length, as the two differ: a common Chinese character is three
    // bytes in UTF-8 and two in code page 936.
    return target_->sputn(converted.data(), size) == size;
  }
  bool Flush() override { return target_->pubsync() == 0; }

  std::streambuf* target_;
};

// Reads from `source` a line at a time, converted.
class InputBuffer : public std::streambuf {
 public:
  explicit InputBuffer(std::streambuf* source) : source_(source) {}

 protected:
  // Takes bytes up to a line feed, so a two-byte character is never split between conversions: its
  // second byte cannot be 0x0A. A last line without a line feed is still delivered, and the call
  // after it reports the end. The get area points into current_, which must stay unchanged until
  // it is read out.
  int_type underflow() override {
    std::string line;
    for (int_type c = source_->sbumpc(); !traits_type::eq_int_type(c, traits_type::eof());
         c = source_->sbumpc()) {
      line += traits_type::to_char_type(c);
      if (c == '\n') break;
    }
    if (line.empty()) return traits_type::eof();
    current_ = TerminalToUtf8(line);
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    return traits_type::to_int_type(current_.front());
  }

 private:
  std::streambuf* source_;
  std::string current_;
};

}  // namespace

// The order of the members matters: the three wrappers take the streams' present buffers before
// the rdbuf calls below install the wrappers. The other way round, a wrapper would wrap itself.
struct CodePageTerminal::Buffers {
  Buffers()
      : in(std::cin.rdbuf()),
        out(std::cout.rdbuf()),
        err(std::cerr.rdbuf()),
        original_in(std::cin.rdbuf(&in)),
        original_out(std::cout.rdbuf(&out)),
        original_err(std::cerr.rdbuf(&err)) {}
  // Flushes while the wrappers are still installed, so that pending text is converted, then puts
  // the old buffers back before the wrappers are destroyed.
  ~Buffers() {
    std::cout.flush();
    std::cerr.flush();
    std::cin.rdbuf(original_in);
    std::cout.rdbuf(original_out);
    std::cerr.rdbuf(original_err);
  }
  Buffers(const Buffers&) = delete;
  Buffers& operator=(const Buffers&) = delete;

  InputBuffer in;
  OutputBuffer out;
  OutputBuffer err;
  std::streambuf* original_in;
  std::streambuf* original_out;
  std::streambuf* original_err;
};

CodePageTerminal::CodePageTerminal(bool active)
    : buffers_(active ? std::make_unique<Buffers>() : nullptr) {}

CodePageTerminal::~CodePageTerminal() = default;

}  // namespace storeconfig::cli
