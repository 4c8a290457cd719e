#include "cli/secret_input.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "cli/usage_error.h"
#include "encodings/file_encoding.h"
#include "text/code_page_text.h"

namespace storeconfig::cli {
namespace {

#ifdef _WIN32
bool InputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

// One line typed at the console, as UTF-8: the console hands over UTF-16.
bool ReadTerminalLine(std::string& line) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  std::u16string typed;
  for (;;) {
    wchar_t unit = 0;
    DWORD read = 0;
    if (!ReadConsoleW(input, &unit, 1, &read, nullptr) || read == 0) return !typed.empty();
    if (unit == L'\n') break;
    typed += static_cast<char16_t>(unit);
  }
  line = text::ToUtf8(typed);
  return true;
}

// The console's mode before the echo went off, for a Ctrl-C at the prompt.
DWORD saved_console_mode = 0;

BOOL WINAPI RestoreOnCtrlC(DWORD /*event*/) {
  SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), saved_console_mode);
  return FALSE;  // and end as the system ends a program on Ctrl-C
}

// Turns the console's echo off for the scope; Ctrl-C turns it on again.
class NoEcho {
 public:
  NoEcho() : input_(GetStdHandle(STD_INPUT_HANDLE)) {
    if (!GetConsoleMode(input_, &saved_console_mode)) return;
    SetConsoleCtrlHandler(&RestoreOnCtrlC, TRUE);
    active_ =
        SetConsoleMode(input_, saved_console_mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
  }
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;
  ~NoEcho() {
    if (active_) SetConsoleMode(input_, saved_console_mode);
    SetConsoleCtrlHandler(&RestoreOnCtrlC, FALSE);
  }

 private:
  HANDLE input_;
  bool active_ = false;
};
#else
bool InputIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }

bool ReadTerminalLine(std::string& line) { return static_cast<bool>(std::getline(std::cin, line)); }

// The terminal's settings before the echo went off, for a signal that ends
// the program at the prompt.
termios saved_terminal{};
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreAndEnd(int signal_number) {
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Turns the terminal's echo off for the scope; Ctrl-C and the other
// signals that end the program turn it on again first.
class NoEcho {
 public:
  NoEcho() {
    if (::tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return;
    struct sigaction restore {};
    restore.sa_handler = &RestoreAndEnd;
    sigemptyset(&restore.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], &restore, &previous_[i]);
    }
    termios quiet = saved_terminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;
  ~NoEcho() {
    if (active_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
  }

 private:
  struct sigaction previous_[std::size(kEndingSignals)]{};
  bool active_ = false;
};
#endif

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
#ifdef _WIN32
  if (!text::FromUtf8(bytes)) {
    const int size = static_cast<int>(bytes.size());
    const int length =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length > 0) {
      std::u16string units(static_cast<std::size_t>(length), u'\0');
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size,
                          reinterpret_cast<wchar_t*>(units.data()), length);
      return text::ToUtf8(units);
    }
  }
#endif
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
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);  // UTF-16 as it came
#endif
    text_ = DecodeInput(std::string(std::istreambuf_iterator<char>(std::cin), {}));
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
  if (InputIsTerminal()) {
    std::cerr << key << ": " << std::flush;
    {
      NoEcho quiet;
      read = ReadTerminalLine(line);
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

bool MoreInput() { return !InputIsTerminal() && Piped().More(); }

}  // namespace storeconfig::cli
