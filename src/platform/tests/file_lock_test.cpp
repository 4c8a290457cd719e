#include <gtest/gtest.h>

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

}  // namespace
}  // namespace storeconfig::platform
