/*
 * Probes a host's addresses in order against one shared deadline and folds the results into a
 * single Reach.
 */
#include "cli/reach.h"

#include "cli/system/socket.h"

namespace storeconfig::cli {

Reach TryConnect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
  if (!system::SocketsReady()) return Reach::kFailed;
  // Taken before resolving, so time spent on the name counts against the timeout.
  const system::Clock::time_point deadline = system::Clock::now() + timeout;
  const auto endpoints = system::Resolve(host, port);
  if (!endpoints) return Reach::kUnresolved;
  // The most telling outcome over all addresses: reachable, then refused.
  Reach outcome = Reach::kFailed;
  for (const system::Endpoint& endpoint : *endpoints) {
    const Reach reach = system::TryEndpoint(endpoint, deadline);
    if (reach == Reach::kReachable) return reach;
    // A refusal replaces a timeout but not the reverse: refused, then timed out, stays kRefused.
    if (reach == Reach::kRefused || outcome == Reach::kFailed) outcome = reach;
    if (system::Clock::now() >= deadline) break;
  }
  return outcome;
}

}  // namespace storeconfig::cli
