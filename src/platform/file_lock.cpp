// FileLock's count within the process, above each system's lock.
#include <map>
#include <mutex>

#include "platform/file_io.h"

namespace storeconfig::platform {
namespace {

struct Held {
  std::intptr_t handle;
  int count;
};

std::mutex held_mutex;
std::map<std::string, Held>& HeldLocks() {
  static std::map<std::string, Held> held;
  return held;
}

}  // namespace

FileLock::FileLock(const File& file) : key_(detail::LockKey(file)) {
  const std::lock_guard<std::mutex> guard(held_mutex);
  auto& held = HeldLocks();
  if (auto it = held.find(key_); it != held.end()) {
    ++it->second.count;
    return;
  }
  held[key_] = Held{detail::AcquireLock(file, key_), 1};
}

FileLock::~FileLock() {
  const std::lock_guard<std::mutex> guard(held_mutex);
  auto& held = HeldLocks();
  const auto it = held.find(key_);
  if (it == held.end() || --it->second.count > 0) return;
  detail::ReleaseLock(it->second.handle);
  held.erase(it);
}

}  // namespace storeconfig::platform
