#include "platform/save_journal.h"

#include <gtest/gtest.h>

#include <string>

namespace storeconfig::platform {
namespace {

TEST(SaveJournal, AWholeJournalGivesBackItsFileAndContents) {
  for (const std::string& contents : {std::string(), std::string("[server]\r\nSERVERIPL=x\r\n"),
                                      std::string("a\nb\n\0c", 6), std::string(70000, '\xba')}) {
    const std::string bytes = journal::Compose("2049:131", contents);
    const auto entry = journal::Parse(bytes);
    ASSERT_TRUE(entry.has_value()) << contents.size();
    EXPECT_EQ(entry->identity, "2049:131");
    EXPECT_EQ(entry->contents, contents);
  }
}

// A journal cut off anywhere, or changed in any byte, is taken for one that
// no rewrite was started from.
TEST(SaveJournal, ACutOrDamagedJournalHoldsNothing) {
  const std::string bytes = journal::Compose("2049:131", "[unitsinfo]\r\nUNITNAME=总部\r\n");
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_FALSE(journal::Parse(bytes.substr(0, length)).has_value()) << length;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string damaged = bytes;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
    const auto entry = journal::Parse(damaged);
    // Only the identity may change and still parse, as another file's.
    if (entry) {
      EXPECT_NE(entry->identity, "2049:131") << i;
    }
  }
  EXPECT_FALSE(journal::Parse(bytes + "x").has_value());
}

TEST(SaveJournal, ItsNameIsNoTemporaryFilesName) {
  const Path name = journal::Name("config.ini");
  EXPECT_EQ(name, Path(".config.ini.journal"));
  EXPECT_FALSE(Path(name).native().starts_with(detail::TempPrefix("config.ini")));
}

}  // namespace
}  // namespace storeconfig::platform
