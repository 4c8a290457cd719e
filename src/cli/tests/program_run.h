// Runs a program the way a script does and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace cli::testing {

struct Result {
  int code = -1;
  std::string out;  // line ends as "\n"
  std::string err;
};

// Runs `program` with `args` (UTF-8) in the current folder, `input` on its
// standard input.
Result Run(const std::string& program, const std::vector<std::string>& args,
           const std::string& input = "");

}  // namespace cli::testing
