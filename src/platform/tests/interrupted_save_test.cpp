#include <gtest/gtest.h>

#include <string>

#include "platform/file_io.h"
#include "platform/save_journal.h"
#include "test_support/test_support.h"

namespace storeconfig::platform {
namespace {

using test_support::Exists;
using test_support::ReadBytes;
using test_support::WriteBytes;

const std::string kOld = "[server]\r\nDATABASEL=pos\r\n[unitsinfo]\r\nUNITNAME=old\r\n";
const std::string kNew =
    "[server]\r\nDATABASEL=pos\r\n[unitsinfo]\r\nUNITNAME=" + std::string(3000, 'n') + "\r\n";

// What a start finds beside config.ini, and what it must leave.
struct Case {
  const char* name;
  std::string file;  // config.ini as the killed save left it
  // The journal's bytes, made from the file's identity.
  std::string (*journal)(const std::string& identity);
  std::string file_after;
  Recovery::Outcome outcome;
};

TEST(InterruptedSave, TheNextStartLeavesTheOldFileOrTheNewOne) {
  const Case cases[] = {
      {"cut off mid-rewrite", kNew.substr(0, 200) + kOld.substr(40),
       [](const std::string& id) { return journal::Compose(id, kNew); }, kNew,
       Recovery::Outcome::kFinished},
      {"cut off after the space was reserved", kOld + std::string(3000, '\0'),
       [](const std::string& id) { return journal::Compose(id, kNew); }, kNew,
       Recovery::Outcome::kFinished},
      {"cut off before the journal went", kNew,
       [](const std::string& id) { return journal::Compose(id, kNew); }, kNew,
       Recovery::Outcome::kFinished},
      {"cut off while the journal was written", kOld,
       [](const std::string& id) {
         const std::string whole = journal::Compose(id, kNew);
         return whole.substr(0, whole.size() - 1);
       },
       kOld, Recovery::Outcome::kDiscarded},
      {"a journal of a file replaced since", kOld,
       [](const std::string& id) { return journal::Compose(id + "0", kNew); }, kOld,
       Recovery::Outcome::kDiscarded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::TempDir dir;
    const std::string config = dir.File("config.ini");
    const std::string journal = dir.File(".config.ini.journal");
    WriteBytes(config, c.file);
    const File file{Path(config)};
    WriteBytes(journal, c.journal(detail::FileIdentity(file)));
    const Recovery recovery = FinishInterruptedSave(File{Path(config)});
    EXPECT_EQ(recovery.outcome, c.outcome);
    EXPECT_EQ(recovery.journal, Path(journal));
    EXPECT_EQ(ReadBytes(config), c.file_after);
    EXPECT_FALSE(Exists(journal));
  }
}

TEST(InterruptedSave, WithoutAJournalNothingIsTouched) {
  const test_support::TempDir dir;
  WriteBytes(dir.File("config.ini"), kOld);
  EXPECT_EQ(FinishInterruptedSave(File{Path(dir.File("config.ini"))}).outcome,
            Recovery::Outcome::kNone);
  EXPECT_EQ(ReadBytes(dir.File("config.ini")), kOld);
}

}  // namespace
}  // namespace storeconfig::platform
