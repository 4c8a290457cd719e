#include "platform/save_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace storeconfig::platform {
namespace {

using journal::Match;

TEST(SaveJournal, AWholeJournalGivesBackItsFileAndContents) {
  for (const std::string& contents : {std::string(), std::string("[server]\r\nSERVERIPL=x\r\n"),
                                      std::string("a\nb\n\0c", 6), std::string(70000, '\xba')}) {
    const std::string old(5000, 'o');
    const std::string bytes = journal::Compose("2049:131", old, contents);
    const auto entry = journal::Parse(bytes);
    ASSERT_TRUE(entry.has_value()) << contents.size();
    EXPECT_EQ(entry->identity, "2049:131");
    EXPECT_EQ(entry->contents, contents);
    EXPECT_EQ(entry->old_size, old.size());
    EXPECT_EQ(journal::StatedSize(bytes.substr(0, bytes.find('\n') + 1)), bytes.size());
  }
}

// A journal cut off anywhere, or changed in any byte, is taken for one that
// no rewrite was started from.
TEST(SaveJournal, ACutOrDamagedJournalHoldsNothing) {
  const std::string bytes =
      journal::Compose("2049:131", std::string(9000, 'o'), "[unitsinfo]\r\nUNITNAME=总部\r\n");
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_FALSE(journal::Parse(bytes.substr(0, length)).has_value()) << length;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string damaged = bytes;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
    const auto entry = journal::Parse(damaged);
    // Only what names the old file (its identity, size and checks) may
    // change and still parse, as another file's.
    if (entry) {
      const auto whole = journal::Parse(bytes);
      EXPECT_TRUE(entry->identity != whole->identity || entry->old_size != whole->old_size ||
                  entry->old_checks != whole->old_checks)
          << i;
    }
  }
  EXPECT_FALSE(journal::Parse(bytes + "x").has_value());
  // A first line that states more than any journal holds.
  EXPECT_FALSE(journal::StatedSize("storeconfig-journal 2 1:2 99999999999 0000000000000000 0 -\n"));
}

TEST(SaveJournal, ItsNameIsNoTemporaryFilesName) {
  const Path name = journal::Name("config.ini");
  EXPECT_EQ(name, Path(".config.ini.journal"));
  EXPECT_FALSE(Path(name).native().starts_with(detail::TempPrefix("config.ini")));
}

// Every state a rewrite from the start passes through when the system
// writes blocks back in any order (a kill, a power cut): each block old or
// new, before and after the rest is cut, with space reserved or not.
std::vector<std::string> StatesOfARewrite(const std::string& old, const std::string& now) {
  const std::size_t block = journal::kBlockSize;
  const std::size_t total = std::max(old.size(), now.size());
  const std::size_t blocks = (total + block - 1) / block;
  std::vector<std::string> states;
  // Each block written or not, in every order (few blocks in these cases).
  for (unsigned written = 0; written < (1u << blocks); ++written) {
    std::string state = old;
    if (state.size() < now.size()) state.resize(now.size(), '\0');  // reserved, not written
    bool grown = false;
    for (std::size_t b = 0; b < blocks; ++b) {
      if ((written & (1u << b)) == 0) continue;
      const std::size_t start = b * block;
      if (start >= now.size()) continue;
      state.replace(start, std::min(block, now.size() - start), now, start,
                    std::min(block, now.size() - start));
      grown = true;
    }
    states.push_back(state);
    // Not reserved: the file ends where the last block written ends.
    if (old.size() < now.size()) {
      std::string unreserved = state;
      std::size_t end = old.size();
      for (std::size_t b = 0; b < blocks; ++b) {
        if ((written & (1u << b)) != 0) end = std::max(end, std::min((b + 1) * block, now.size()));
      }
      unreserved.resize(end);
      states.push_back(unreserved);
    }
    if (grown && written + 1 == (1u << blocks)) states.push_back(now);  // the rest cut
  }
  return states;
}

struct RewriteCase {
  const char* name;
  std::string old;
  std::string now;
};

TEST(SaveJournal, EveryStateOfARewriteIsTakenForOneAndNothingElse) {
  const std::string small_old = "[server]\r\nDATABASEL=pos\r\n";
  const std::string small_new = "[server]\r\nDATABASEL=shop\r\nUSERIDSAL=sa\r\n";
  const RewriteCase cases[] = {
      {"a small file grows", small_old, small_new},
      {"a small file shrinks", small_new, small_old},
      {"three blocks grow to four", std::string(9000, 'a') + "\r\n",
       std::string(3000, 'b') + std::string(11000, 'c')},
      {"four blocks shrink to two, mid-block", std::string(15000, 'a'), std::string(6000, 'd')},
      {"from nothing", "", small_new},
  };
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = journal::Compose("1:2", c.old, c.now);
    const auto entry = journal::Parse(bytes);
    ASSERT_TRUE(entry);
    for (const std::string& state : StatesOfARewrite(c.old, c.now)) {
      EXPECT_EQ(journal::Compare(*entry, state), state == c.now   ? Match::kNew
                                                 : state == c.old ? Match::kOld
                                                                  : Match::kCut)
          << state.size();
    }
    EXPECT_EQ(journal::Compare(*entry, c.old), Match::kOld);
    // Changed after the cut: a byte of an old block, a line added, the
    // file emptied or written anew.
    if (!c.old.empty()) {
      std::string edited = c.old;
      edited[edited.size() / 2] = static_cast<char>(edited[edited.size() / 2] ^ 0x20);
      EXPECT_EQ(journal::Compare(*entry, edited), Match::kChanged);
      EXPECT_EQ(journal::Compare(*entry, ""), c.now.empty() ? Match::kNew : Match::kChanged);
    }
    EXPECT_EQ(journal::Compare(*entry, c.old + "[client]\r\nUPDATEURL=x\r\n"), Match::kChanged);
    EXPECT_EQ(journal::Compare(*entry, c.now + "\r\n"), Match::kChanged);
    EXPECT_EQ(journal::Compare(*entry, std::string(c.old.size(), 'z')),
              c.old.empty() ? Match::kOld : Match::kChanged);
  }
}

}  // namespace
}  // namespace storeconfig::platform
