#include "cli/commands/command.h"

namespace storeconfig::cli {

std::vector<const CommandSpec*> SystemCommands() { return {&kLauncherCommand}; }

}  // namespace storeconfig::cli
