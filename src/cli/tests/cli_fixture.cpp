#include "cli/tests/cli_fixture.h"

#include "settings/location.h"
#include "settings/settings.h"

namespace storeconfig::cli::testing {

Result Cli(const std::vector<std::string>& args, const std::string& input) {
  return Run(STORECONFIG_CLI, args, input);
}

std::map<std::string, std::string, std::less<>> Loaded() {
  const auto loaded = test_support::LoadAll();
  auto values = loaded.values();
  if (loaded.error) values["error"] = *loaded.error;
  return values;
}

void Cli::Provision() {
  const std::map<std::string, std::string> values = {
      {"SERVERIPL", "192.0.2.23"}, {"DATABASEL", "pos"},   {"USERIDSAL", "sa"},
      {"USERPASSL", "s3cret"},     {"UNITNAME", kUnitGbk}, {"STORENAME", "store 7"}};
  settings::SaveSettings(settings::ConfigFilePath(),
                         [&](std::string_view key) { return values.at(std::string(key)); });
}

}  // namespace storeconfig::cli::testing
