// Whole-file reads and durable, atomic replacement of a file's contents.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace settings::file_io {

// The bytes of the file at `path`, or nothing when it does not exist.
// Throws EIniFileException when it exists but cannot be read.
std::optional<std::string> ReadFile(const std::string& path);

// Replaces the contents of the file at `path` (creating it when missing) so
// that a crash at any moment leaves either the old or the new contents: the
// new bytes go to a temporary file beside it, are flushed to disk and renamed
// over it. A symbolic link is written through to its target; the file keeps
// its permission bits and, where allowed, its owner. A file that may not be
// written is refused even where its folder would allow the rename. Where the
// folder allows no new file, a writable file is rewritten in place.
// Throws EIniFileException("Unable to write to <path>") on failure, leaving
// the old file untouched (but for the in-place case) and no temporary file.
void ReplaceFile(const std::string& path, std::string_view contents);

}  // namespace settings::file_io
