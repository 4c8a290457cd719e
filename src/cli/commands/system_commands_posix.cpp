#include "cli/commands/command.h"

namespace cli {

std::vector<const CommandSpec*> SystemCommands() { return {&kLauncherCommand}; }

}  // namespace cli
