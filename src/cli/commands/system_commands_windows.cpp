#include "cli/commands/command.h"

namespace cli {

// Windows has the installer's shortcut where Linux has the launcher.
std::vector<const CommandSpec*> SystemCommands() { return {}; }

}  // namespace cli
