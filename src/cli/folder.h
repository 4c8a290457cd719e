// The folder --dir names, from the command line's UTF-8, as the system
// names it.
#pragma once

#include <string>

#include "platform/file_io.h"

namespace storeconfig::cli {

// Why `dir` is no folder to act in ("there is no folder …", "… is not a
// folder"), or "" where it is one.
std::string FolderProblem(const std::string& dir);

// The folder `dir` names (the current one where it is empty), held open
// for the command; where a link of another user stands on its way, each
// command's read or write refuses it, naming the link.
platform::Folder OpenFolder(const std::string& dir);

}  // namespace storeconfig::cli
