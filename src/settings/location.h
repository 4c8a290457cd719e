#pragma once

#include "platform/file_io.h"

namespace storeconfig::settings {

// The full path of config.ini: the current directory as the system reports
// it, the path separator and "config.ini". Formed anew at every call. The
// programs find their file through it; the store reads and writes the file
// it is given.
platform::Path ConfigFilePath();

// config.ini in `folder`, looked up there once.
platform::File ConfigFile(const platform::Folder& folder);

}  // namespace storeconfig::settings
