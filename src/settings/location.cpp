#include "settings/location.h"

#include "platform/current_directory.h"

namespace settings {

file_io::Path ConfigFilePath() { return file_io::CurrentDirectory() / "config.ini"; }

file_io::File ConfigFile(const file_io::Folder& folder) { return {folder, "config.ini"}; }

}  // namespace settings
