#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "test_support.h"

namespace settings::file_io {
namespace {

// The writers of one file must share one lock, before the first save
// creates the file and after it, and whatever folder it stands in.
TEST(FileLock, OneKeyForTheFilesFolderWhetherTheFileExistsOrNot) {
  const testing::TempDir dir;
  const Path file = Path(dir.File("config.ini"));
  const std::string before = detail::LockKey(file);
  testing::WriteBytes(file, "[server]\r\n");
  EXPECT_EQ(detail::LockKey(file), before);
  EXPECT_EQ(detail::LockKey(Path(dir.File("other.ini"))), before);
}

}  // namespace
}  // namespace settings::file_io
