// The commands of storeconfig-cli. Each is one unit: it adds itself to the
// command line with its name, help and options, and runs on config.ini in
// the store's folder, held open from before the command starts (the current
// directory, or the one --dir names).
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

Command AddShowCommand(CLI::App& app, const AddCommonOptions& common);
Command AddGetCommand(CLI::App& app, const AddCommonOptions& common);
Command AddSetCommand(CLI::App& app, const AddCommonOptions& common);
Command AddCheckCommand(CLI::App& app, const AddCommonOptions& common);
Command AddApplyCommand(CLI::App& app, const AddCommonOptions& common);
#ifndef _WIN32
// Windows has the installer's shortcut instead.
Command AddLauncherCommand(CLI::App& app, const AddCommonOptions& common);
#endif

// Every command of this system, in the order help lists them.
std::vector<Command> AddCommands(CLI::App& app, const AddCommonOptions& common);

}  // namespace storeconfig::cli
