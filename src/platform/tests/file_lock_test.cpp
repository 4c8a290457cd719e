#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/file_io.h"
#include "test_support/test_support.h"

namespace storeconfig::platform {
namespace {

// The writers of one file must share one lock, before the first save
// creates the file and after it, and whatever folder it stands in.
TEST(FileLock, OneKeyForTheFilesFolderWhetherTheFileExistsOrNot) {
  const test_support::TempDir dir;
  const Path file = Path(dir.File("config.ini"));
  const std::string before = detail::LockKey(file);
  test_support::WriteBytes(file, "[server]\r\n");
  EXPECT_EQ(detail::LockKey(file), before);
  EXPECT_EQ(detail::LockKey(Path(dir.File("other.ini"))), before);
}

// The system's lock on `file` taken beside FileLock's count, by a thread
// of its own, as another process takes it; held until Release.
class OtherHolder {
 public:
  explicit OtherHolder(const Path& path)
      : thread_([this, path] {
          const File file(path);
          const auto handle =
              detail::AcquireLock(file, detail::LockKey(file), std::chrono::milliseconds(0));
          granted_.set_value(handle && *handle != -1);
          release_.get_future().wait();
          if (handle) detail::ReleaseLock(*handle);
        }) {}
  OtherHolder(const OtherHolder&) = delete;
  OtherHolder& operator=(const OtherHolder&) = delete;
  ~OtherHolder() { Release(); }
  // Whether it got the lock, at once.
  bool Granted() { return granted_future_.get(); }
  void Release() {
    if (!thread_.joinable()) return;
    release_.set_value();
    thread_.join();
  }

 private:
  std::promise<bool> granted_;
  std::future<bool> granted_future_ = granted_.get_future();
  std::promise<void> release_;
  std::thread thread_;
};

// What the lock's failure says of its holder: this process on Linux, which
// names it; nothing on Windows, whose mutex does not tell.
std::string ThisProcessAsHolder() {
#ifdef _WIN32
  return "";
#else
  const std::string comm = test_support::ReadBytes("/proc/self/comm");
  return " (" + comm.substr(0, comm.find('\n')) + ", pid " + std::to_string(::getpid()) + ")";
#endif
}

// A lock that another holds is waited for as long as asked, then refused
// with the write's failure, naming the holder where the system tells; the
// refusal holds nothing, and once released the lock is granted.
TEST(FileLock, HeldByAnotherItIsRefusedAfterTheWait) {
  const test_support::TempDir dir;
  const Path file = Path(dir.File("config.ini"));
  struct Case {
    std::chrono::milliseconds wait;
    const char* waited;
  };
  for (const Case& c : {Case{std::chrono::milliseconds(0), "0 seconds"},
                        Case{std::chrono::milliseconds(250), "0.25 seconds"},
                        Case{std::chrono::milliseconds(1000), "1 second"}}) {
    OtherHolder other(file);
    ASSERT_TRUE(other.Granted());
    try {
      const FileLock lock(file, c.wait);
      ADD_FAILURE() << c.waited << ": granted while another holds it";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + PathText(file) +
                                           ": another program" + ThisProcessAsHolder() +
                                           " holds the store folder's lock; waited " + c.waited +
                                           " for it");
    }
    other.Release();
    {
      const FileLock lock(file, std::chrono::milliseconds(0));
      OtherHolder after(file);
      EXPECT_FALSE(after.Granted()) << c.waited << ": the lock granted after the release";
    }
    OtherHolder freed(file);
    EXPECT_TRUE(freed.Granted()) << c.waited << ": left held";
  }
}

// A holder that lets go while the lock is waited for: it is granted.
TEST(FileLock, ReleasedWithinTheWaitItIsGranted) {
  const test_support::TempDir dir;
  const Path file = Path(dir.File("config.ini"));
  OtherHolder other(file);
  ASSERT_TRUE(other.Granted());
  std::thread release([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    other.Release();
  });
  EXPECT_NO_THROW(const FileLock lock(file, std::chrono::minutes(1)));
  release.join();
}

#ifndef _WIN32
// Whether another process would be granted the lock on the files in
// `folder` now (the lock is the folder's).
bool AnotherProcessGetsTheLock(const std::string& folder) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A command holds the lock around a save that takes it too (set: the
// values, then the owner and the mode): taken again in the process it is
// granted at once, and the inner release leaves it held until the outer.
TEST(FileLock, TakenAgainWithinTheProcessItIsHeldUntilTheOuterRelease) {
  const test_support::TempDir dir;
  const Path file = Path(dir.File("config.ini"));
  ASSERT_TRUE(AnotherProcessGetsTheLock(dir.path()));
  {
    const FileLock outer(file);
    EXPECT_FALSE(AnotherProcessGetsTheLock(dir.path()));
    {
      // Not waited for, nor refused: the process holds it.
      const FileLock inner(file, std::chrono::milliseconds(0));
      const FileLock beside(Path(dir.File("other.ini")));
      EXPECT_FALSE(AnotherProcessGetsTheLock(dir.path()));
    }
    EXPECT_FALSE(AnotherProcessGetsTheLock(dir.path()));
  }
  EXPECT_TRUE(AnotherProcessGetsTheLock(dir.path()));
}

// Another process holds the folder's lock, as `flock <folder> sleep 30`
// would: the refusal names it by its name and pid, from the system's list
// of locks.
TEST(FileLock, TheRefusalNamesTheProcessThatHoldsIt) {
  const test_support::TempDir dir;
  const Path file = Path(dir.File("config.ini"));
  test_support::FolderLockHolder holder(dir.folder());
  ASSERT_TRUE(holder.held()) << "the holder could not take the lock";
  const std::string comm = test_support::ReadBytes("/proc/self/comm");
  try {
    const FileLock lock(file, std::chrono::milliseconds(100));
    ADD_FAILURE() << "granted while another process holds it";
  } catch (const FileError& e) {
    EXPECT_EQ(e.reason(), "another program (" + comm.substr(0, comm.find('\n')) + ", pid " +
                              std::to_string(holder.pid()) +
                              ") holds the store folder's lock; waited 0.1 seconds for it");
  }
  holder.Release();
  EXPECT_NO_THROW(const FileLock lock(file, std::chrono::milliseconds(0)));
}
#endif

}  // namespace
}  // namespace storeconfig::platform
