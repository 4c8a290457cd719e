#include "cli/commands/command.h"

namespace storeconfig::cli {

std::vector<const CommandSpec*> Commands() {
  std::vector<const CommandSpec*> commands = {&kShowCommand, &kGetCommand, &kSetCommand,
                                              &kCheckCommand, &kApplyCommand};
  for (const CommandSpec* command : SystemCommands()) commands.push_back(command);
  return commands;
}

}  // namespace storeconfig::cli
