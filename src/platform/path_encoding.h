// How the system spells the names of files and folders, and with them the
// messages that quote one.
#pragma once

namespace storeconfig::settings::path_encoding {

// Whether a path in a message is UTF-8 (Linux) rather than the ANSI code
// page (Windows).
bool PathsAreUtf8();

}  // namespace storeconfig::settings::path_encoding
