#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <iterator>

#include "cli/system/console.h"

namespace storeconfig::cli::system {

namespace {

// The locale the environment names for the character set: LC_ALL, else
// LC_CTYPE, else LANG, the first that is set and not empty ("" for none).
std::string_view CharacterSetLocale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

// Whether `name` says that its character set is no code page 936 without
// the locale's files: the C locale, or a name that spells its character
// set as UTF-8. Loading the locale costs a read of its files (and of the
// alias list, for a name the locale archive lacks) that the answer does
// not need then.
bool PlainlyNotCodePage936(std::string_view name) {
  if (name.empty() || name == "C" || name == "POSIX") return true;
  if (name.find('/') != std::string_view::npos) return false;  // a locale's folder
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;  // zh_CN is GB2312
  std::string codeset;
  for (const char c : name.substr(dot + 1, name.find('@', dot) - dot - 1)) {
    if (c != '-' && c != '_')
      codeset += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return codeset == "utf8";
}

}  // namespace

bool LocaleIsCodePage936() {
  if (PlainlyNotCodePage936(CharacterSetLocale())) return false;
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

}  // namespace storeconfig::cli::system
