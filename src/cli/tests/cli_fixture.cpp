/*
 * Backs the command suites' fixture: runs the built executable, writes a known config.ini, reads
 * it back through the settings library, and swaps environment variables that the child runs
 * inherit.
 */
#include "cli/tests/cli_fixture.h"

#include <cstdlib>

#include "settings/location.h"
#include "settings/settings.h"

namespace storeconfig::cli::testing {

Result Cli(const std::vector<std::string>& args, const std::string& input) {
  return Run(STORECONFIG_CLI, args, input);
}

std::map<std::string, std::string, std::less<>> Loaded() {
  const auto loaded = test_support::LoadAll();
  auto values = loaded.values();
  // Values that did load stay beside the error.
  if (loaded.error) values["error"] = *loaded.error;
  return values;
}

void Cli::Provision() {
  const std::map<std::string, std::string> values = {
      {"SERVERIPL", "192.0.2.23"}, {"DATABASEL", "pos"},   {"USERIDSAL", "sa"},
      {"USERPASSL", "s3cret"},     {"UNITNAME", kUnitGbk}, {"STORENAME", "store 7"}};
  // at() throws for a key missing from the table, so a newly saved key needs an entry above.
  settings::SaveSettings(settings::ConfigFilePath(),
                         [&](std::string_view key) { return values.at(std::string(key)); });
}

namespace {

// Null removes the variable; on Windows an empty value does too.
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  ::_putenv_s(name, value ? value : "");
#else
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
#endif
}

}  // namespace

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
  // Copied before the set, which may invalidate getenv's pointer; old_ stays empty if the variable
  // was unset.
  if (const char* old = std::getenv(name)) old_ = old;
  SetVariable(name, value.c_str());
}

ScopedVariable::~ScopedVariable() { SetVariable(name_, old_ ? old_->c_str() : nullptr); }

}  // namespace storeconfig::cli::testing
