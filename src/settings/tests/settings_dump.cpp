// Prints the settings of config.ini in the current folder as LoadSettings
// hands them over, one KEY=value line each in code page 936, for the
// end-to-end tests. A failure is printed as ERROR=<message>, exit code 1.
#include <cstdio>
#include <exception>
#include <string>

#include "settings/location.h"
#include "settings/settings.h"

using namespace storeconfig;

int main() {
  try {
    settings::LoadSettings(
        settings::ConfigFilePath(), [](std::string_view key, const std::string& text) {
          std::printf("%.*s=%s\n", static_cast<int>(key.size()), key.data(), text.c_str());
        });
  } catch (const std::exception& e) {
    std::printf("ERROR=%s\n", e.what());
    return 1;
  }
  return 0;
}
