// What config.ini can hold as each setting's value, checked before anything
// is written.
#pragma once

#include <cstddef>
#include <string_view>

#include "settings/settings_file.h"
#include "settings/value_rules.h"

namespace storeconfig::settings {

// The most bytes of trimmed text that `setting` can hold so that a read
// gives them back whole: a secret is stored as the marker and 2 + 2n
// hexadecimal digits.
std::size_t MaxTextLength(const SettingInfo& setting);

// Throws ValueRefused(kReadLimit) when `trimmed` is longer than that.
void CheckReadLimit(const SettingInfo& setting, std::string_view trimmed);

}  // namespace storeconfig::settings
