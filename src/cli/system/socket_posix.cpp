/*
 * Looks up a host's addresses and tries a TCP connection to one of them before a deadline. Resolve
 * copies each entry of the resolver's list into an Endpoint; TryEndpoint turns one Endpoint back
 * into a socket and a socket address, starts the connection and waits for its outcome. A
 * SocketHandle closes the socket on each return, so no connection outlives its attempt.
 */
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "cli/system/socket.h"

namespace storeconfig::cli::system {
namespace {

class SocketHandle {
 public:
  explicit SocketHandle(int s) : s_(s) {}
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  ~SocketHandle() {
    if (s_ >= 0) ::close(s_);
  }
  int get() const { return s_; }

 private:
  int s_;
};

bool SetNonBlocking(int s) {
  const int flags = ::fcntl(s, F_GETFL);
  return flags >= 0 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Above 0 once the attempt has ended, well or badly, and 0 when `ms` runs out. A signal's EINTR is
// retried, or it would pass for a timeout.
int WaitWritable(int s, int ms) {
  pollfd entry{s, POLLOUT, 0};
  int ready = 0;
  while ((ready = ::poll(&entry, 1, ms)) < 0 && errno == EINTR) {
  }
  return ready;
}

struct AddressesDeleter {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

}  // namespace

std::optional<std::vector<Endpoint>> Resolve(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, the resolver may list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 ||
      found == nullptr) {
    return std::nullopt;
  }
  const std::unique_ptr<addrinfo, AddressesDeleter> addresses(found);
  std::vector<Endpoint> endpoints;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(a->ai_addr);
    endpoints.push_back({a->ai_family, a->ai_socktype, a->ai_protocol,
                         std::vector<unsigned char>(bytes, bytes + a->ai_addrlen)});
  }
  return endpoints;
}

bool SocketsReady() { return true; }

Reach TryEndpoint(const Endpoint& endpoint, Clock::time_point deadline) {
  const SocketHandle handle(::socket(endpoint.family, endpoint.type, endpoint.protocol));
  const int s = handle.get();
  if (s < 0) return Reach::kFailed;
  // A blocking connect would wait as long as the system likes, past `deadline`.
  if (!SetNonBlocking(s)) return Reach::kFailed;
  const auto* address = reinterpret_cast<const sockaddr*>(endpoint.address.data());
  if (::connect(s, address, static_cast<socklen_t>(endpoint.address.size())) == 0) {
    return Reach::kReachable;
  }
  if (errno != EINPROGRESS) return Reach::kFailed;
  // Whole milliseconds, rounded toward zero: with 0.9 ms left this is 0, a timeout without a poll.
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0 || WaitWritable(s, static_cast<int>(left)) <= 0) return Reach::kTimedOut;
  // Writable means only that the attempt is over; SO_ERROR holds its result, 0 for a connection
  // made.
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return Reach::kFailed;
  if (error == 0) return Reach::kReachable;
  return error == ECONNREFUSED ? Reach::kRefused : Reach::kFailed;
}

}  // namespace storeconfig::cli::system
