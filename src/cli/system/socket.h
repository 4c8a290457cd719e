// TCP connections as each system opens them, for check --reach.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/reach.h"

namespace storeconfig::cli::system {

using Clock = std::chrono::steady_clock;

// One address of a host, as the system's resolver gives it.
struct Endpoint {
  int family = 0;
  int type = 0;
  int protocol = 0;
  std::vector<unsigned char> address;  // the system's socket address, byte for byte
};

// The addresses of `host` for TCP port `port`, in the resolver's order;
// nothing where the name has none. Throws nothing.
std::optional<std::vector<Endpoint>> Resolve(const std::string& host, std::uint16_t port);

// Whether the system can open sockets (Windows starts them first).
bool SocketsReady();

// One attempt on one address, until `deadline`: kReachable, kRefused,
// kTimedOut or kFailed. Nothing is sent over the connection.
Reach TryEndpoint(const Endpoint& endpoint, Clock::time_point deadline);

}  // namespace storeconfig::cli::system
