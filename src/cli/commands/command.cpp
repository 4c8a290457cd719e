/*
 * Puts the five commands named here first and this system's own after them, which is the order
 * help shows.
 */
#include "cli/commands/command.h"

namespace storeconfig::cli {

std::vector<const CommandEntry*> Commands() {
  std::vector<const CommandEntry*> commands = {&kShowCommand, &kGetCommand, &kSetCommand,
                                               &kCheckCommand, &kApplyCommand};
  for (const CommandEntry* command : SystemCommands()) commands.push_back(command);
  return commands;
}

}  // namespace storeconfig::cli
