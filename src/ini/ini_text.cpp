#include "ini/ini_text.h"

#include <cstring>

#include "encodings/code_page.h"
#include "platform/errors.h"
#include "settings/value_rules.h"

namespace storeconfig::ini {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Bytes of the character at `pos`: in UTF-8 no byte of a multi-byte
// character is ASCII, so each byte may stand alone.
std::size_t CharLength(std::string_view text, std::size_t pos, Encoding encoding) {
  return encoding == Encoding::kCodePage936 ? encodings::code_page::CharLength(text, pos) : 1;
}

// Section and key names match without regard to ASCII letter case; the
// trail byte of a double-byte character is compared as it stands.
bool NamesMatch(std::string_view a, std::string_view b, Encoding encoding) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  while (i < a.size()) {
    const std::size_t length = CharLength(a, i, encoding);
    if (length == 2) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
    } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
      return false;
    }
    i += length;
  }
  return true;
}

// `s` without the spaces and tabs around it.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

enum class LineKind { kBlank, kComment, kSection, kKey };

// One line of the file: its content [begin, end) and the start of the next
// line, after the line end (CRLF, LF or a lone CR).
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
  LineKind kind = LineKind::kBlank;
  std::string_view name;     // section or key name, blanks removed
  std::size_t equals = 0;    // position of '=' in a key line
  bool has_equals = false;   // a key line without '=' names a key with no value
  std::size_t name_end = 0;  // end of the key name in a key line
};

class LineScanner {
 public:
  LineScanner(std::string_view text, Encoding encoding) : text_(text), encoding_(encoding) {}

  // The next line; the name of a key line only where `keys_wanted` (the
  // caller skips the key lines of other sections, most of a large file).
  bool Next(Line& line, bool keys_wanted) {
    if (pos_ >= text_.size()) return false;
    line.begin = pos_;
    std::size_t end = LineEndFrom(pos_);
    line.end = end;
    if (end < text_.size()) {
      end += (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n')
                 ? std::size_t{2}
                 : std::size_t{1};
    }
    line.next = end;
    pos_ = end;
    Classify(line, keys_wanted);
    return true;
  }

 private:
  // The first CR or LF from `from`, or the end of the text. Neither byte
  // is ever part of a double-byte character.
  std::size_t LineEndFrom(std::size_t from) const {
    const std::string_view rest = text_.substr(from);
    const void* lf = std::memchr(rest.data(), '\n', rest.size());
    const std::size_t lf_at =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - rest.data())
                      : rest.size();
    const void* cr = std::memchr(rest.data(), '\r', lf_at);
    const std::size_t cr_at =
        cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - rest.data())
                      : lf_at;
    return from + cr_at;
  }

  void Classify(Line& line, bool keys_wanted) const {
    std::size_t first = line.begin;
    while (first < line.end && IsBlank(text_[first])) ++first;
    line.has_equals = false;
    if (first == line.end) {
      line.kind = LineKind::kBlank;
      return;
    }
    if (text_[first] == ';') {
      line.kind = LineKind::kComment;
      return;
    }
    if (text_[first] == '[') {
      // The closing bracket may not be the trail byte of a double-byte character.
      const std::string_view content = text_.substr(0, line.end);
      for (std::size_t i = first + 1; i < line.end; i += CharLength(content, i, encoding_)) {
        if (text_[i] == ']') {
          line.kind = LineKind::kSection;
          line.name = TrimBlanks(text_.substr(first + 1, i - first - 1));
          return;
        }
      }
      // Without a closing bracket the line is no section header.
    }
    line.kind = LineKind::kKey;
    if (!keys_wanted) return;
    std::size_t name_end = line.end;
    for (std::size_t i = first; i < line.end; ++i) {
      if (text_[i] == '=') {
        line.has_equals = true;
        line.equals = i;
        name_end = i;
        break;
      }
    }
    while (name_end > first && IsBlank(text_[name_end - 1])) --name_end;
    line.name = text_.substr(first, name_end - first);
    line.name_end = name_end;
  }

  std::string_view text_;
  Encoding encoding_;
  std::size_t pos_ = 0;
};

// Where a section and a key stand in the text.
struct Location {
  bool section_found = false;
  bool key_found = false;
  Line key_line;              // the first line naming the key
  std::size_t append_at = 0;  // just after the section's last key (or its header)
  bool append_needs_line_end = false;
};

Location Locate(std::string_view text, std::string_view section, std::string_view key,
                Encoding encoding) {
  Location where;
  LineScanner scanner(text, encoding);
  Line line;
  bool inside = false;
  while (scanner.Next(line, inside)) {
    if (line.kind == LineKind::kSection) {
      if (inside) break;  // of duplicate sections only the first is searched
      if (NamesMatch(line.name, section, encoding)) {
        inside = true;
        where.section_found = true;
        where.append_at = line.next;
        where.append_needs_line_end = line.next == line.end;
      }
      continue;
    }
    if (!inside || line.kind != LineKind::kKey) continue;
    if (NamesMatch(line.name, key, encoding)) {
      where.key_found = true;
      where.key_line = line;
      return where;
    }
    where.append_at = line.next;
    where.append_needs_line_end = line.next == line.end;
  }
  return where;
}

// The line end that new lines take: the file's first one, CRLF in a file that has none.
std::string_view LineEndOf(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') return "\n";
    if (text[i] == '\r') return (i + 1 < text.size() && text[i + 1] == '\n') ? "\r\n" : "\r";
  }
  return "\r\n";
}

}  // namespace

std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key, std::size_t max_length,
                                     Encoding encoding) {
  const Location where = Locate(text, section, key, encoding);
  if (!where.key_found || !where.key_line.has_equals) return std::nullopt;
  const Line& line = where.key_line;
  std::string_view value = TrimBlanks(text.substr(line.equals + 1, line.end - line.equals - 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, max_length));
}

bool HasSection(std::string_view text, std::string_view section, Encoding encoding) {
  return Locate(text, section, std::string_view(), encoding).section_found;
}

void SetValue(std::string& text, std::string_view section, std::string_view key,
              std::string_view value, Encoding encoding) {
  CheckOneLine(key, section);
  CheckOneLine(key, key);
  CheckOneLine(key, value);

  const Location where = Locate(text, section, key, encoding);
  if (where.key_found) {
    // Keep the line up to the '=' and the blanks after it; the rest is the value.
    const Line& line = where.key_line;
    if (!line.has_equals) {
      text.replace(line.name_end, line.end - line.name_end, std::string("=").append(value));
      return;
    }
    std::size_t value_begin = line.equals + 1;
    while (value_begin < line.end && IsBlank(text[value_begin])) ++value_begin;
    text.replace(value_begin, line.end - value_begin, value);
    return;
  }

  const std::string line_end(LineEndOf(text));
  if (where.section_found) {
    std::string added = where.append_needs_line_end ? line_end : std::string();
    added.append(key).append("=").append(value).append(line_end);
    text.insert(where.append_at, added);
    return;
  }

  if (!text.empty() && !IsLineEnd(text.back())) text.append(line_end);
  text.append("[").append(section).append("]").append(line_end);
  text.append(key).append("=").append(value).append(line_end);
}

std::string WithValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value, Encoding encoding) {
  std::string out;
  out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
  out.append(text);
  SetValue(out, section, key, value, encoding);
  return out;
}

}  // namespace storeconfig::ini
