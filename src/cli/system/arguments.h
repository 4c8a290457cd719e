// The program's command line as the system hands it over.
#pragma once

#include <string>
#include <vector>

namespace storeconfig::cli::system {

// The program's arguments as UTF-8, its own name first: on Windows from the
// wide command line (argv there is in the ANSI code page), elsewhere from
// argv, read as code page 936 where `code_page` (the locale speaks it). On
// Windows a --dir value written with a backslash before its closing quote
// ("%~dp0", "C:\门店 7\"), whose quote the system's rules take for a
// character of the value, and with it the rest of the line, is read as its
// writer meant it: the folder with its backslash, the rest of the line as
// arguments; where the rest does not parse then, `problem` says so.
std::vector<std::string> CommandLine(int argc, char* argv[], bool code_page, std::string& problem);

}  // namespace storeconfig::cli::system
