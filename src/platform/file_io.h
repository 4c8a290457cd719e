// Whole-file reads and durable, atomic replacement of a file's contents.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace storeconfig::platform {

// A file's name as the system names it: bytes on Linux, wide characters on
// Windows, so that a folder of any name the system can hold is reached.
using Path = std::filesystem::path;

// `path` as messages quote it, in code page 936; on Windows a character
// that code page lacks shows as "?".
std::string PathText(const Path& path);

// A read or a write the system refused, with its reason in the system's
// words: "Unable to write to <path>: <reason>".
class FileError : public EIniFileException {
 public:
  FileError(std::string_view failure, const Path& path, std::string reason);
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// The reason given for a file that exists but is a FIFO, a device or a folder.
inline constexpr std::string_view kNotARegularFile = "it is not a regular file";

// The largest file the tool reads (and the most a journal holds): far more
// than any config.ini, whose six values and a client's own lines take a
// few kilobytes. A larger one, such as a sparse file of gigabytes that a
// store's user made, is refused unread, with this reason.
inline constexpr std::uint64_t kLargestFile = std::uint64_t{64} << 20;
inline constexpr std::string_view kTooLarge =
    "it is larger than 64 MiB, far more than any config.ini holds";

[[noreturn]] void FailRead(const Path& path, std::string reason);
[[noreturn]] void FailWrite(const Path& path, std::string reason);

// Symbolic links: a link is followed only where it belongs to root or to
// this process's user; a link of another user (which a store's user may put
// in a folder of theirs, for root to write through) refuses the read and
// the write with the reason, and nothing is touched where it leads. The
// rule holds for every name on the path, not only the file's own.

namespace detail {
struct HeldFolder;
struct Place;
}  // namespace detail

struct SaveOwnership;  // platform/ownership.h

// A folder held open (on Linux, by a descriptor): its path is looked up
// once, one name at a time under the link rule above, and what is done in
// it later is done in that very folder, however its path is renamed or
// replaced meanwhile. On Windows, where making a link takes a privilege a
// store's user lacks, it is the folder's path.
class Folder {
 public:
  // Where the path leads to no folder, or through a link that is not
  // followed, nothing is held, and each operation on a file in it fails
  // with the reason.
  static Folder Open(const Path& path);
  // The current folder; its path as the system reports it.
  static Folder Current();

  const Path& path() const { return path_; }
  // The folder's path as the system names the folder held now, its links
  // resolved (the path itself where nothing is held).
  Path SystemPath() const;
  // Nothing where the folder could not be held (Windows: always nothing).
  const std::shared_ptr<const detail::HeldFolder>& held() const { return held_; }

 private:
  Folder(Path path, std::shared_ptr<const detail::HeldFolder> held);
  Path path_;
  std::shared_ptr<const detail::HeldFolder> held_;
};

// A file as the operations below find it: the folder that holds it (after
// its links, each under the rule above) held open, and its name there.
// Looked up once, when it is made: a load or a save that works on one File
// reads, locks and replaces the file in one folder. What the lookup met
// (a link refused, a folder missing) is told by the operation that needs it.
class File {
 public:
  // `path` looked up from the current folder, or from the root where it is
  // absolute.
  File(const Path& path);  // NOLINT(google-explicit-constructor): a path names a file
  File(const Folder& folder, const Path& name);

  // The path as messages quote it.
  const Path& path() const { return path_; }
  const detail::Place& place() const { return *place_; }

 private:
  Path path_;
  std::shared_ptr<const detail::Place> place_;
};

// The bytes of the file at `path`, or nothing when it does not exist.
// Throws FileError ("Unable to read <path>: <reason>") when it exists but
// cannot be read, is no regular file (a FIFO, a device, a folder), or is
// larger than kLargestFile: nothing blocks on opening it.
// `spare` bytes of room are kept behind the contents, for an edit that
// grows them without moving them.
std::optional<std::string> ReadFile(const File& file, std::size_t spare = 0);

// Whether anything is named `path`: a file, a folder, a link (one that
// leads nowhere too), with the path as the store names it; behind a link
// that is not followed, that link.
bool Exists(const File& file);

// Whether every user of the system can read the file: its bits let others
// read it, and every folder above it lets them through (Linux; on Windows,
// where the folder's access list decides, never).
bool ReadableByEveryone(const File& file);

// Whether ReplaceFile would replace the file at `path`: it asks the very
// questions the save asks, and throws FileError ("Unable to write to
// <path>: <reason>") where the save would fail on them. A missing file
// passes where its folder takes a new one.
void CheckWritable(const File& file);

// Replaces the contents of the file at `path` (creating it when missing) so
// that a crash at any moment leaves either the old or the new contents: the
// new bytes go to a temporary file beside it, are flushed to disk and renamed
// over it. A symbolic link (see above) is written through to its target; the
// file keeps its permission bits and, where allowed, its owner (on Windows
// its access list, its creation time and its marks: hidden, system,
// archive). A new file
// takes the umask's bits, and in a folder its group shares (group-writable,
// set-group-ID) the group's reading and writing too; one that root creates
// in a folder of another user belongs to the folder's owner and group, as if
// that user had made it. A
// file that may not be written is refused even where its folder would allow
// the rename. Where the folder takes no replacement (no write access, or
// another user's file in a sticky folder), or a replacement could not keep
// the file's group, a writable file is rewritten in place: its new contents
// are first made durable in a journal beside it (where the folder takes a
// new file), which FinishInterruptedSave applies should the rewrite be cut
// off, and removed once the file is whole and flushed.
// Throws FileError ("Unable to write to <path>: <reason>") on failure, leaving
// the old file untouched (but for the in-place case) and no temporary file.
// With `ownership` (Linux), the new file takes the owner, group and mode it
// names before it takes the old one's place, and a file rewritten in place
// before the rewrite (but a mode that would take this process's own
// writing away), so that a refusal leaves the old file as it was;
// `ownership->given` says whether they were given.
void ReplaceFile(const File& file, std::string_view contents, SaveOwnership* ownership = nullptr);

// How long a FileLock waits for the lock that another process holds.
inline constexpr std::chrono::milliseconds kLockWait = std::chrono::seconds(5);

// One writer at a time: while a FileLock on a file lives, no other
// process's FileLock on a file in the same folder (the folder a link leads
// to) is granted, on either system. It leaves nothing behind
// on disk, and the system releases it when its holder dies. Within one
// process it may be taken again (a count), so that a caller may hold it
// around a save that takes it too. Where the system grants no lock (a
// folder that may not be read), the writer goes on without one.
// A lock that another process holds (on Linux any user who may read the
// folder can take it) is waited for `wait` at most (zero: not at all);
// then FileLock throws FileError ("Unable to write to <path>: another
// program (<name>, pid <pid>) holds the store folder's lock; waited 5
// seconds for it"), the program named where the system tells.
class FileLock {
 public:
  explicit FileLock(const File& file, std::chrono::milliseconds wait = kLockWait);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  std::string key_;
};

namespace detail {
// What each system brings to FileLock: the key of the file's lock (files
// with the same key share it), the lock itself (-1 where none was
// granted; nothing where another process held it for all of `wait`), and
// the program that holds it ("<name>, pid <pid>"; "" where the system does
// not tell).
std::string LockKey(const File& file);
std::optional<std::intptr_t> AcquireLock(const File& file, const std::string& key,
                                         std::chrono::milliseconds wait);
void ReleaseLock(std::intptr_t handle);
std::string LockHolder(const File& file);

// The start of the names of the temporary files a save of the file named
// `file_name` makes beside it: hidden on Linux, and named so that no file
// of the operator's is taken for one. RemoveLeftovers removes them.
Path::string_type TempPrefix(const Path& file_name);

// The system's id of the file (after its links) that a rewrite in place
// keeps and a replacement changes, as a journal names it; "" where there is
// none.
std::string FileIdentity(const File& file);

// `path` made absolute from the current folder, as messages quote a folder
// (without a final separator); names are neither looked up nor folded, so
// that "link/.." keeps its meaning.
Path Absolute(const Path& path);
}  // namespace detail

// What a start found of a save that was cut off while it rewrote the file
// where it stands (its journal beside the file), and did about it. A
// journal is applied only where its writer could have written the file
// itself (root, the file's owner, or a user the file's mode lets write
// it), where its permissions and group give no one more than the file's
// do, where it is a regular file of one name, and only over the file it
// was written against: each block of the file the old text's or the new
// text's. Anything else is reported and never applied.
struct Recovery {
  enum class Outcome {
    kNone,       // no journal
    kPending,    // looked at only: a rewrite the next save finishes from the journal
    kFinished,   // finished from the journal (or found done), the journal removed or emptied
    kDiscarded,  // a journal no rewrite was started from, or of a file since replaced: removed
    kChanged,    // the file was changed after the cut: kept as it is, the journal removed
    kRefused,    // a journal whose writer could not have written the file: never applied
    kLeft,       // a journal that could not be applied: `reason` says why
    kInert,      // an empty journal, left by a finished save, that only its owner can remove
  };
  Outcome outcome = Outcome::kNone;
  // Looked at only: nothing was written, and the outcome says what a
  // save would do (kFinished: the file is whole, the journal is to go).
  bool looked = false;
  Path file;           // the file, as messages quote it
  Path journal;        // its journal, as messages quote it
  std::string reason;  // for kRefused and kLeft: why, in the operator's words
  std::string owner;   // the journal's owner, where the system names one: "user 1001 (op2)"
  // Where the journal of a finished, discarded or changed save could be
  // neither removed nor emptied: the system's words.
  std::string kept;
};

// Before the file is read for a save (or by the window): finishes, under
// the FileLock, a rewrite in place that a killed save left half done, from
// its journal, so that the file holds the old contents or the new ones,
// never a mix; a finished journal is removed, or where it cannot be, cut
// to nothing, so that no later start applies it again. Never throws.
Recovery FinishInterruptedSave(const File& file);
// The same look at the journal, for the commands that only read: nothing
// is written, locked or removed. Never throws.
Recovery LookForInterruptedSave(const File& file);

// What `recovery` found and did, in the operator's words; empty for kNone.
std::string RecoveryText(const Recovery& recovery);
// Whether it leaves something wrong, or unfinished, that the operator is
// to be told of as a failure: a journal refused or not applied, a save not
// finished yet, a finished journal that stays applicable.
bool RecoveryFails(const Recovery& recovery);
// Whether the window tells the operator: a failure, or a save of theirs
// that was lost to a later change of the file.
bool RecoveryToTell(const Recovery& recovery);

// Whether a rewrite in place may go on without its own journal, where the
// journal's name is taken: only where what stands there is never applied
// (refused, or emptied). Otherwise throws FileError ("Unable to write to
// <path>: <reason>"), naming whose journal blocks the save.
void CheckJournalNameTaken(const File& file);

// Removes what a save that died left beside `path` (its temporary files).
// Only while holding the FileLock on `path`: then no live save has one.
void RemoveLeftovers(const File& file);

}  // namespace storeconfig::platform
