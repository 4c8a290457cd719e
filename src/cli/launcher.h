// Desktop entries that start the window in a store's folder, so that the
// operator edits the config.ini the client application reads.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace storeconfig::cli {

// The name an entry shows by default: the window's caption, in UTF-8.
std::string LauncherName();

// The desktop entry (UTF-8) that starts storeconfig in `folder`, an
// absolute path, shown as `name`.
std::string LauncherEntry(const std::string& folder, const std::string& name);

// The entry's file name for `folder`: one of its own for each folder, the
// same each time.
std::string LauncherFileName(const std::string& folder);

// Writes the entry for the current folder into the folder `output` (made,
// 0755, where missing) under the name LauncherFileName gives, by default
// into the user's menu
// ($XDG_DATA_HOME/applications, else ~/.local/share/applications). Prints
// "changed   FILE" or, when the file already says the same, "unchanged FILE".
int Launcher(const std::filesystem::path& store, const std::string& name, const std::string& output,
             std::ostream& out);

}  // namespace storeconfig::cli
