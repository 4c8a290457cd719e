#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/file_io.h"
#include "platform/save_journal.h"
#include "test_support/test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/place_posix.h"
#endif

namespace storeconfig::platform {
namespace {

using test_support::Exists;
using test_support::ReadBytes;
using test_support::WriteBytes;
using Outcome = Recovery::Outcome;

const std::string kOld = "[server]\r\nDATABASEL=pos\r\n[unitsinfo]\r\nUNITNAME=old\r\n";
const std::string kNew =
    "[server]\r\nDATABASEL=pos\r\n[unitsinfo]\r\nUNITNAME=" + std::string(5000, 'n') + "\r\n";

// A store folder with config.ini holding `file`, and the journal a save of
// kOld into kNew made beside it.
struct Store {
  test_support::TempDir dir;
  std::string config = dir.File("config.ini");
  std::string journal = dir.File(".config.ini.journal");

  void Make(const std::string& file) {
    WriteBytes(config, kOld);
    WriteBytes(journal, journal::Compose(detail::FileIdentity(File{Path(config)}), kOld, kNew));
    // The file as the killed save left it, rewritten where it stands.
    WriteInPlace(file);
  }
  void WriteInPlace(const std::string& bytes) const {
    std::FILE* out = std::fopen(config.c_str(), "r+b");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);
#ifndef _WIN32
    ASSERT_EQ(::truncate(config.c_str(), static_cast<off_t>(bytes.size())), 0);
#endif
  }
};

// What a start finds beside config.ini, and what it must leave: the file's
// bytes and whether the journal stays, when it finishes and when it only
// looks (which leaves both as they were).
struct Case {
  const char* name;
  std::string file;  // config.ini as the killed save left it
  // What happened to the journal or the file after the kill.
  std::function<void(Store&)> after;
  Outcome finish;
  std::string file_after;  // after a finishing start
  bool journal_stays;
  Outcome look;
};

void NoChange(Store&) {}

TEST(InterruptedSave, AJournalIsAppliedOnlyOverTheTextItWasWrittenAgainst) {
  const Case cases[] = {
      {"cut off mid-rewrite", kNew.substr(0, journal::kBlockSize), NoChange, Outcome::kFinished,
       kNew, false, Outcome::kPending},
      // Or saved back to the old text since: never rolled forward.
      {"cut off before the first write", kOld, NoChange, Outcome::kDiscarded, kOld, false,
       Outcome::kDiscarded},
      {"cut off before the journal went", kNew, NoChange, Outcome::kFinished, kNew, false,
       Outcome::kFinished},
      {"cut off while the journal was written", kOld,
       [](Store& s) {
         const std::string whole = ReadBytes(s.journal);
         WriteBytes(s.journal, whole.substr(0, whole.size() - 1));
       },
       Outcome::kDiscarded, kOld, false, Outcome::kDiscarded},
      {"an empty journal", kOld, [](Store& s) { WriteBytes(s.journal, ""); }, Outcome::kDiscarded,
       kOld, false, Outcome::kInert},
      {"a journal of a file replaced since", kOld,
       [](Store& s) { WriteBytes(s.journal, journal::Compose("1:2", kOld, kNew)); },
       Outcome::kDiscarded, kOld, false, Outcome::kDiscarded},
      // The client, Notepad or store IT edited the file after the kill.
      {"the file edited where it stands since",
       "[server]\r\nDATABASEL=pos\r\n[unitsinfo]\r\nUNITNAME=IT!\r\n", NoChange, Outcome::kChanged,
       "[server]\r\nDATABASEL=pos\r\n[unitsinfo]\r\nUNITNAME=IT!\r\n", false, Outcome::kChanged},
      {"a line added to the old text since", kOld + "[client]\r\nUPDATEURL=http://x\r\n", NoChange,
       Outcome::kChanged, kOld + "[client]\r\nUPDATEURL=http://x\r\n", false, Outcome::kChanged},
  };
  for (const Case& c : cases) {
    for (const bool finish : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (finish ? ", finished" : ", looked at"));
      Store store;
      store.Make(c.file);
      c.after(store);
      const std::string journal_before = ReadBytes(store.journal);
      const std::string file_before = ReadBytes(store.config);
      const File file{Path(store.config)};
      const Recovery recovery = finish ? FinishInterruptedSave(file) : LookForInterruptedSave(file);
      EXPECT_EQ(recovery.outcome, finish ? c.finish : c.look) << RecoveryText(recovery);
      EXPECT_EQ(recovery.journal, Path(store.journal));
      if (finish) {
        EXPECT_EQ(ReadBytes(store.config), c.file_after);
        EXPECT_EQ(Exists(store.journal), c.journal_stays);
      } else {
        EXPECT_EQ(ReadBytes(store.config), file_before);
        EXPECT_EQ(ReadBytes(store.journal), journal_before);
      }
    }
  }
}

TEST(InterruptedSave, WithoutAJournalNothingIsTouched) {
  const test_support::TempDir dir;
  WriteBytes(dir.File("config.ini"), kOld);
  EXPECT_EQ(FinishInterruptedSave(File{Path(dir.File("config.ini"))}).outcome, Outcome::kNone);
  EXPECT_EQ(ReadBytes(dir.File("config.ini")), kOld);
}

#ifndef _WIN32

constexpr unsigned kOtherUser = 1234;  // no account: in no group but its own number

void Own(const std::string& path, unsigned user, unsigned group, mode_t mode) {
  ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
  if (mode != 0) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }
}

// Planted beside a file, as root runs the start: a journal is applied only
// where its writer could have written the file, and where it is a regular
// file of one name that gives no one more than the file does.
struct PlantCase {
  const char* name;
  mode_t file_mode;
  unsigned file_group;
  std::function<void(Store&)> plant;  // over the whole journal of the save, owned by root
  bool applied;
  const char* reason;  // what RecoveryText says of a refused one
};

TEST(InterruptedSave, APlantedJournalIsReportedAndNeverApplied) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
  using test_support::kNobody;
  const PlantCase cases[] = {
      {"root's own", 0644, 0, [](Store&) {}, true, ""},
      {"another user's, who may not write the file", 0644, 0,
       [](Store& s) { Own(s.journal, kNobody, 0, 0600); }, false,
       "it belongs to user 65534 (nobody), who may not write config.ini"},
      {"a group member's where the group may write", 0664, kNobody,
       [](Store& s) { Own(s.journal, kNobody, kNobody, 0660); }, true, ""},
      {"a group member's where the group may only read", 0644, kNobody,
       [](Store& s) { Own(s.journal, kNobody, kNobody, 0640); }, false, "who may not write"},
      {"anyone's where everyone may write", 0666, 0,
       [](Store& s) { Own(s.journal, kOtherUser, 0, 0600); }, true, ""},
      {"readable by more than the file", 0600, 0, [](Store& s) { Own(s.journal, 0, 0, 0644); },
       false, "lets more users read or write it than config.ini does"},
      {"of another group that may read it", 0640, 0,
       [](Store& s) { Own(s.journal, 0, kNobody, 0640); }, false, "its group is not that of"},
      {"a symbolic link to a whole journal", 0644, 0,
       [](Store& s) {
         ASSERT_EQ(std::rename(s.journal.c_str(), (s.journal + "-real").c_str()), 0);
         ASSERT_EQ(::symlink((s.journal + "-real").c_str(), s.journal.c_str()), 0);
       },
       false, "it is a symbolic link"},
      {"a second name of a whole journal", 0644, 0,
       [](Store& s) { ASSERT_EQ(::link(s.journal.c_str(), (s.journal + "-2").c_str()), 0); }, false,
       "it has a second name"},
      {"a FIFO", 0644, 0,
       [](Store& s) {
         ASSERT_EQ(std::remove(s.journal.c_str()), 0);
         ASSERT_EQ(::mkfifo(s.journal.c_str(), 0600), 0);
       },
       false, "it is not a regular file"},
      {"a folder", 0644, 0,
       [](Store& s) {
         ASSERT_EQ(std::remove(s.journal.c_str()), 0);
         ASSERT_EQ(::mkdir(s.journal.c_str(), 0700), 0);
       },
       false, "it is not a regular file"},
      // A file of root's that others could once write, renamed here: it
      // was made after the file last changed.
      {"root's, made after the file last changed", 0644, 0,
       [](Store& s) {
         struct stat file {};
         ASSERT_EQ(::stat(s.config.c_str(), &file), 0);
         const timespec times[2] = {file.st_mtim, {file.st_mtim.tv_sec + 60, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, s.journal.c_str(), times, 0), 0);
       },
       false, "it was made after config.ini last changed"},
      {"4 GiB, sparse", 0644, 0,
       [](Store& s) { ASSERT_EQ(::truncate(s.journal.c_str(), off_t{4} << 30), 0); }, false,
       "it is larger than any journal"},
  };
  for (const PlantCase& c : cases) {
    for (const bool finish : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (finish ? ", finished" : ", looked at"));
      Store store;
      store.Make(kNew.substr(0, journal::kBlockSize));
      const std::string cut = ReadBytes(store.config);
      Own(store.config, 0, c.file_group, c.file_mode);
      Own(store.journal, 0, c.file_group, c.file_mode & 0660);
      c.plant(store);
      const File file{Path(store.config)};
      const Recovery recovery = finish ? FinishInterruptedSave(file) : LookForInterruptedSave(file);
      EXPECT_EQ(recovery.outcome,
                c.applied ? (finish ? Outcome::kFinished : Outcome::kPending) : Outcome::kRefused)
          << RecoveryText(recovery);
      EXPECT_EQ(ReadBytes(store.config), c.applied && finish ? kNew : cut);
      if (!c.applied) {
        EXPECT_NE(RecoveryText(recovery).find(c.reason), std::string::npos)
            << RecoveryText(recovery);
        EXPECT_TRUE(RecoveryFails(recovery));
        EXPECT_TRUE(Exists(store.journal));
      }
    }
  }
}

// One who may only read the file finishes nothing, but still tells a
// journal that is refused from one it could not apply.
TEST(InterruptedSave, AReaderOfTheFileStillTellsARefusedJournal) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
  Store store;
  ASSERT_EQ(::chmod(store.dir.path().c_str(), 0755), 0);
  store.Make(kNew.substr(0, journal::kBlockSize));
  const std::string cut = ReadBytes(store.config);
  Own(store.config, 0, 0, 0644);
  Own(store.journal, test_support::kNobody, test_support::kNobody, 0600);
  EXPECT_EQ(test_support::RunUnprivileged([&] {
              const Recovery recovery = FinishInterruptedSave(File{Path(store.config)});
              if (recovery.outcome != Outcome::kRefused) {
                throw std::runtime_error(RecoveryText(recovery));
              }
            }),
            "");
  EXPECT_EQ(ReadBytes(store.config), cut);
}

// In a folder with the sticky bit, only the journal's owner (or root) can
// remove it: another store user who finishes the save cuts it to nothing,
// so that a later save back to the old text is not undone; where they may
// not even do that, the next rewrite in place is refused, naming whose
// journal stands there.
TEST(InterruptedSave, AFinishedJournalIsNeverAppliedTwice) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
  for (const bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "a journal the finisher may write" : "one they may only read");
    Store store;
    ASSERT_EQ(::chmod(store.dir.path().c_str(), 01777), 0);
    store.Make(kNew.substr(0, journal::kBlockSize));
    Own(store.config, 0, 0, 0666);
    Own(store.journal, kOtherUser, 0, writable ? 0666 : 0644);
    EXPECT_EQ(test_support::RunUnprivileged([&] {
                const Recovery recovery = FinishInterruptedSave(File{Path(store.config)});
                if (recovery.outcome != Outcome::kFinished)
                  throw std::runtime_error("not finished");
                if (RecoveryFails(recovery) == writable)
                  throw std::runtime_error(RecoveryText(recovery));
              }),
              "");
    EXPECT_EQ(ReadBytes(store.config), kNew);
    // Saved back to the old text, where it stands.
    store.WriteInPlace(kOld);
    const std::string message = test_support::RunUnprivileged([&] {
      const File file{Path(store.config)};
      const Recovery again = FinishInterruptedSave(file);
      if (again.outcome == Outcome::kPending || again.outcome == Outcome::kFinished) {
        throw std::runtime_error("applied again");
      }
      detail::RewriteInPlace(file, kOld + "; saved\r\n");
    });
    if (writable) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(ReadBytes(store.config), kOld + "; saved\r\n");
      EXPECT_EQ(ReadBytes(store.journal), "");
    } else {
      EXPECT_NE(message.find("a journal of user 1234"), std::string::npos) << message;
      EXPECT_EQ(ReadBytes(store.config), kOld);
    }
  }
}

#endif

}  // namespace
}  // namespace storeconfig::platform
