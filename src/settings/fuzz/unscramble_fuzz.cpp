// Any text given to UnscrambleText either unscrambles or raises the
// conversion error; and whatever the start value and key, plain bytes 1 to
// 254 come back from ScrambleText unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "settings/build_settings.h"
#include "settings/scrambler.h"

using namespace storeconfig;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  try {
    const std::string plain = settings::UnscrambleText(input, settings::kCodecKey);
    Check(plain.size() == (size >= 2 ? (size - 2) / 2 : 0));
  } catch (const settings::EConvertError&) {
  }

  if (size < 4) return 0;
  // A key of three digits and a start value from the input, then the plain text.
  std::string key(3, '0');
  for (std::size_t i = 0; i < 3; ++i) key[i] = static_cast<char>('0' + data[i] % 10);
  const auto start = static_cast<std::uint8_t>(data[3]);
  std::string plain;
  for (std::size_t i = 4; i < size; ++i) plain += static_cast<char>(1 + data[i] % 254);
  const std::string scrambled = settings::detail::ScrambleWithStartValue(plain, key, start);
  Check(scrambled.size() == 2 + 2 * plain.size());
  Check(scrambled.find_first_not_of("0123456789ABCDEF") == std::string::npos);
  Check(settings::UnscrambleText(scrambled, key) == plain);
  return 0;
}
