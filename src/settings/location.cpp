/*
 * Locates config.ini, either by full path under the current directory or within a given folder.
 */
#include "settings/location.h"

#include "platform/current_directory.h"

namespace storeconfig::settings {

platform::Path ConfigFilePath() { return platform::CurrentDirectory() / "config.ini"; }

platform::File ConfigFile(const platform::Folder& folder) { return {folder, "config.ini"}; }

}  // namespace storeconfig::settings
