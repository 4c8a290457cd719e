#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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
      const FileLock inner(file);
      const FileLock beside(Path(dir.File("other.ini")));
      EXPECT_FALSE(AnotherProcessGetsTheLock(dir.path()));
    }
    EXPECT_FALSE(AnotherProcessGetsTheLock(dir.path()));
  }
  EXPECT_TRUE(AnotherProcessGetsTheLock(dir.path()));
}
#endif

}  // namespace
}  // namespace storeconfig::platform
