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
#include "settings/build_settings.h"
#include "settings/value_rules.h"

using namespace storeconfig;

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

// Whether the command line asks for help (-h or --help before any "--"),
// which lists the commands.
bool AsksForHelp(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") return false;
    if (word == "--help" || (word.starts_with('-') && !word.starts_with("--") &&
                             word.find('h') != std::string_view::npos)) {
      return true;
    }
  }
  return false;
}

// Beside the version, the fingerprint of the codec key and the value
// marker: two builds with the same one read each other's config.ini.
std::string VersionText() {
  return std::string("storeconfig-cli ") + STORECONFIG_VERSION + " (settings fingerprint " +
         std::string(settings::kSettingsFingerprint) + ")";
}

}  // namespace

int main(int argc, char* argv[]) {
  const cli::ProgramArguments arguments(argc, argv);
  if (!arguments.problem().empty()) {
    std::cerr << cli::Complaint(arguments.problem()) << '\n';
    return 2;
  }
  // The version alone, as the parser would print it, without building the
  // parser and unwinding out of it.
  if (arguments.argc() == 2 && std::string_view(arguments.argv()[1]) == "--version") {
    std::cout << VersionText() << std::endl;
    return 0;
  }
  CLI::App app{
      "Prepares and checks config.ini, the file through which the store's client application "
      "reaches its database, without the window."};
  app.name("storeconfig-cli");
  app.require_subcommand(1);
  // Every complaint about the command line in the tool's own words.
  app.failure_message(
      [](const CLI::App* /*app*/, const CLI::Error& e) { return cli::Complaint(e.what()) + "\n"; });

  app.set_version_flag("--version", VersionText(),
                       "Print the version and the fingerprint of the codec key and the value "
                       "marker, and exit");

  // --dir goes before or after the command.
  std::string dir;
  const auto add_dir = [&dir](CLI::App* command) {
    command->add_option("--dir", dir, "Act on DIR/config.ini instead of the current directory")
        ->type_name("DIR")
        ->check(CLI::Validator(cli::FolderProblem, ""));
  };
  add_dir(&app);

  // Only the command named gets its options; without one, help lists them
  // all (each complaint without one names them itself).
  const std::vector<const cli::CommandEntry*> entries = cli::Commands();
  std::string command_names;
  for (const cli::CommandEntry* entry : entries) {
    command_names.append(command_names.empty() ? "" : ", ").append(entry->name);
  }
  std::optional<cli::Command> command;
  if (const auto word = CommandWord(arguments.argc(), arguments.argv())) {
    const auto named =
        std::find_if(entries.begin(), entries.end(),
                     [&](const cli::CommandEntry* entry) { return entry->name == *word; });
    if (named == entries.end()) {
      std::cerr << cli::Complaint("unknown command \"" + *word + "\"; the commands are " +
                                  command_names)
                << '\n';
      return 2;
    }
    command =
        (*named)->add_options(app.add_subcommand((*named)->name, (*named)->description), add_dir);
  } else if (AsksForHelp(arguments.argc(), arguments.argv())) {
    for (const cli::CommandEntry* entry : entries)
      app.add_subcommand(entry->name, entry->description);
  }
  try {
    app.parse(arguments.argc(), arguments.argv());
  } catch (const CLI::ParseError& e) {
    if (app.get_subcommands().empty() && dynamic_cast<const CLI::RequiredError*>(&e) != nullptr) {
      std::cerr << cli::Complaint("a command is required; the commands are " + command_names)
                << '\n';
      return 2;
    }
    return app.exit(e) == 0 ? 0 : 2;
  }

  try {
    if (!command || !*command->app) return 2;  // CLI11 has required one
    return command->run(cli::OpenFolder(dir));
  } catch (const cli::UsageError& e) {
    std::cerr << cli::Complaint(e.what()) << '\n';
    return 2;
  } catch (const settings::ValueRefused& e) {
    std::cerr << cli::Complaint(cli::RefusalText(e)) << '\n';
    return 2;
  } catch (const std::exception& e) {
    std::cerr << cli::Complaint(cli::MessageToTerminal(storeconfig::FailureMessage(e))) << '\n';
    return 1;
  } catch (...) {
    // A fault of the tool's own: the standard library's words would tell
    // the operator nothing.
    std::cerr << cli::Complaint(storeconfig::kUnknownFailure) << '\n';
    return 1;
  }
}
