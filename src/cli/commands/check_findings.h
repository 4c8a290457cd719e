// What check finds in config.ini, for check itself and for apply, which
// checks before and after it sets.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cli/report.h"
#include "ini/ini_file.h"
#include "platform/file_io.h"

namespace storeconfig::cli {

// Everything check finds on the file, its sections and its six values, in
// the order it reports it; with a port, also whether the stored server
// address answers on it. A save that was cut off is only looked at, unless
// `interrupted` says to finish it (apply, which goes on to write).
std::vector<Finding> CheckFindings(
    const platform::File& file, std::optional<std::uint16_t> reach_port = std::nullopt,
    ini::InterruptedSave interrupted = ini::InterruptedSave::kLookOnly);

}  // namespace storeconfig::cli
