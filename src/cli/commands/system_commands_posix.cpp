/*
 * Adds the launcher command, which the Windows build does without.
 */
#include "cli/commands/command.h"

namespace storeconfig::cli {

std::vector<const CommandEntry*> SystemCommands() { return {&kLauncherCommand}; }

}  // namespace storeconfig::cli
