// When a journal beside a file is trusted, applied, removed or left: the
// rules, the same on both systems, over the calls of journal_site.h.
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/file_io.h"
#include "platform/journal_site.h"
#include "platform/save_journal.h"

namespace storeconfig::platform {
namespace {

using detail::JournalSite;
using detail::NodeFacts;
using Outcome = Recovery::Outcome;

// The largest journal this tool writes: its first line and kMaxContents.
std::uint64_t LargestJournal() { return journal::MaxHeaderSize() + journal::kMaxContents; }

// Why the journal is none its writer could have written over the file
// with, or nothing where it is. A journal is trusted as far as its writer
// could have written the file itself: root, the file's owner, or a user
// the file's mode lets write it; and only where it lets no one read more
// than the file does, which its bits and its group tell.
std::optional<std::string> Distrust(const JournalSite& site, const NodeFacts& journal,
                                    const NodeFacts& file, const Path& file_path) {
  const std::string name = PathText(file_path.filename());
  if (journal.link) return "it is a symbolic link, and a journal is never followed";
  if (!journal.regular) return std::string(kNotARegularFile);
  if (journal.links != 1) return "it has a second name, and a journal has one";
  if (journal.size > LargestJournal()) return "it is larger than any journal of " + name;
  // Where the system keeps no owners, the folder's access list decides who
  // may put a journal beside the file.
  if (!journal.owner || !file.owner) return std::nullopt;
  const std::uint32_t writer = *journal.owner;
  if (writer != 0 && writer != *file.owner && !site.MayWrite(writer, file)) {
    return "it belongs to " + site.UserName(writer) + ", who may not write " + name;
  }
  if ((journal.mode & ~file.mode & 0777) != 0) {
    return "it lets more users read or write it than " + name + " does";
  }
  if (journal.group != file.group && (journal.mode & 0070) != 0) {
    return "its group is not that of " + name;
  }
  return std::nullopt;
}

class Examination {
 public:
  Examination(const File& file, bool finish) : file_(file), finish_(finish) {
    recovery_.looked = !finish;
  }

  Recovery Run() {
    site_ = detail::OpenJournalSite(file_);
    if (!site_ || !site_->JournalNamed()) return recovery_;
    recovery_.file = file_.path();
    recovery_.journal = site_->JournalPath();
    std::optional<FileLock> lock;
    if (finish_) {
      try {
        lock.emplace(file_);
      } catch (const std::exception& e) {
        return Left(FailureMessage(e));
      }
    }
    std::string reason;
    const std::optional<NodeFacts> journal = site_->OpenJournal(reason);
    if (!journal) return reason.empty() ? Recovery{} : Left(reason);
    if (journal->owner) recovery_.owner = site_->UserName(*journal->owner);
    std::string identity;
    const std::optional<NodeFacts> target = site_->OpenFile(identity, reason);
    if (!target) {
      if (!reason.empty()) return Left(reason);
      // The file it rewrote is gone: nothing to finish.
      return journal->regular && !journal->link ? Gone(Outcome::kDiscarded)
                                                : Refused(*Distrust(*site_, *journal, {}, {}));
    }
    if (auto why = Distrust(*site_, *journal, *target, file_.path())) return Refused(*why);
    if (journal->size == 0) return Gone(Outcome::kInert);

    std::string bytes;
    const auto whole = ReadJournal(journal->size, bytes, reason);
    if (!reason.empty()) return Left(reason);
    const std::optional<journal::Entry> entry = whole ? journal::Parse(bytes) : std::nullopt;
    // A journal cut off itself: the rewrite had not begun. One of a file
    // replaced since is none of this file's.
    if (!entry || entry->identity != identity) return Gone(Outcome::kDiscarded);

    std::string present;
    const std::size_t limit = std::max(entry->old_size, entry->contents.size()) + 1;
    if (!site_->ReadWholeFile(limit, present, reason)) return Left(reason);
    switch (journal::Compare(*entry, present)) {
      case journal::Match::kNew:
        return Gone(Outcome::kFinished);
      case journal::Match::kChanged:
        return Gone(Outcome::kChanged);
      // Never rolled forward over the whole old text: so that a journal
      // that could not be removed is not applied again once the file is
      // saved back to what it was.
      case journal::Match::kOld:
        return Gone(Outcome::kDiscarded);
      case journal::Match::kCut:
        break;
    }
    // A rewrite that was cut off wrote the file after it made its journal.
    // One made since the file last changed is no journal of its rewrite,
    // whoever owns it: a file of theirs that others could once write,
    // renamed here, would otherwise pass for one.
    if (journal->modified && target->modified && *journal->modified > *target->modified) {
      return Refused("it was made after " + PathText(file_.path().filename()) +
                     " last changed, so no rewrite of it was cut off");
    }
    if (!finish_) return Looked(Outcome::kPending);
    if (!site_->OverwriteFile(entry->contents, reason)) return Left(reason);
    return Gone(Outcome::kFinished);
  }

 private:
  // The whole journal, read no further than its first line says it goes;
  // false where it does not hold that much (or holds more).
  bool ReadJournal(std::uint64_t size, std::string& bytes, std::string& reason) {
    const std::size_t header = std::min<std::uint64_t>(size, journal::MaxHeaderSize());
    std::size_t want = std::min<std::size_t>(header, 4096);
    for (;;) {
      if (!site_->ReadJournal(want - bytes.size(), bytes, reason)) return false;
      if (bytes.find('\n') != std::string::npos || bytes.size() < want || want == header) break;
      want = std::min(want * 4, header);
    }
    const std::optional<std::size_t> stated = journal::StatedSize(bytes);
    if (!stated || *stated != size || bytes.size() > *stated) return false;
    return site_->ReadJournal(*stated - bytes.size(), bytes, reason) && bytes.size() == *stated;
  }

  Recovery Left(std::string reason) {
    recovery_.outcome = Outcome::kLeft;
    recovery_.reason = std::move(reason);
    return recovery_;
  }

  Recovery Refused(std::string reason) {
    recovery_.outcome = Outcome::kRefused;
    recovery_.reason = std::move(reason);
    return recovery_;
  }

  Recovery Looked(Outcome outcome) {
    recovery_.outcome = outcome;
    return recovery_;
  }

  // The journal is done with: removed, or where it cannot be (another
  // user's, in a folder with the sticky bit), cut to nothing, so that no
  // later start applies it again. Looked at only, it stays as it is.
  Recovery Gone(Outcome outcome) {
    recovery_.outcome = outcome;
    if (!finish_) return recovery_;
    std::string removal;
    if (site_->RemoveJournal(removal)) {
      if (outcome == Outcome::kInert) recovery_.outcome = Outcome::kDiscarded;
      return recovery_;
    }
    std::string emptying;
    if (outcome != Outcome::kInert && !site_->EmptyJournal(emptying)) recovery_.kept = removal;
    return recovery_;
  }

  const File& file_;
  const bool finish_;
  Recovery recovery_;
  std::unique_ptr<JournalSite> site_;
};

}  // namespace

Recovery FinishInterruptedSave(const File& file) { return Examination(file, true).Run(); }

Recovery LookForInterruptedSave(const File& file) { return Examination(file, false).Run(); }

std::string RecoveryText(const Recovery& recovery) {
  const std::string journal = PathText(recovery.journal);
  const std::string file = PathText(recovery.file);
  const bool looked = recovery.looked;
  const std::string kept =
      recovery.kept.empty() ? "" : "; but " + journal + " could not be removed: " + recovery.kept;
  switch (recovery.outcome) {
    case Outcome::kNone:
      return {};
    case Outcome::kPending:
      return "a save that was cut off is not finished yet: the next save (set, apply or the "
             "window) finishes it from " +
             journal;
    case Outcome::kFinished:
      return looked ? "a save that was cut off is done; the next save removes " + journal
                    : "a save that was cut off was finished from " + journal + kept;
    case Outcome::kDiscarded:
      return looked ? journal +
                          ", left by a save cut off before it began, is not applied; the "
                          "next save removes it"
                    : journal + ", left by a save cut off before it began, was removed" + kept;
    case Outcome::kChanged:
      return file + " was changed after a save was cut off: it is kept as it is, and " + journal +
             (looked ? " is not applied" : " was not applied" + kept);
    case Outcome::kRefused:
      return journal + " is not applied: " + recovery.reason;
    case Outcome::kLeft:
      return "a save that was cut off could not be finished from " + journal + ": " +
             recovery.reason;
    case Outcome::kInert:
      return journal + " is empty and never applied" +
             (recovery.owner.empty()
                  ? ""
                  : "; only its owner, " + recovery.owner + ", or root can remove it");
  }
  return {};
}

bool RecoveryFails(const Recovery& recovery) {
  switch (recovery.outcome) {
    case Outcome::kPending:
    case Outcome::kRefused:
    case Outcome::kLeft:
      return true;
    default:
      return !recovery.kept.empty();
  }
}

bool RecoveryToTell(const Recovery& recovery) {
  return RecoveryFails(recovery) || recovery.outcome == Outcome::kChanged;
}

void CheckJournalNameTaken(const File& file) {
  const Recovery found = LookForInterruptedSave(file);
  if (found.outcome == Outcome::kNone || found.outcome == Outcome::kRefused ||
      found.outcome == Outcome::kInert) {
    return;
  }
  FailWrite(file.path(), PathText(found.journal) +
                             (found.owner.empty() ? "" : ", a journal of " + found.owner + ",") +
                             " stands beside it and could not be removed; its owner or root "
                             "must remove it before a save can rewrite the file where it stands");
}

}  // namespace storeconfig::platform
