#include "cli/secret_input.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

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

bool MoreInput() { return !InputIsTerminal() && std::cin.peek() != std::char_traits<char>::eof(); }

}  // namespace cli
