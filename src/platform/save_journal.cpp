#include "platform/save_journal.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace storeconfig::platform::journal {
namespace {

constexpr std::string_view kMagic = "storeconfig-journal 1 ";

std::uint64_t Check(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
  return hash;
}

std::string Hex(std::uint64_t value) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  return digits;
}

// The next blank-separated word of `line`, taken off its front.
std::string_view Word(std::string_view& line) {
  const std::size_t end = std::min(line.find(' '), line.size());
  const std::string_view word = line.substr(0, end);
  line.remove_prefix(std::min(end + 1, line.size()));
  return word;
}

}  // namespace

Path::string_type Name(const Path& file_name) {
  return (Path(".").native() + file_name.native()) + Path(".journal").native();
}

std::string Compose(std::string_view identity, std::string_view contents) {
  std::string bytes(kMagic);
  bytes.append(identity)
      .append(" ")
      .append(std::to_string(contents.size()))
      .append(" ")
      .append(Hex(Check(contents)))
      .append("\n")
      .append(contents);
  return bytes;
}

std::optional<Entry> Parse(std::string_view bytes) {
  if (!bytes.starts_with(kMagic)) return std::nullopt;
  const std::size_t end = bytes.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = bytes.substr(kMagic.size(), end - kMagic.size());
  Entry entry;
  entry.identity = std::string(Word(line));
  const std::string_view size_text = Word(line);
  const std::string_view check = Word(line);
  std::size_t size = 0;
  const auto [rest, error] =
      std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
  if (entry.identity.empty() || error != std::errc() ||
      rest != size_text.data() + size_text.size() || !line.empty()) {
    return std::nullopt;
  }
  entry.contents = bytes.substr(end + 1);
  if (entry.contents.size() != size || check != Hex(Check(entry.contents))) return std::nullopt;
  return entry;
}

}  // namespace storeconfig::platform::journal
