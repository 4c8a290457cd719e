/*
 * Binds the options of the launcher command and hands them, with the store's folder, to Launcher,
 * whose result is the exit code.
 */
#include "cli/launcher.h"

#include <iostream>
#include <memory>
#include <string>

#include "cli/commands/command.h"

namespace storeconfig::cli {
namespace {

struct LauncherOptions {
  // Filled in before the command line is parsed, so a run without --name keeps this default.
  std::string name = LauncherName();
  std::string output;
};

Command AddLauncherOptions(CLI::App* launcher, const AddCommonOptions& common) {
  // The parser writes into these strings after this function has returned; the closure's shared
  // pointer keeps them alive until the run.
  auto options = std::make_shared<LauncherOptions>();
  launcher
      ->add_option("--name", options->name,
                   "The name the menu shows (default: " + LauncherName() + ")")
      ->type_name("NAME");
  launcher
      ->add_option("--output", options->output,
                   "The folder for the entry, made where missing (default: the user's menu, "
                   "$XDG_DATA_HOME/applications or ~/.local/share/applications); "
                   "/usr/local/share/applications puts it in every user's menu")
      ->type_name("FOLDER");
  common(launcher);
  // The path is taken when the command runs, from the folder held open for it.
  return {launcher, [options](const platform::Folder& folder) {
            // As the system names the folder, so that each store keeps one
            // entry however its folder is reached.
            return Launcher(folder.SystemPath(), options->name, options->output, std::cout);
          }};
}

}  // namespace

const CommandEntry kLauncherCommand{
    "launcher",
    "Write a desktop entry that starts the window in this folder (or DIR), so that the menu "
    "opens this store's config.ini; prints \"changed   FILE\" or \"unchanged FILE\"",
    &AddLauncherOptions};

}  // namespace storeconfig::cli
