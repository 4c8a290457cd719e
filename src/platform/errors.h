// The failures the core raises, from the platform up. Each carries the
// message the operator sees in the error box or on the terminal.
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace storeconfig::platform {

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

// What the operator is told of a failure that is none of these.
inline constexpr std::string_view kUnknownFailure = "Unknown failure";
inline constexpr std::string_view kOutOfMemory = "Not enough memory";

// The operator's words for `failure`: a Failure's own message; for any
// other exception (a fault of the tool's, or memory running out) the
// tool's words, never the standard library's.
inline std::string FailureMessage(const std::exception& failure) {
  if (dynamic_cast<const Failure*>(&failure) != nullptr) return failure.what();
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return std::string(kOutOfMemory);
  return std::string(kUnknownFailure);
}

}  // namespace storeconfig::platform
