// Whether the database server's port answers: one TCP connection, opened
// and closed again, within a time limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace storeconfig::cli {

// How long check --reach waits for the server to answer.
inline constexpr std::chrono::milliseconds kReachTimeout{3000};

enum class Reach {
  kReachable,   // the connection was opened
  kRefused,     // the host answered that nothing listens on the port
  kTimedOut,    // no answer within the time limit
  kUnresolved,  // the name has no address
  kFailed,      // the system could not try (no network, ...)
};

// Tries each address of `host` in turn until one connects or `timeout` is
// spent. Nothing is sent over the connection.
Reach TryConnect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);

}  // namespace storeconfig::cli
