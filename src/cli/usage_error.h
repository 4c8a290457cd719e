#pragma once

#include <stdexcept>

namespace storeconfig::cli {

// A command line the program cannot act on: exit code 2, nothing written.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace storeconfig::cli
