// The terminal (on Windows the console) and the standard streams as each
// system has them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace storeconfig::cli::system {

// Whether the locale of the environment (LC_ALL, LC_CTYPE, LANG) speaks code
// page 936. Always false on Windows, whose command line and console are
// read and written as UTF-16.
bool LocaleIsCodePage936();

// Whether standard output is a terminal (on Windows a console, which the
// program writes as Unicode) rather than a file or a pipe.
bool OutputIsTerminal();

// Whether standard input is a terminal (a console).
bool InputIsTerminal();

// One line typed at the terminal into `line`, as the program reads text
// (on Windows the console's UTF-16 made UTF-8); false at the end of input.
bool ReadTerminalLine(std::string& line);

// Standard input that is no terminal, whole, byte for byte.
std::string ReadWholeInput();

// `bytes`, which are no UTF-8, as UTF-8 where the system has another
// encoding for text files (the ANSI code page on Windows, for a file saved
// as "ANSI"); nothing where it has none or they are no such text either.
std::optional<std::string> OtherInputEncodingToUtf8(std::string_view bytes);

// Why a value read from the command line or standard input is no text,
// after "KEY: ": the encodings this system allows there.
std::string_view UndecodableValue();

// Turns the terminal's echo off for the scope; Ctrl-C and the other
// signals that end the program turn it on again first.
class NoEcho {
 public:
  NoEcho();
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;
  ~NoEcho();

 private:
  bool active_ = false;
};

}  // namespace storeconfig::cli::system
