// The commands of storeconfig-cli. Each is one unit: it names itself with
// its help, adds its options to the command line, and runs on config.ini in
// the store's folder, held open from before the command starts (the current
// directory, or the one --dir names). Only the command a run names gets its
// options, so that a run builds no more of the command line than it reads.
// A run returns the exit code: 0 done, 1 a failure, 2 (by UsageError) a
// command line it cannot act on.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <vector>

#include "platform/file_io.h"

namespace storeconfig::cli {

struct Command {
  CLI::App* app;  // the subcommand, to tell whether it was given
  std::function<int(const platform::Folder& folder)> run;
};

// Adds the options every command takes (--dir) to a command.
using AddCommonOptions = std::function<void(CLI::App*)>;

struct CommandEntry {
  const char* name;
  const char* description;  // what help says of it
  // Adds the command's options to `command`, a subcommand of that name.
  Command (*add_options)(CLI::App* command, const AddCommonOptions& common);
};

extern const CommandEntry kShowCommand;
extern const CommandEntry kGetCommand;
extern const CommandEntry kSetCommand;
extern const CommandEntry kCheckCommand;
extern const CommandEntry kApplyCommand;
// Linux only: Windows has the installer's shortcut instead.
extern const CommandEntry kLauncherCommand;

// The commands only this system has, after the others.
std::vector<const CommandEntry*> SystemCommands();

// Every command of this system, in the order help lists them.
std::vector<const CommandEntry*> Commands();

}  // namespace storeconfig::cli
