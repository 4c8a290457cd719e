// The command line and the terminal in UTF-8, on every system.
#pragma once

#include <string>
#include <vector>

#include "cli/terminal_charset.h"

namespace storeconfig::cli {

// The program's arguments as UTF-8: on Windows from the wide command line
// (argv there is in the ANSI code page), elsewhere in the locale's character
// set (see terminal_charset.h). On Windows a --dir value written with a
// backslash before its closing quote ("%~dp0", "C:\门店 7\"), whose quote
// the system's rules take for a character of the value, and with it the
// rest of the line, is read as its writer meant it: the folder with its
// backslash, the rest of the line as arguments; where the rest does not
// parse then, problem() says so. For its lifetime, the output reaches a
// Windows console as Unicode and a file or pipe there in its code page (see
// WindowsOutput), and a code page 936 locale's terminal is read and written
// in code page 936.
class ProgramArguments {
 public:
  ProgramArguments(int argc, char* argv[]);
  ProgramArguments(const ProgramArguments&) = delete;
  ProgramArguments& operator=(const ProgramArguments&) = delete;
  ~ProgramArguments();

  int argc() const { return static_cast<int>(pointers_.size()) - 1; }
  char** argv() { return pointers_.data(); }
  const char* const* argv() const { return pointers_.data(); }
  // Why the command line cannot be read as its writer meant it, or "".
  const std::string& problem() const { return problem_; }

 private:
  std::vector<std::string> arguments_;
  std::vector<char*> pointers_;
  std::string problem_;
  bool code_page_;  // the terminal speaks code page 936
  CodePageTerminal terminal_;
#ifdef _WIN32
  WindowsOutput output_;
#endif
};

}  // namespace storeconfig::cli
