/*
 * Writes, reads and judges the journal of a rewrite in place. Compose puts a header line before
 * the new contents; StatedSize and Parse read that line back through ParseHeader, and Compare sets
 * the parsed entry against what the file now holds. Compose, ParseHeader and Compare cut the
 * contents with the same Pieces, so a change to how it cuts makes existing journals unreadable or
 * misjudged.
 */
#include "platform/save_journal.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace storeconfig::platform::journal {
namespace {

constexpr std::string_view kMagic = "storeconfig-journal 2 ";
constexpr std::size_t kCheckDigits = 16;
constexpr std::size_t kLongestIdentity = 64;

// The cast keeps bytes above 127 from being sign-extended, which would change the hash where char
// is signed. The product wraps at 64 bits, as the hash intends.
std::uint64_t Check(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
  return hash;
}

// Padded with zeros to 16 digits, the exact length ParseHeader demands.
std::string Hex(std::uint64_t value) {
  char digits[kCheckDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  return digits;
}

// The next `separator`-separated word of `line`, taken off its front.
std::string_view Word(std::string_view& line, char separator = ' ') {
  // Without a separator the whole rest is the word, and the line ends up empty rather than being
  // cut past its end.
  const std::size_t end = std::min(line.find(separator), line.size());
  const std::string_view word = line.substr(0, end);
  line.remove_prefix(std::min(end + 1, line.size()));
  return word;
}

template <typename Number>
bool Read(std::string_view text, Number& number, int base = 10) {
  const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  // The number must fill the whole text: 12x, an empty word and a value too large for the type are
  // refused.
  return !text.empty() && error == std::errc() && rest == text.data() + text.size();
}

// The pieces a rewrite of `old_size` bytes into `new_size` bytes leaves
// each either old or new: the blocks, the one that holds the end of either
// contents split there.
struct Piece {
  std::size_t start;
  std::size_t end;
};
// For 5000 old and 9000 new bytes the pieces end at 4096, 5000, 8192 and 9000. The first two lie
// within the old contents and so have a check.
std::vector<Piece> Pieces(std::size_t old_size, std::size_t new_size) {
  std::vector<Piece> pieces;
  const std::size_t total = std::max(old_size, new_size);
  for (std::size_t start = 0; start < total;) {
    std::size_t end = std::min(start / kBlockSize * kBlockSize + kBlockSize, total);
    for (const std::size_t cut : {old_size, new_size}) {
      if (cut > start && cut < end) end = cut;
    }
    pieces.push_back({start, end});
    start = end;
  }
  return pieces;
}

struct Header {
  std::string identity;
  std::size_t size = 0;
  // A view into the parsed line, good only as long as those bytes are.
  std::string_view check;
  std::size_t old_size = 0;
  std::vector<std::uint64_t> old_checks;
};

// The first line of a journal, without its line break.
std::optional<Header> ParseHeader(std::string_view line) {
  if (!line.starts_with(kMagic)) return std::nullopt;
  line.remove_prefix(kMagic.size());
  Header header;
  header.identity = std::string(Word(line));
  const std::string_view size = Word(line);
  header.check = Word(line);
  const std::string_view old_size = Word(line);
  std::string_view checks = Word(line);
  // A sixth word refuses the line. Both sizes are bounded before Pieces builds its list from them
  // and before StatedSize adds to them.
  if (header.identity.empty() || header.identity.size() > kLongestIdentity || !line.empty() ||
      !Read(size, header.size) || header.size > kMaxContents ||
      header.check.size() != kCheckDigits || !Read(old_size, header.old_size) ||
      header.old_size > kMaxContents) {
    return std::nullopt;
  }
  // A dash stands for old contents that were empty, so that the word is not missing.
  if (checks != "-") {
    while (!checks.empty()) {
      const std::string_view digits = Word(checks, ',');
      std::uint64_t value = 0;
      if (digits.size() != kCheckDigits || !Read(digits, value, 16)) return std::nullopt;
      header.old_checks.push_back(value);
    }
  }
  std::size_t old_pieces = 0;
  for (const Piece& piece : Pieces(header.old_size, header.size)) {
    if (piece.end <= header.old_size) ++old_pieces;
  }
  // Compare indexes old_checks by piece without a bounds test and relies on this count.
  if (header.old_checks.size() != old_pieces) return std::nullopt;
  return header;
}

}  // namespace

// For config.ini this gives .config.ini.journal, joined in the system's own character type so that
// no name is converted.
Path::string_type Name(const Path& file_name) {
  return (Path(".").native() + file_name.native()) + Path(".journal").native();
}

std::size_t MaxHeaderSize() {
  // Two pieces more than the whole blocks: one for a last block that is not full, one for the
  // split at the other size.
  const std::size_t pieces = kMaxContents / kBlockSize + 2;
  // Two sizes of up to 20 digits, four blanks and the line break, and 17 characters for each old
  // check with its comma.
  return kMagic.size() + kLongestIdentity + 2 * 20 + kCheckDigits + 5 + pieces * (kCheckDigits + 1);
}

std::string Compose(std::string_view identity, std::string_view old_contents,
                    std::string_view contents) {
  std::string checks;
  for (const Piece& piece : Pieces(old_contents.size(), contents.size())) {
    // Pieces come in order and one ends exactly at the old size, so nothing after this point has
    // old bytes to check.
    if (piece.end > old_contents.size()) break;
    if (!checks.empty()) checks += ',';
    checks += Hex(Check(old_contents.substr(piece.start, piece.end - piece.start)));
  }
  std::string bytes(kMagic);
  bytes.append(identity)
      .append(" ")
      .append(std::to_string(contents.size()))
      .append(" ")
      .append(Hex(Check(contents)))
      .append(" ")
      .append(std::to_string(old_contents.size()))
      .append(" ")
      .append(checks.empty() ? "-" : checks)
      .append("\n")
      .append(contents);
  return bytes;
}

std::optional<std::size_t> StatedSize(std::string_view bytes) {
  const std::size_t end = bytes.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  const std::optional<Header> header = ParseHeader(bytes.substr(0, end));
  if (!header) return std::nullopt;
  // A line of 100 characters before 9000 bytes of contents gives 9101, the line break included.
  return end + 1 + header->size;
}

std::optional<Entry> Parse(std::string_view bytes) {
  const std::size_t end = bytes.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::optional<Header> header = ParseHeader(bytes.substr(0, end));
  if (!header) return std::nullopt;
  Entry entry;
  // Not a copy: the caller must keep the journal's bytes while it uses the entry.
  entry.contents = bytes.substr(end + 1);
  if (entry.contents.size() != header->size || header->check != Hex(Check(entry.contents))) {
    return std::nullopt;
  }
  entry.identity = std::move(header->identity);
  entry.old_size = header->old_size;
  entry.old_checks = std::move(header->old_checks);
  return entry;
}

// Decides in two steps: the file's size must be one the rewrite passes through, then each piece
// that lies within the file must be old, new or unwritten. Growing from 5000 to 9000 bytes, a size
// of 8192 passes and 6000 means changed.
Match Compare(const Entry& entry, std::string_view present) {
  if (present == entry.contents) return Match::kNew;
  const std::size_t old_size = entry.old_size;
  const std::size_t new_size = entry.contents.size();
  const std::vector<Piece> pieces = Pieces(old_size, new_size);
  // The sizes a rewrite passes through: the old one, the new one, and
  // while it grows the file, each end of a piece between them.
  const std::size_t size = present.size();
  bool size_passed = size == old_size || size == new_size;
  for (const Piece& piece : pieces) {
    if (piece.end == size && size > old_size && size < new_size) size_passed = true;
  }
  if (!size_passed) return Match::kChanged;
  std::size_t old_piece = 0;
  // At another size the file is cut, not old, even if its old pieces are untouched: the rewrite
  // had already resized it.
  bool all_old = size == old_size;
  for (const Piece& piece : pieces) {
    const bool within_old = piece.end <= old_size;
    if (piece.end > size) break;
    const std::string_view bytes = present.substr(piece.start, piece.end - piece.start);
    const bool is_new =
        piece.end <= new_size && bytes == entry.contents.substr(piece.start, bytes.size());
    // The test for lying within the old contents comes first, since pieces beyond them have no
    // check to index.
    const bool is_old = within_old && Check(bytes) == entry.old_checks[old_piece];
    // Space beyond the old end that was reserved but not yet written.
    const bool is_unwritten =
        !within_old && std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
    if (!is_new && !is_old && !is_unwritten) return Match::kChanged;
    // Moves on even where the piece proved new, to keep the checks in step with the pieces.
    if (within_old) ++old_piece;
    all_old = all_old && is_old;
  }
  return all_old ? Match::kOld : Match::kCut;
}

}  // namespace storeconfig::platform::journal
