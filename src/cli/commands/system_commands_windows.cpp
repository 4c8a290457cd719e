#include "cli/commands/command.h"

namespace storeconfig::cli {

// Windows has the installer's shortcut where Linux has the launcher.
std::vector<const CommandEntry*> SystemCommands() { return {}; }

}  // namespace storeconfig::cli
