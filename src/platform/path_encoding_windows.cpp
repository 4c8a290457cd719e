/*
 * Tells callers that paths in messages are not UTF-8 here.
 */
#include "platform/path_encoding.h"

using namespace storeconfig;

namespace settings::path_encoding {

bool PathsAreUtf8() { return false; }

}  // namespace settings::path_encoding
