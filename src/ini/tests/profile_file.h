// config.ini read and written one value at a time, as the Windows
// private-profile functions do: each read and each write is an access of
// its own to the file, through the INI layer's snapshot and edit. The model
// the INI tests and the differential suite hold against those functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ini/ini_file.h"

namespace storeconfig::ini {

class IniFile {
 public:
  // No file access happens here; a missing file is no error.
  explicit IniFile(platform::Path file_name);

  const platform::Path& FileName() const { return file_name_; }

  // The stored value (at most 2047 bytes of it), or `default_value` when the
  // file, the section or the key is missing. Never creates the file.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;

  // As ReadString, but nothing where ReadString gives the default.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  // Whether the file holds the section.
  bool HasSection(std::string_view section) const;

  // Stores the value at once, durably. Throws EIniFileException
  // ("Unable to write to <file name>: <reason>") when the file cannot be
  // written.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

 private:
  platform::Path file_name_;
};

}  // namespace storeconfig::ini
