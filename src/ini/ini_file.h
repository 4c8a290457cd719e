// An INI file on disk: its values read from one snapshot of it, and edited
// in one replacement of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "encodings/file_encoding.h"
#include "platform/file_io.h"

namespace storeconfig::ini {

// config.ini could not be read or written.
using EIniFileException = platform::EIniFileException;

// What a read does with a save that was cut off while it rewrote the file
// where it stands: finish it first (the window's load), or only look at
// it (the commands that only read, which write nothing).
enum class InterruptedSave { kLookOnly, kFinish };

// The file as one read found it: every value is taken from the same
// version of the file, however others replace it meanwhile, as the Windows
// private-profile functions read it; a missing file holds nothing.
class IniSnapshot {
 public:
  // Throws EIniFileException when the file exists but cannot be read.
  explicit IniSnapshot(const platform::File& file,
                       InterruptedSave interrupted = InterruptedSave::kLookOnly);

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  // The whole stored value, however long: what a read would cut.
  std::optional<std::string> FindWhole(std::string_view section, std::string_view key) const;
  bool HasSection(std::string_view section) const;
  // Whether the file was there to be read.
  bool Exists() const { return exists_; }
  // What the read found of a save that was cut off, and did about it.
  // Looked at only, a file that a rewrite left half done is read as it is.
  const platform::Recovery& Recovery() const { return recovery_; }
  // How the file marks its encoding, and its text (an unmarked file's bytes
  // as they stand).
  encodings::file_encoding::Kind Encoding() const { return kind_; }
  const std::string& Text() const { return text_; }

 private:
  platform::Recovery recovery_;
  bool exists_ = false;
  encodings::file_encoding::Kind kind_ = encodings::file_encoding::Kind::kCodePage936;
  std::string text_;  // code page 936, or for a marked file UTF-8 without its mark
};

// Several values written in one replacement of the file. Each write applies
// to the text as the ones before it left it, so the bytes that result are
// those of the same WriteString calls in a row; the file is replaced once,
// at Commit. Until then the file is untouched, and any failure leaves it as
// it was, byte for byte.
class IniEdit {
 public:
  // Reads the file. Throws EIniFileException ("Unable to read <file name>:
  // <reason>") when it exists but cannot be read, ("Unable to write to <file
  // name>: <reason>") when it cannot be written.
  explicit IniEdit(platform::File file);
  // The same, without the check that the file can be written: for an edit
  // that may find nothing to change, whose caller checks before it writes.
  IniEdit(platform::File file, bool check_writable);

  // The value as a read of the edited text gives it (see IniSnapshot::Find).
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  // In a file marked UTF-8 or UTF-16LE, a value equal to what a read gives
  // is left as it stands, characters without a code page 936 form included.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // Whether the text, as edited so far, holds the key in the section.
  bool Holds(std::string_view section, std::string_view key) const;

  // How the file marks its encoding, and its text as edited so far (see
  // IniSnapshot::Text).
  encodings::file_encoding::Kind Encoding() const { return kind_; }
  const std::string& Text() const { return text_; }

  // Replaces the file with the edited text, durably; with `ownership`,
  // giving the new file the owner, group and mode it names as it does (see
  // platform::ReplaceFile).
  void Commit(platform::SaveOwnership* ownership = nullptr);

 private:
  platform::File file_;
  encodings::file_encoding::Kind kind_;
  std::string text_;  // code page 936, or for a marked file UTF-8 without its mark
};

}  // namespace storeconfig::ini
