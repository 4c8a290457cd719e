// Runs a program the way a script does and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace storeconfig::cli::testing {

struct Result {
  int code = -1;
  std::string out;  // line ends as "\n"
  std::string err;
  std::string out_bytes;  // as the program wrote them, line ends included
  std::string err_bytes;
};

// Runs `program` with `args` (UTF-8) in the current folder, `input` on its
// standard input.
Result Run(const std::string& program, const std::vector<std::string>& args,
           const std::string& input = "");

// Windows only (program_run.cpp): runs `program` with `arguments` (UTF-8) as the rest of its
// command line, word for word as a batch file or a shortcut hands it over: the program splits it by
// the system's rules.
Result RunCommandLine(const std::string& program, const std::string& arguments,
                      const std::string& input = "");

}  // namespace storeconfig::cli::testing
