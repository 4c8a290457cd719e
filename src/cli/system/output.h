// Standard output and standard error as the system's other programs write
// them.
#pragma once

#include <memory>

namespace storeconfig::cli::system {

// For its lifetime, std::cout and std::cerr (the program writes UTF-8) go
// out as the system's programs write. On Linux, as they are (a code page 936
// locale's terminal is CodePageTerminal's). On Windows, to a console as
// Unicode, and to a file or a pipe in the console's output code page (the
// ANSI code page where there is no console), or in UTF-8 where the
// environment variable STORECONFIG_OUTPUT_UTF8 is "1"; a character the code
// page cannot hold shows as one "?", one past U+FFFF (an emoji) too, and
// lines end CR LF, as Windows' text files do.
class SystemOutput {
 public:
  SystemOutput();
  SystemOutput(const SystemOutput&) = delete;
  SystemOutput& operator=(const SystemOutput&) = delete;
  ~SystemOutput();

 private:
  struct Buffers;
  std::unique_ptr<Buffers> buffers_;
};

}  // namespace storeconfig::cli::system
