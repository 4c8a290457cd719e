#pragma once

#include <stdexcept>

namespace cli {

// A command line the program cannot act on: exit code 2, nothing written.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace cli
