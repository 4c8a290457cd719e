#include "settings/location.h"

#include "platform/current_directory.h"

namespace settings {

file_io::Path ConfigFilePath() { return file_io::CurrentDirectory() / "config.ini"; }

}  // namespace settings
