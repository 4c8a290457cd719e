#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/line_buffer.h"
#include "cli/system/output.h"
#include "text/code_page_text.h"

namespace storeconfig::cli::system {
namespace {

// The environment variable through which a script asks for UTF-8 output
// ("1"), whatever the console's code page.
constexpr char kUtf8OutputVariable[] = "STORECONFIG_OUTPUT_UTF8";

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
    DWORD mode = 0;
    console_ = GetConsoleMode(handle_, &mode) != 0;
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

struct SystemOutput::Buffers {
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

SystemOutput::SystemOutput() : buffers_(std::make_unique<Buffers>()) {}

SystemOutput::~SystemOutput() = default;

}  // namespace storeconfig::cli::system
