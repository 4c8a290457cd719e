// What the suites of storeconfig-cli's commands share: the tool run through
// the real executable, in a scratch folder that is the current folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/tests/program_run.h"
#include "test_support/test_support.h"

namespace storeconfig::cli::testing {

// storeconfig-cli with `args`, `input` on its standard input.
Result Cli(const std::vector<std::string>& args, const std::string& input = "");

// What a load hands over of ./config.ini, and its failure as "error".
std::map<std::string, std::string, std::less<>> Loaded();

inline const std::string kUnitGbk = "\xBB\xAA\xB6\xAB\xC7\xF8";  // 华东区

// Each test in a scratch folder of its own, the current folder meanwhile.
class Cli : public ::testing::Test {
 protected:
  // A complete config.ini, written through the settings library as the window writes it.
  void Provision();
  std::string Config() const { return test_support::ReadBytes(dir_.File("config.ini")); }

  test_support::TempDir dir_;
  test_support::CurrentDir cwd_{dir_.path()};
};

// Sets an environment variable for a scope, and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value);
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable();

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace storeconfig::cli::testing
