// What each system brings to the finishing of a rewrite in place that was
// cut off: the journal beside the file and the file itself, each opened
// once, without following links and without blocking, and the questions
// the rules in save_recovery.cpp ask of them. The rules are the same on
// both systems; only these calls differ.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace storeconfig::platform::detail {

// What the system tells of an open file.
struct NodeFacts {
  bool link = false;  // a symbolic link, which is not opened
  bool regular = false;
  std::uint64_t links = 1;
  std::uint64_t size = 0;
  // Who owns it and its permission bits, where the system has them (not
  // on Windows, whose access lists the folder gives).
  std::optional<std::uint32_t> owner;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;  // 0777 at most
  // When its contents last changed, in the system's own units (nothing
  // where the system does not tell).
  std::optional<std::int64_t> modified;
};

class JournalSite {
 public:
  virtual ~JournalSite() = default;

  // The journal's path as messages quote it.
  virtual const Path& JournalPath() const = 0;
  // Whether anything is named as the journal: the one question asked
  // where no save was cut off.
  virtual bool JournalNamed() const = 0;

  // Opens the journal to read. Nothing with an empty `reason` where it is
  // gone (finished by another meanwhile).
  virtual std::optional<NodeFacts> OpenJournal(std::string& reason) = 0;
  // Reads on from where the last read of the journal ended, at most
  // `limit` bytes more, appended to `bytes`.
  virtual bool ReadJournal(std::size_t limit, std::string& bytes, std::string& reason) = 0;
  virtual bool RemoveJournal(std::string& reason) = 0;  // a journal gone already is removed
  // Cuts the journal to nothing, through the descriptor it was read by.
  virtual bool EmptyJournal(std::string& reason) = 0;

  // Opens the file to read. Nothing with an empty `reason` where it is not
  // there.
  virtual std::optional<NodeFacts> OpenFile(std::string& identity, std::string& reason) = 0;
  // Reads the open file from its start, at most `limit` bytes.
  virtual bool ReadWholeFile(std::size_t limit, std::string& bytes, std::string& reason) = 0;
  // Puts `contents` over the file opened, the rest cut, flushed: through a
  // writer of its own, on that very file (refused where it was replaced
  // meanwhile), so that one who may only read the file can still look.
  virtual bool OverwriteFile(std::string_view contents, std::string& reason) = 0;

  // Whether the user `user` may write a file of `file`'s owner, group and
  // mode: its owner, or by the group's or everyone's write bit.
  virtual bool MayWrite(std::uint32_t user, const NodeFacts& file) const = 0;
  // A user as messages name them: "user 1001 (op2)".
  virtual std::string UserName(std::uint32_t user) const = 0;
};

// The journal of `file` and the file, as this system reaches them; nothing
// where the file's folder was not found (a refused link, a folder missing).
std::unique_ptr<JournalSite> OpenJournalSite(const File& file);

}  // namespace storeconfig::platform::detail
