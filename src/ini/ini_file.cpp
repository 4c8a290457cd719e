#include "ini/ini_file.h"

#include <utility>

#include "encodings/converter.h"
#include "encodings/file_encoding.h"
#include "ini/ini_text.h"
#include "platform/errors.h"
#include "platform/file_io.h"

namespace storeconfig::ini {

namespace {

// The text of a marked file as UTF-8, without its mark.
std::string Utf8Text(std::string_view contents, encodings::file_encoding::Kind kind) {
  contents.remove_prefix(encodings::file_encoding::Mark(kind).size());
  return kind == encodings::file_encoding::Kind::kUtf16Le
             ? encodings::file_encoding::Utf16LeToUtf8(contents)
             : std::string(contents);
}

// The whole value of `key` in `text`, in the text's own encoding: code page
// 936, or UTF-8 for a marked file, whose section and key are found in
// UTF-8 too.
std::optional<std::string> FindAsStored(const std::string& text,
                                        encodings::file_encoding::Kind kind,
                                        std::string_view section, std::string_view key) {
  if (kind == encodings::file_encoding::Kind::kCodePage936) {
    return ini::FindValue(text, section, key, std::string::npos);
  }
  return ini::FindValue(text, encodings::CodePageToUtf8(section), encodings::CodePageToUtf8(key),
                        std::string::npos, ini::Encoding::kUtf8);
}

}  // namespace

IniSnapshot::IniSnapshot(const platform::File& file, InterruptedSave interrupted)
    : recovery_(interrupted == InterruptedSave::kFinish ? platform::FinishInterruptedSave(file)
                                                        : platform::LookForInterruptedSave(file)) {
  auto contents = platform::ReadFile(file);
  if (!contents) return;
  exists_ = true;
  kind_ = encodings::file_encoding::Detect(*contents);
  text_ = kind_ == encodings::file_encoding::Kind::kCodePage936 ? *std::move(contents)
                                                                : Utf8Text(*contents, kind_);
}

std::string IniSnapshot::ReadString(std::string_view section, std::string_view key,
                                    std::string_view default_value) const {
  auto value = Find(section, key);
  return value ? std::move(*value) : std::string(default_value);
}

std::optional<std::string> IniSnapshot::Find(std::string_view section, std::string_view key) const {
  auto value = FindWhole(section, key);
  if (value && value->size() > ini::kMaxValueLength) value->resize(ini::kMaxValueLength);
  return value;
}

std::optional<std::string> IniSnapshot::FindWhole(std::string_view section,
                                                  std::string_view key) const {
  auto value = FindAsStored(text_, kind_, section, key);
  // A marked file's value is handed over in code page 936.
  if (value && kind_ != encodings::file_encoding::Kind::kCodePage936) {
    return encodings::Utf8ToCodePage(*value);
  }
  return value;
}

bool IniSnapshot::HasSection(std::string_view section) const {
  if (kind_ == encodings::file_encoding::Kind::kCodePage936) return ini::HasSection(text_, section);
  return ini::HasSection(text_, encodings::CodePageToUtf8(section), ini::Encoding::kUtf8);
}

IniEdit::IniEdit(platform::File file) : IniEdit(std::move(file), true) {}

IniEdit::IniEdit(platform::File file, bool check_writable) : file_(std::move(file)) {
  // A save cut off before is finished first: the edit starts from a whole file.
  platform::FinishInterruptedSave(file_);
  // Room for six values and their lines, so that setting them moves nothing.
  constexpr std::size_t kRoom = 6 * (ini::kMaxValueLength + 256);
  // What cannot be read cannot be kept: the edit is refused rather than
  // lose it, with the read's failure ("Unable to read …").
  std::optional<std::string> contents = platform::ReadFile(file_, kRoom);
  if (check_writable) platform::CheckWritable(file_);
  text_ = std::move(contents).value_or("");
  kind_ = encodings::file_encoding::Detect(text_);
  if (kind_ != encodings::file_encoding::Kind::kCodePage936) text_ = Utf8Text(text_, kind_);
}

void IniEdit::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (kind_ == encodings::file_encoding::Kind::kCodePage936) {
    ini::SetValue(text_, section, key, value);
    return;
  }
  // A marked file keeps its mark and its encoding.
  const std::string section_text = encodings::CodePageToUtf8(section);
  const std::string key_text = encodings::CodePageToUtf8(key);
  // A value written back as it was read keeps its bytes, and with them the
  // characters that code page 936 cannot hold (read as '?').
  const auto present =
      ini::FindValue(text_, section_text, key_text, std::string::npos, ini::Encoding::kUtf8);
  if (present && encodings::Utf8ToCodePage(*present).substr(0, ini::kMaxValueLength) == value) {
    return;
  }
  ini::SetValue(text_, section_text, key_text, encodings::CodePageToUtf8(value),
                ini::Encoding::kUtf8);
}

std::optional<std::string> IniEdit::Find(std::string_view section, std::string_view key) const {
  auto value = FindAsStored(text_, kind_, section, key);
  if (value && kind_ != encodings::file_encoding::Kind::kCodePage936) {
    value = encodings::Utf8ToCodePage(*value);
  }
  if (value && value->size() > ini::kMaxValueLength) value->resize(ini::kMaxValueLength);
  return value;
}

bool IniEdit::Holds(std::string_view section, std::string_view key) const {
  return FindAsStored(text_, kind_, section, key).has_value();
}

void IniEdit::Commit(platform::SaveOwnership* ownership) {
  if (kind_ == encodings::file_encoding::Kind::kCodePage936) {
    platform::ReplaceFile(file_, text_, ownership);
    return;
  }
  std::string bytes(encodings::file_encoding::Mark(kind_));
  bytes += kind_ == encodings::file_encoding::Kind::kUtf16Le
               ? encodings::file_encoding::Utf8ToUtf16Le(text_)
               : text_;
  platform::ReplaceFile(file_, bytes, ownership);
}

}  // namespace storeconfig::ini
