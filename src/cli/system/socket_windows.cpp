/*
 * Does with Winsock what a connection check needs: starts the library, looks up a host's addresses
 * and tries one of them before a deadline. SocketsReady has to return true first, since Winsock
 * calls fail until WSAStartup has succeeded. Resolve then yields Endpoints that own their address
 * bytes, and TryEndpoint makes one attempt on one of them, closing its socket on return.
 */
#include <winsock2.h>
// after winsock2.h
#include <ws2tcpip.h>

#include <memory>

#include "cli/system/socket.h"

namespace storeconfig::cli::system {
namespace {

// Owns one socket. SOCKET is an unsigned type, so a failed one is told by INVALID_SOCKET and not
// by a negative value.
class SocketHandle {
 public:
  explicit SocketHandle(SOCKET s) : s_(s) {}
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  ~SocketHandle() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
  }
  SOCKET get() const { return s_; }

 private:
  SOCKET s_;
};

bool SetNonBlocking(SOCKET s) {
  u_long on = 1;
  return ioctlsocket(s, static_cast<long>(FIONBIO), &on) == 0;
}

int WaitWritable(SOCKET s, int ms) {
  WSAPOLLFD entry{s, POLLOUT, 0};
  return WSAPoll(&entry, 1, ms);
}

struct AddressesDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

}  // namespace

std::optional<std::vector<Endpoint>> Resolve(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 ||
      found == nullptr) {
    return std::nullopt;
  }
  // Frees the resolver's list on return; the endpoints hold copies of the addresses and stay
  // valid.
  const std::unique_ptr<addrinfo, AddressesDeleter> addresses(found);
  std::vector<Endpoint> endpoints;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(a->ai_addr);
    endpoints.push_back({a->ai_family, a->ai_socktype, a->ai_protocol,
                         std::vector<unsigned char>(bytes, bytes + a->ai_addrlen)});
  }
  return endpoints;
}

// Winsock is started for the program's lifetime.
bool SocketsReady() {
  // Runs once, at the first call; later calls return that first result, a failure included.
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

Reach TryEndpoint(const Endpoint& endpoint, Clock::time_point deadline) {
  const SocketHandle handle(socket(endpoint.family, endpoint.type, endpoint.protocol));
  const SOCKET s = handle.get();
  if (s == INVALID_SOCKET) return Reach::kFailed;
  if (!SetNonBlocking(s)) return Reach::kFailed;
  const auto* address = reinterpret_cast<const sockaddr*>(endpoint.address.data());
  if (connect(s, address, static_cast<int>(endpoint.address.size())) == 0) {
    return Reach::kReachable;
  }
  // Winsock reports a non-blocking connect under way as WSAEWOULDBLOCK. The code is read before
  // any other socket call can replace it.
  if (WSAGetLastError() != WSAEWOULDBLOCK) return Reach::kFailed;
  // Rounded toward zero: 1500.7 ms left waits 1500 ms, and 0.7 ms left is a timeout at once.
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0 || WaitWritable(s, static_cast<int>(left)) <= 0) return Reach::kTimedOut;
  // The wait ends for a refused connection as for one made; SO_ERROR tells them apart.
  int error = 0;
  int length = sizeof error;
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
    return Reach::kFailed;
  }
  if (error == 0) return Reach::kReachable;
  return error == WSAECONNREFUSED ? Reach::kRefused : Reach::kFailed;
}

}  // namespace storeconfig::cli::system
