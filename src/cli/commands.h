// The commands of storeconfig-cli, on config.ini in the current directory.
// Each returns the exit code: 0 done, 1 a failure, 2 (by UsageError) a
// command line it cannot act on.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The six settings, KEY=value in load order, the scrambled ones masked
// unless `reveal`; with `json`, one document with each key's state.
int Show(bool reveal, bool json, std::ostream& out, std::ostream& err);

// One value, in the clear.
int Get(const std::string& key, std::ostream& out, std::ostream& err);

// Changes the named keys (KEY=VALUE; a secret key named alone takes its
// value from standard input): writes those whose value differs, the others
// keep their bytes, and prints "changed   KEY" or "unchanged KEY" for each.
int Set(const std::vector<std::string>& assignments, std::ostream& out);

// One line per finding on the file, its sections and its six values; with
// a port, also whether the stored server address answers on it; with
// `json`, one document of the findings.
int Check(std::optional<std::uint16_t> reach_port, bool json, std::ostream& out);

}  // namespace cli
