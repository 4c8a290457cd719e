// FileLock's count within the process, above each system's lock.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/file_io.h"

namespace storeconfig::platform {
namespace {

// An entry exists only while the process holds that key's system lock; count is the number of live
// FileLock objects sharing handle.
struct Held {
  std::intptr_t handle;
  int count;
};

std::mutex held_mutex;
std::map<std::string, Held>& HeldLocks() {
  static std::map<std::string, Held> held;
  return held;
}

// "5 seconds", "1 second", "0.25 seconds".
std::string Seconds(std::chrono::milliseconds wait) {
  const long long ms = wait.count();
  std::string text = std::to_string(ms / 1000);
  if (const long long part = ms % 1000; part != 0) {
    // Adding 1000 keeps the leading zeros: for 1050 ms, part 50 becomes "1050", then "050", then
    // "05", giving "1.05 seconds".
    std::string digits = std::to_string(1000 + part).substr(1);
    digits.erase(digits.find_last_not_of('0') + 1);
    text += "." + digits;
  }
  return text + (ms == 1000 ? " second" : " seconds");
}

}  // namespace

FileLock::FileLock(const File& file, std::chrono::milliseconds wait) : key_(detail::LockKey(file)) {
  wait = std::max(wait, std::chrono::milliseconds(0));
  const std::lock_guard<std::mutex> guard(held_mutex);
  auto& held = HeldLocks();
  // A key already held in this process is joined at once, without asking the system or using wait.
  if (auto it = held.find(key_); it != held.end()) {
    ++it->second.count;
    return;
  }
  // held_mutex stays locked during this wait, so two threads cannot both find the key absent and
  // ask the system for it.
  const std::optional<std::intptr_t> handle = detail::AcquireLock(file, key_, wait);
  if (!handle) {
    const std::string holder = detail::LockHolder(file);
    FailWrite(file.path(), "another program" + (holder.empty() ? "" : " (" + holder + ")") +
                               " holds the store folder's lock; waited " + Seconds(wait) +
                               " for it");
  }
  held[key_] = Held{*handle, 1};
}

FileLock::~FileLock() {
  const std::lock_guard<std::mutex> guard(held_mutex);
  auto& held = HeldLocks();
  const auto it = held.find(key_);
  // Only the last holder goes on to release; the mutex keeps a new FileLock from joining an entry
  // about to be erased.
  if (it == held.end() || --it->second.count > 0) return;
  detail::ReleaseLock(it->second.handle);
  held.erase(it);
}

}  // namespace storeconfig::platform
