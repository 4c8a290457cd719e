// The one check of a text before it is saved, for the window and the
// command line alike.
#pragma once

#include <string>
#include <string_view>

#include "settings/settings_file.h"

namespace storeconfig::text {

// The code page 936 bytes under which `text` is saved for `setting`.
// Throws settings::ValueRefused, naming the rule and the key, and the
// offending character unless the setting is secret: a line break, a
// character without a code page 936 form (half of one at the end of the
// text included, named by no character), or a value longer than a read of
// config.ini gives back.
std::string SavableBytes(const settings::SettingInfo& setting, std::u16string_view text);

}  // namespace storeconfig::text
