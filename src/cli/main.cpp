// storeconfig-cli: prepares and checks config.ini without the window.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands/command.h"
#include "cli/folder.h"
#include "cli/program_arguments.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "platform/errors.h"
#include "settings/value_rules.h"

namespace {

// The command named on the command line, if any: the first word that is no
// option and no option's value.
std::optional<std::string> CommandWord(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") return std::nullopt;
    if (word == "--dir") {
      ++i;  // its value
      continue;
    }
    if (!word.starts_with('-')) return std::string(word);
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
  const cli::ProgramArguments arguments(argc, argv);
  if (!arguments.problem().empty()) {
    std::cerr << "storeconfig-cli: " << arguments.problem() << '\n';
    return 2;
  }
  CLI::App app{
      "Prepares and checks config.ini, the file through which the store's client application "
      "reaches its database, without the window."};
  app.name("storeconfig-cli");
  app.require_subcommand(1);
  // Every complaint about the command line in the tool's own words.
  app.failure_message([](const CLI::App* /*app*/, const CLI::Error& e) {
    return "storeconfig-cli: " + std::string(e.what()) + "\n";
  });

  app.set_version_flag("--version", std::string("storeconfig-cli ") + STORECONFIG_VERSION,
                       "Print the version and exit");

  // --dir goes before or after the command.
  std::string dir;
  const auto add_dir = [&dir](CLI::App* command) {
    command->add_option("--dir", dir, "Act on DIR/config.ini instead of the current directory")
        ->type_name("DIR")
        ->check(CLI::Validator(cli::FolderProblem, ""));
  };
  add_dir(&app);

  std::vector<cli::Command> commands;
  std::string command_names;
  for (const cli::CommandSpec* spec : cli::Commands()) {
    commands.push_back(
        spec->add_options(app.add_subcommand(spec->name, spec->description), add_dir));
    command_names.append(command_names.empty() ? "" : ", ").append(spec->name);
  }
  if (const auto word = CommandWord(arguments.argc(), arguments.argv())) {
    if (std::none_of(commands.begin(), commands.end(), [&](const cli::Command& command) {
          return command.app->get_name() == *word;
        })) {
      std::cerr << "storeconfig-cli: unknown command \"" << *word << "\"; the commands are "
                << command_names << '\n';
      return 2;
    }
  }
  try {
    app.parse(arguments.argc(), arguments.argv());
  } catch (const CLI::ParseError& e) {
    if (app.get_subcommands().empty() && dynamic_cast<const CLI::RequiredError*>(&e) != nullptr) {
      std::cerr << "storeconfig-cli: a command is required; the commands are " << command_names
                << '\n';
      return 2;
    }
    return app.exit(e) == 0 ? 0 : 2;
  }

  try {
    const settings::file_io::Folder folder = cli::OpenFolder(dir);
    for (const cli::Command& command : commands) {
      if (*command.app) return command.run(folder);
    }
    return 2;  // CLI11 has required one of them
  } catch (const cli::UsageError& e) {
    std::cerr << "storeconfig-cli: " << e.what() << '\n';
    return 2;
  } catch (const settings::ValueRefused& e) {
    std::cerr << "storeconfig-cli: " << cli::RefusalText(e) << '\n';
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "storeconfig-cli: " << cli::MessageToTerminal(settings::FailureMessage(e)) << '\n';
    return 1;
  } catch (...) {
    // A fault of the tool's own: the standard library's words would tell
    // the operator nothing.
    std::cerr << "storeconfig-cli: " << settings::kUnknownFailure << '\n';
    return 1;
  }
}
