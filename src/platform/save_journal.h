// The journal of a save that rewrites a file where it stands (the folder
// takes no replacement, or another program holds the file open): the whole
// new contents, durable beside the file before its first byte changes, so
// that whoever next opens the file can finish a rewrite that was cut off.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace storeconfig::platform::journal {

// The journal's name beside the file named `file_name`: hidden on Linux,
// and never one of the names of a save's temporary files.
Path::string_type Name(const Path& file_name);

// A journal's bytes: a line that names the file it rewrites (`identity`,
// the system's own id of that file, without blanks), the size and a check
// of the new contents, then the contents.
std::string Compose(std::string_view identity, std::string_view contents);

struct Entry {
  std::string identity;
  std::string_view contents;  // within the bytes parsed
};

// What a journal's bytes hold, or nothing where they are incomplete or
// damaged (which no rewrite was started from).
std::optional<Entry> Parse(std::string_view bytes);

}  // namespace storeconfig::platform::journal
