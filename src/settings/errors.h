// The failures of the settings store. Each carries the message the operator
// sees in the error box.
#pragma once

#include <stdexcept>
#include <string>

namespace settings {

// What the store could not do, in the words the operator sees. Each kind
// below is one of these, so that one catch takes them all and a catch of
// one kind takes no other.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text that should be a hexadecimal number is not.
class EConvertError : public Failure {
 public:
  using Failure::Failure;
};

// config.ini could not be read or written.
class EIniFileException : public Failure {
 public:
  using Failure::Failure;
};

}  // namespace settings
