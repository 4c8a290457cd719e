/*
 * Reads or sets one value of an INI file by way of its whole text: both methods load the file, and
 * a write then replaces it with the text as ini::WithValue edits it.
 */
#include "settings/ini_file.h"

#include <utility>

#include "settings/errors.h"
#include "settings/file_io.h"
#include "settings/ini_text.h"

namespace settings {

IniFile::IniFile(std::string file_name) : file_name_(std::move(file_name)) {}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view default_value) const {
  const auto contents = file_io::ReadFile(file_name_);
  if (!contents) return std::string(default_value);
  auto value = ini::FindValue(*contents, section, key);
  return value ? std::move(*value) : std::string(default_value);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::optional<std::string> contents;
  try {
    contents = file_io::ReadFile(file_name_);
  } catch (const EIniFileException&) {
    // What cannot be read cannot be kept: refuse rather than lose it.
    throw EIniFileException("Unable to write to " + file_name_);
  }
  // Where the read gave no contents, the edit starts from the empty text instead of failing.
  file_io::ReplaceFile(file_name_, ini::WithValue(contents.value_or(""), section, key, value));
}

}  // namespace settings
