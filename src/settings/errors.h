// The failures of the settings store. Each carries the message the operator
// sees in the error box.
#pragma once

#include <stdexcept>
#include <string>

namespace settings {

// Text that should be a hexadecimal number is not.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// config.ini could not be read or written.
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace settings
