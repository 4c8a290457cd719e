// The journal of a save that rewrites a file where it stands (the folder
// takes no replacement, or another program holds the file open): the whole
// new contents, durable beside the file before its first byte changes, so
// that whoever next opens the file can finish a rewrite that was cut off,
// and a check of each block of the old contents, so that a file changed
// since the cut is told from one the rewrite left half done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"

namespace storeconfig::platform::journal {

// The journal's name beside the file named `file_name`: hidden on Linux,
// and never one of the names of a save's temporary files.
Path::string_type Name(const Path& file_name);

// The most contents a journal holds: far more than any config.ini. A
// larger rewrite goes on without one, and a larger journal is no journal
// of this tool's.
inline constexpr std::size_t kMaxContents = static_cast<std::size_t>(kLargestFile);
// The longest first line a journal of kMaxContents has.
std::size_t MaxHeaderSize();

// The unit in which the system writes a file back (a page): a rewrite cut
// off, by a kill or a power cut, leaves each block of the file either old
// or new. The block that holds the new contents' end is split there.
inline constexpr std::size_t kBlockSize = 4096;

// A journal's bytes: a line that names the file it rewrites (`identity`,
// the system's own id of that file, without blanks), the size and a check
// of the new contents, the size of the old ones and a check of each of
// their blocks, then the new contents.
std::string Compose(std::string_view identity, std::string_view old_contents,
                    std::string_view contents);

struct Entry {
  std::string identity;
  std::size_t old_size = 0;
  std::vector<std::uint64_t> old_checks;  // one per block of the old contents
  std::string_view contents;              // within the bytes parsed
};

// The size of the whole journal whose first line `bytes` begins with (its
// line and the new contents), or nothing where `bytes` holds no first line
// of a journal (yet).
std::optional<std::size_t> StatedSize(std::string_view bytes);

// What a journal's bytes hold, or nothing where they are incomplete or
// damaged (which no rewrite was started from).
std::optional<Entry> Parse(std::string_view bytes);

// What a file holds against the journal written for it.
enum class Match {
  kNew,      // the new contents: the rewrite is done
  kOld,      // the old contents: the rewrite had not begun, or the file was saved back since
  kCut,      // each block the old contents' or the new ones', some new: the rewrite cut off
  kChanged,  // anything else: the file was changed after the cut
};
Match Compare(const Entry& entry, std::string_view present);

}  // namespace storeconfig::platform::journal
