#include "cli/terminal_charset.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <streambuf>

#include "text/code_page_text.h"

namespace storeconfig::cli {

bool LocaleIsCodePage936() {
#ifdef _WIN32
  return false;
#else
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const std::string_view codeset = ::nl_langinfo(CODESET);
  return codeset == "GBK" || codeset == "GB2312" || codeset == "GB18030" || codeset == "CP936";
#endif
}

#ifdef _WIN32
namespace {

// Whether `handle` is a console rather than a file or a pipe.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace
#endif

bool OutputIsTerminal() {
#ifdef _WIN32
  return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE));
#else
  return ::isatty(STDOUT_FILENO) != 0;
#endif
}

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
    const bool pair = (*unicode)[i] >= 0xD800 && (*unicode)[i] < 0xDC00 && i + 1 < unicode->size();
    const std::size_t length = pair ? 2 : 1;
    const auto bytes = text::ToCodePage(std::u16string_view(*unicode).substr(i, length));
    out += bytes ? *bytes : std::string("?");
    i += length;
  }
  return out;
}

namespace {

// Output collected a line at a time and handed to Write, which converts
// it on its way out.
class LineBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (c == '\n' && !Pass()) return traits_type::eof();
    return c;
  }
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    pending_.append(data, static_cast<std::size_t>(count));
    if (pending_.find('\n') != std::string::npos && !Pass()) return 0;
    return count;
  }
  int sync() override { return Pass() && Flush() ? 0 : -1; }

  // Writes `utf8` out; false when the write failed.
  virtual bool Write(const std::string& utf8) = 0;
  virtual bool Flush() { return true; }
  bool Pass() {
    if (pending_.empty()) return true;
    std::string text;
    text.swap(pending_);
    return Write(text);
  }

 private:
  std::string pending_;
};

// Writes what it is given to `target` in code page 936.
class OutputBuffer : public LineBuffer {
 public:
  explicit OutputBuffer(std::streambuf* target) : target_(target) {}

 private:
  bool Write(const std::string& utf8) override {
    const std::string converted = Utf8ToTerminal(utf8);
    const auto size = static_cast<std::streamsize>(converted.size());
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

struct CodePageTerminal::Buffers {
  Buffers()
      : in(std::cin.rdbuf()),
        out(std::cout.rdbuf()),
        err(std::cerr.rdbuf()),
        original_in(std::cin.rdbuf(&in)),
        original_out(std::cout.rdbuf(&out)),
        original_err(std::cerr.rdbuf(&err)) {}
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

#ifdef _WIN32
namespace {

// `text` with its lines ended as Windows' text files end them, CR LF.
std::string WithCrlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool HighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool LowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// Writes UTF-8 to a standard handle the way Windows programs write there, a
// line at a time, its lines ended CR LF.
class HandleBuffer : public LineBuffer {
 public:
  explicit HandleBuffer(DWORD which) : handle_(GetStdHandle(which)) {
    console_ = IsConsole(handle_);
    const char* utf8 = std::getenv(kUtf8OutputVariable);
    if (utf8 != nullptr && std::string_view(utf8) == "1") {
      code_page_ = CP_UTF8;
    } else {
      code_page_ = GetConsoleOutputCP();
      if (code_page_ == 0) code_page_ = GetACP();
    }
  }
  ~HandleBuffer() override { Pass(); }

 private:
  bool Write(const std::string& given) override {
    const std::string text = WithCrlf(given);
    if (code_page_ == CP_UTF8 && !console_) return WriteBytes(text);
    const auto unicode = text::FromUtf8(text);
    if (!unicode) return WriteBytes(text);
    if (console_) {
      const auto* wide = reinterpret_cast<const wchar_t*>(unicode->data());
      DWORD written = 0;
      return WriteConsoleW(handle_, wide, static_cast<DWORD>(unicode->size()), &written, nullptr) !=
             0;
    }
    const std::wstring shown = OneMarkPerCharacter(*unicode);
    const int length = static_cast<int>(shown.size());
    const int size =
        WideCharToMultiByte(code_page_, 0, shown.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(code_page_, 0, shown.data(), length, bytes.data(), size, nullptr, nullptr);
    return WriteBytes(bytes);
  }
  // `unicode` with each surrogate pair the code page lacks (an emoji, in
  // code page 936 every character past U+FFFF) made one "?": the system
  // would show two, one for each half. A character of the basic plane that
  // the code page lacks is one "?" already.
  std::wstring OneMarkPerCharacter(std::u16string_view unicode) const {
    std::wstring shown;
    shown.reserve(unicode.size());
    for (std::size_t i = 0; i < unicode.size(); ++i) {
      const wchar_t unit = static_cast<wchar_t>(unicode[i]);
      if (!HighSurrogate(unicode[i]) || i + 1 == unicode.size() || !LowSurrogate(unicode[i + 1])) {
        shown += unit;
        continue;
      }
      const wchar_t pair[2] = {unit, static_cast<wchar_t>(unicode[++i])};
      char bytes[8];
      BOOL lacked = FALSE;
      const int size =
          WideCharToMultiByte(code_page_, 0, pair, 2, bytes, sizeof bytes, nullptr, &lacked);
      if (size > 0 && !lacked) {
        shown.append(pair, 2);
      } else {
        shown += L'?';
      }
    }
    return shown;
  }
  bool WriteBytes(std::string_view bytes) {
    DWORD written = 0;
    return WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) !=
           0;
  }

  HANDLE handle_;
  bool console_ = false;
  UINT code_page_ = CP_UTF8;
};

}  // namespace

struct WindowsOutput::Buffers {
  Buffers()
      : out(STD_OUTPUT_HANDLE),
        err(STD_ERROR_HANDLE),
        original_out(std::cout.rdbuf(&out)),
        original_err(std::cerr.rdbuf(&err)) {}
  ~Buffers() {
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(original_out);
    std::cerr.rdbuf(original_err);
  }
  Buffers(const Buffers&) = delete;
  Buffers& operator=(const Buffers&) = delete;

  HandleBuffer out;
  HandleBuffer err;
  std::streambuf* original_out;
  std::streambuf* original_err;
};

WindowsOutput::WindowsOutput() : buffers_(std::make_unique<Buffers>()) {}

WindowsOutput::~WindowsOutput() = default;
#endif

}  // namespace storeconfig::cli
