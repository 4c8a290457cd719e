#pragma once

#include "platform/file_io.h"

namespace settings {

// The full path of config.ini: the current directory as the system reports
// it, the path separator and "config.ini". Formed anew at every call. The
// programs find their file through it; the store reads and writes the file
// it is given.
file_io::Path ConfigFilePath();

// config.ini in `folder`, looked up there once.
file_io::File ConfigFile(const file_io::Folder& folder);

}  // namespace settings
