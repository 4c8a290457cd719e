#include "cli/secret_input.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <iostream>

#include "cli/usage_error.h"
#include "text/code_page_text.h"

namespace cli {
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

// Turns the console's echo off for the scope.
class NoEcho {
 public:
  NoEcho() : input_(GetStdHandle(STD_INPUT_HANDLE)) {
    if (!GetConsoleMode(input_, &saved_)) return;
    active_ = SetConsoleMode(input_, saved_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
  }
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;
  ~NoEcho() {
    if (active_) SetConsoleMode(input_, saved_);
  }

 private:
  HANDLE input_;
  DWORD saved_ = 0;
  bool active_ = false;
};
#else
bool InputIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }

bool ReadTerminalLine(std::string& line) { return static_cast<bool>(std::getline(std::cin, line)); }

// Turns the terminal's echo off for the scope.
class NoEcho {
 public:
  NoEcho() {
    if (::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;
  ~NoEcho() {
    if (active_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }

 private:
  termios saved_{};
  bool active_ = false;
};
#endif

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
    read = static_cast<bool>(std::getline(std::cin, line));
  }
  if (!read) {
    throw UsageError(std::string(key) + ": no value on standard input");
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace cli
