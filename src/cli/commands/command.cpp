#include "cli/commands/command.h"

namespace storeconfig::cli {

std::vector<Command> AddCommands(CLI::App& app, const AddCommonOptions& common) {
  return {
      AddShowCommand(app, common),     AddGetCommand(app, common),   AddSetCommand(app, common),
      AddCheckCommand(app, common),    AddApplyCommand(app, common),
#ifndef _WIN32
      AddLauncherCommand(app, common),
#endif
  };
}

}  // namespace storeconfig::cli
