// The one kind of failure the tool raises, from its lowest room up, and
// the one rule that turns any exception into the operator's words.
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace storeconfig {

// What the tool could not do, in the words the operator sees. Each room's
// failures are of this kind, so that one catch takes them all and a catch
// of one kind takes no other.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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

}  // namespace storeconfig
