#include "platform/path_encoding.h"

namespace settings::path_encoding {

bool PathsAreUtf8() { return false; }

}  // namespace settings::path_encoding
