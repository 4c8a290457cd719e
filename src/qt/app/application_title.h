#pragma once

#include <QString>

namespace storeconfig::qt {

// The application title of the program started as `argv0`: on Windows
// from the module's file name, elsewhere from argv[0].
QString ApplicationTitleOf(const char* argv0);

}  // namespace storeconfig::qt
