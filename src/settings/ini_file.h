// An INI file on disk, read and written one value at a time. Each read and
// each write is a separate access to the file; nothing is cached.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace settings {

class IniFile {
 public:
  // No file access happens here; a missing file is no error.
  explicit IniFile(std::string file_name);

  const std::string& FileName() const { return file_name_; }

  // The stored value (at most 2047 bytes of it), or `default_value` when the
  // file, the section or the key is missing. Never creates the file.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;

  // As ReadString, but nothing where ReadString gives the default.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  // Whether the file holds the section.
  bool HasSection(std::string_view section) const;

  // Stores the value at once, durably. Throws EIniFileException
  // ("Unable to write to <file name>") when the file cannot be written.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

 private:
  std::string file_name_;
};

}  // namespace settings
