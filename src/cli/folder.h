// The folder --dir names, from the command line's UTF-8, as the system
// names it.
#pragma once

#include <string>

namespace cli {

// Why `dir` is no folder to act in ("there is no folder …", "… is not a
// folder"), or "" where it is one.
std::string FolderProblem(const std::string& dir);

// Makes `dir` the current folder. Throws UsageError when it cannot.
void EnterFolder(const std::string& dir);

}  // namespace cli
