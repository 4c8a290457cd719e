/*
 * Gives each read a fresh IniSnapshot and each write an IniEdit committed at once, so an IniFile
 * carries nothing but the file name between calls.
 */
#include "ini/tests/profile_file.h"

#include <utility>

namespace storeconfig::ini {

IniFile::IniFile(platform::Path file_name) : file_name_(std::move(file_name)) {}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view default_value) const {
  return IniSnapshot(file_name_).ReadString(section, key, default_value);
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  return IniSnapshot(file_name_).Find(section, key);
}

bool IniFile::HasSection(std::string_view section) const {
  return IniSnapshot(file_name_).HasSection(section);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  IniEdit edit(file_name_);
  edit.WriteString(section, key, value);
  // Reached only when WriteString has not thrown, so a refused value is never committed.
  edit.Commit();
}

}  // namespace storeconfig::ini
