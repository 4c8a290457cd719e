// What one read of a store's config.ini finds: the file, and each key's
// state, for the commands that report on it (show, get, check) alike.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "encodings/file_encoding.h"
#include "ini/ini_file.h"
#include "platform/file_io.h"
#include "settings/settings_file.h"
#include "settings/value_rules.h"

namespace storeconfig::settings {

// One setting as the read found it.
struct KeyInspection {
  enum class State {
    kMissing,  // no such key (or no file)
    kLoads,    // a load hands it over
    kDamaged,  // stored, but a load does not hand it over (`reason` says why)
  };
  const SettingInfo* setting = nullptr;
  State state = State::kMissing;
  // What a load hands over (a missing plain value as the empty text), as a
  // read gives it back; nothing where the load hands nothing over.
  std::optional<std::string> value;
  // The whole stored value, however long; nothing where the key is missing.
  std::optional<std::string> stored;
  // Why a load hands nothing over (a damaged value, a missing secret), in
  // the operator's words.
  std::string reason;
  // Whether set would save the whole stored value back as it stands (the
  // command line's rules), for a value that loads: why the whole value
  // does not unscramble, whether it is code page 936 text, and what the
  // rules refuse.
  std::optional<std::string> whole_failure;
  bool code_page_text = true;
  std::optional<ValueRefused> refusal;
};

// The file as one read found it.
struct Inspection {
  platform::Path path;
  bool exists = false;
  // The read failed (nothing else is known): the operator's words.
  std::optional<std::string> read_failure;
  // What the read found of a save that was cut off, and did about it.
  platform::Recovery recovery;
  encodings::file_encoding::Kind encoding = encodings::file_encoding::Kind::kCodePage936;
  std::string text;                                      // as ini::IniSnapshot::Text gives it
  std::array<bool, kSettingTable.size()> has_section{};  // per kSettingTable entry's section
  // In kLoadOrder.
  std::array<KeyInspection, kLoadOrder.size()> keys;

  // What stops a load short, in the operator's words: "there is no
  // <file>", the read's failure, or the first value that does not load;
  // nothing where the load hands over all six.
  std::optional<std::string> load_failure;

  const KeyInspection& Key(std::string_view key) const;
};

// Reads `file` once, with `interrupted` what the read does with a save that
// was cut off (by default, only look). Throws nothing but what memory
// running out throws.
Inspection Inspect(const platform::File& file,
                   ini::InterruptedSave interrupted = ini::InterruptedSave::kLookOnly);

}  // namespace storeconfig::settings
