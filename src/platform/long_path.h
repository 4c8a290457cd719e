// Paths of any length on Windows. Without help the system's file calls take
// a path of at most MAX_PATH (260) characters, a folder of at most 248; a
// path in its extended-length form ("\\?\C:\…", "\\?\UNC\server\share\…")
// takes up to 32,767. Every path the store hands to a file call goes there
// in that form; messages go on quoting it as it was written.
#pragma once

#ifdef _WIN32
#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace storeconfig::platform {

// `path` as the file calls take it, whatever its length: made absolute from
// the current folder and folded as the system folds a path before it opens
// it (GetFullPathNameW: "/" made "\", "." and ".." taken out, the blanks
// and dots that end the last name dropped), which the extended-length form
// no longer does, then in that form: "\\?\" before a drive's path,
// "\\?\UNC\" for a share's. A path already in that form stays as it is,
// and so do a device's ("\\.\…") and one the system cannot make absolute.
std::wstring ExtendedLengthPath(const Path& path);

// `path` without the prefix of the extended-length form, as a message
// quotes it: "C:\…" and "\\server\share\…".
std::wstring WithoutExtendedPrefix(std::wstring_view path);

}  // namespace storeconfig::platform
#endif
