// The process's current folder.
#pragma once

#include "platform/file_io.h"

namespace storeconfig::platform {

// The current folder as the system reports it, by its wide name on Windows
// so that a folder of any name is found. Throws EIniFileException ("Unable
// to determine the current directory") when the system cannot tell it.
Path CurrentDirectory();

}  // namespace storeconfig::platform
