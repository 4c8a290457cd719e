#pragma once

#include <QString>

namespace app {

// The application title: the program's file name without its folder, cut
// at its first full stop, every character after the first in small letters.
QString ApplicationTitle(const QString& program_file);

// The file name the program was started under: on Windows the module's
// file name, elsewhere argv[0].
QString ProgramFile(const char* argv0);

}  // namespace app
