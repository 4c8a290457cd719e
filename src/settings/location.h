#pragma once

#include <string>

namespace settings {

// The full path of config.ini: the current directory as the system reports
// it, the path separator and "config.ini". Formed anew at every call.
std::string ConfigFilePath();

}  // namespace settings
