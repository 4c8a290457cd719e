// The failures of the platform's file calls.
#pragma once

#include "errors/failure.h"

namespace storeconfig::platform {

// config.ini could not be read or written.
class EIniFileException : public Failure {
 public:
  using Failure::Failure;
};

}  // namespace storeconfig::platform
