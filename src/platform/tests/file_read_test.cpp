#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_io.h"
#include "test_support/test_support.h"

namespace storeconfig::platform {
namespace {

// Bytes of every value, NUL and line breaks among them, no two pieces alike.
std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) % 256);
  return bytes;
}

// A file is read whole, whatever its size against the pieces it is read
// in, and the room asked for stands behind its contents.
TEST(ReadFile, GivesTheWholeFileWithRoomBehindIt) {
  const test_support::TempDir dir;
  const std::string path = dir.File("config.ini");
  constexpr std::size_t kPiece = 65536;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{187}, kPiece - 1,
                                 kPiece, kPiece + 1, 3 * kPiece + 17, 16 * kPiece}) {
    for (const std::size_t spare : {std::size_t{0}, std::size_t{13824}}) {
      const std::string bytes = Bytes(size);
      test_support::WriteBytes(path, bytes);
      const auto read = ReadFile(File(path), spare);
      ASSERT_TRUE(read.has_value()) << size;
      EXPECT_EQ(read->size(), size) << size;
      EXPECT_TRUE(*read == bytes) << size << " bytes read otherwise";
      EXPECT_GE(read->capacity(), size + spare) << size << " + " << spare;
    }
  }
  EXPECT_EQ(ReadFile(File(dir.File("missing.ini"))), std::nullopt);
}

// A sparse file of gigabytes (truncate -s 4G config.ini, as any user may
// make one in a folder of theirs) is refused unread, not read into memory.
TEST(ReadFile, AFileLargerThanAnyConfigIniIsRefusedUnread) {
  const test_support::TempDir dir;
  const std::string path = dir.File("config.ini");
  test_support::WriteBytes(path, "[server]\r\n");
  std::filesystem::resize_file(path, std::uintmax_t{4} << 30);
  try {
    ReadFile(File(Path(path)));
    ADD_FAILURE() << "read";
  } catch (const FileError& e) {
    EXPECT_EQ(e.reason(), kTooLarge);
  }
  std::filesystem::resize_file(path, kLargestFile);
  EXPECT_EQ(ReadFile(File(Path(path)))->size(), kLargestFile);
}

}  // namespace
}  // namespace storeconfig::platform
