#include "cli/reach.h"

#ifdef _WIN32
#include <winsock2.h>
// after winsock2.h
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <memory>
#include <string>

namespace storeconfig::cli {
namespace {

using Clock = std::chrono::steady_clock;

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
void CloseSocket(Socket s) { closesocket(s); }
bool SetNonBlocking(Socket s) {
  u_long on = 1;
  return ioctlsocket(s, static_cast<long>(FIONBIO), &on) == 0;
}
bool ConnectInProgress() { return WSAGetLastError() == WSAEWOULDBLOCK; }
bool IsRefusal(int error) { return error == WSAECONNREFUSED; }
int WaitWritable(Socket s, int ms) {
  WSAPOLLFD entry{s, POLLOUT, 0};
  return WSAPoll(&entry, 1, ms);
}

// Winsock is started for the program's lifetime.
bool StartSockets() {
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
void CloseSocket(Socket s) { ::close(s); }
bool SetNonBlocking(Socket s) {
  const int flags = ::fcntl(s, F_GETFL);
  return flags >= 0 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}
bool ConnectInProgress() { return errno == EINPROGRESS; }
bool IsRefusal(int error) { return error == ECONNREFUSED; }
int WaitWritable(Socket s, int ms) {
  pollfd entry{s, POLLOUT, 0};
  int ready = 0;
  while ((ready = ::poll(&entry, 1, ms)) < 0 && errno == EINTR) {
  }
  return ready;
}
bool StartSockets() { return true; }
#endif

class SocketHandle {
 public:
  explicit SocketHandle(Socket s) : s_(s) {}
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  ~SocketHandle() {
    if (s_ != kNoSocket) CloseSocket(s_);
  }
  Socket get() const { return s_; }

 private:
  Socket s_;
};

struct AddressesDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// One attempt on one address: kReachable, kRefused, kTimedOut or kFailed.
Reach TryAddress(const addrinfo& address, Clock::time_point deadline) {
  const SocketHandle handle(::socket(address.ai_family, address.ai_socktype, address.ai_protocol));
  const Socket s = handle.get();
  if (s == kNoSocket) return Reach::kFailed;
  if (!SetNonBlocking(s)) return Reach::kFailed;
  if (::connect(s, address.ai_addr, static_cast<socklen_t>(address.ai_addrlen)) == 0) {
    return Reach::kReachable;
  }
  if (!ConnectInProgress()) return Reach::kFailed;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0 || WaitWritable(s, static_cast<int>(left)) <= 0) return Reach::kTimedOut;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
    return Reach::kFailed;
  }
  if (error == 0) return Reach::kReachable;
  return IsRefusal(error) ? Reach::kRefused : Reach::kFailed;
}

}  // namespace

Reach TryConnect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
  if (!StartSockets()) return Reach::kFailed;
  const Clock::time_point deadline = Clock::now() + timeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 ||
      found == nullptr) {
    return Reach::kUnresolved;
  }
  const std::unique_ptr<addrinfo, AddressesDeleter> addresses(found);
  // The most telling outcome over all addresses: reachable, then refused.
  Reach outcome = Reach::kFailed;
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    const Reach reach = TryAddress(*address, deadline);
    if (reach == Reach::kReachable) return reach;
    if (reach == Reach::kRefused || outcome == Reach::kFailed) outcome = reach;
    if (Clock::now() >= deadline) break;
  }
  return outcome;
}

}  // namespace storeconfig::cli
