#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <iostream>
#include <iterator>

#include "cli/system/console.h"

namespace cli::system {

bool LocaleIsCodePage936() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const std::string_view codeset = ::nl_langinfo(CODESET);
  return codeset == "GBK" || codeset == "GB2312" || codeset == "GB18030" || codeset == "CP936";
}

bool OutputIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

bool InputIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }

bool ReadTerminalLine(std::string& line) { return static_cast<bool>(std::getline(std::cin, line)); }

std::string ReadWholeInput() { return std::string(std::istreambuf_iterator<char>(std::cin), {}); }

std::optional<std::string> OtherInputEncodingToUtf8(std::string_view /*bytes*/) {
  return std::nullopt;
}

std::string_view UndecodableValue() {
  return "the value is no text in the terminal's character set";
}

namespace {

// The terminal's settings before the echo went off, and the signals'
// handlers before ours, for a signal that ends the program at the prompt.
termios saved_terminal{};
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previous_handlers[std::size(kEndingSignals)]{};

extern "C" void RestoreAndEnd(int signal_number) {
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

NoEcho::NoEcho() {
  if (::tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return;
  struct sigaction restore {};
  restore.sa_handler = &RestoreAndEnd;
  sigemptyset(&restore.sa_mask);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    ::sigaction(kEndingSignals[i], &restore, &previous_handlers[i]);
  }
  termios quiet = saved_terminal;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
}

NoEcho::~NoEcho() {
  if (active_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    ::sigaction(kEndingSignals[i], &previous_handlers[i], nullptr);
  }
}

}  // namespace cli::system
