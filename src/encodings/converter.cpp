/*
 * Sets the policy for bad input on the shared UTF-8 codec: decoding fails whole, encoding
 * substitutes U+FFFD.
 */
#include "encodings/converter.h"

#include "encodings/unicode.h"

namespace storeconfig::encodings {

std::optional<std::u16string> DecodeUtf8(std::string_view utf8) {
  return Utf8ToUtf16(utf8, IllFormed::kFail);
}

std::string EncodeUtf8(std::u16string_view text) {
  return Utf16ToUtf8(text, LoneSurrogate::kReplace);
}

}  // namespace storeconfig::encodings
