// The command line and the terminal in UTF-8, on every system.
#pragma once

#include <string>
#include <vector>

#include "cli/system/output.h"
#include "cli/terminal_charset.h"

namespace storeconfig::cli {

// The program's arguments as UTF-8 (see system::CommandLine). For its
// lifetime, the output goes out as the system's programs write (see
// system::SystemOutput), and a code page 936 locale's terminal is read and
// written in code page 936.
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
  std::string problem_;
  bool code_page_;  // the terminal speaks code page 936
  std::vector<std::string> arguments_;
  std::vector<char*> pointers_;
  CodePageTerminal terminal_;
  system::SystemOutput output_;
};

}  // namespace storeconfig::cli
