/*
 * Serves the console and the standard streams through Win32 console calls and the C runtime. A
 * typed line is gathered as UTF-16 and converted whole, while piped input goes to the caller as
 * raw bytes to decode. NoEcho and its Ctrl-C handler share saved_console_mode, so only one NoEcho
 * may be alive at a time.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <iterator>

#include "cli/system/console.h"
#include "text/code_page_text.h"

namespace storeconfig::cli::system {

bool LocaleIsCodePage936() { return false; }

bool OutputIsTerminal() {
  // GetConsoleMode succeeds only on a console handle, so a file or a pipe gives false.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool InputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

bool ReadTerminalLine(std::string& line) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  std::u16string typed;
  for (;;) {
    wchar_t unit = 0;
    DWORD read = 0;
    if (!ReadConsoleW(input, &unit, 1, &read, nullptr) || read == 0) return !typed.empty();
    // The carriage return before the line feed stays in the text; ReadSecret drops it.
    if (unit == L'\n') break;
    typed += static_cast<char16_t>(unit);
  }
  line = text::ToUtf8(typed);
  return true;
}

std::string ReadWholeInput() {
  // Must precede the first read: text mode would turn 0D 0A into 0A, shifting the UTF-16 units
  // after it.
  _setmode(_fileno(stdin), _O_BINARY);  // UTF-16 as it came
  return std::string(std::istreambuf_iterator<char>(std::cin), {});
}

std::optional<std::string> OtherInputEncodingToUtf8(std::string_view bytes) {
  const int size = static_cast<int>(bytes.size());
  // This call only measures; it gives 0 for empty input or a byte the code page lacks.
  const int length =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::u16string units(static_cast<std::size_t>(length), u'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size,
                      reinterpret_cast<wchar_t*>(units.data()), length);
  return text::ToUtf8(units);
}

std::string_view UndecodableValue() {
  return "the value is no text in an encoding standard input may have (UTF-8, UTF-16 with its "
         "byte-order mark, or the ANSI code page)";
}

namespace {

// The console's mode before the echo went off, for a Ctrl-C at the prompt.
DWORD saved_console_mode = 0;

BOOL WINAPI RestoreOnCtrlC(DWORD /*event*/) {
  SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), saved_console_mode);
  return FALSE;  // and end as the system ends a program on Ctrl-C
}

}  // namespace

NoEcho::NoEcho() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!GetConsoleMode(input, &saved_console_mode)) return;
  // Registered after the mode is saved, so the handler never restores an unset one.
  SetConsoleCtrlHandler(&RestoreOnCtrlC, TRUE);
  active_ = SetConsoleMode(input, saved_console_mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
}

NoEcho::~NoEcho() {
  if (active_) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), saved_console_mode);
  SetConsoleCtrlHandler(&RestoreOnCtrlC, FALSE);
}

}  // namespace storeconfig::cli::system
