// storeconfig-cli: prepares and checks config.ini without the window.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/folder.h"
#include "cli/launcher.h"
#include "cli/program_arguments.h"
#include "cli/reach.h"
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

  bool reveal = false;
  CLI::App* show = app.add_subcommand(
      "show", "Print the six settings, KEY=value; the address and password masked");
  show->add_flag("--reveal", reveal, "Show the address and the password in the clear");
  bool show_json = false;
  show->add_flag("--json", show_json,
                 "One JSON document: the file, and each key's state (loads, missing, damaged), "
                 "value or reason");
  add_dir(show);

  std::string key;
  CLI::App* get = app.add_subcommand("get", "Print one setting's value, in the clear");
  // The keys as the setting table lists them, in load order.
  std::string key_names;
  for (std::size_t i = 0; i < settings::kLoadOrder.size(); ++i) {
    key_names.append(i == 0                                 ? ""
                     : i + 1 == settings::kLoadOrder.size() ? " or "
                                                            : ", ")
        .append(settings::kLoadOrder[i]);
  }
  get->add_option("KEY", key, key_names)->required();
  add_dir(get);

  std::vector<std::string> assignments;
  CLI::App* set = app.add_subcommand(
      "set",
      "Change the named settings; prints \"changed   KEY\" or \"unchanged KEY\" for each. "
      "SERVERIPL and USERPASSL are named alone and read from standard input, one line each "
      "(from a prompt without echo on a terminal)");
  set->add_option("KEY=VALUE", assignments, "A setting and its new value, or SERVERIPL/USERPASSL")
      ->required();
  add_dir(set);

  CLI::App* check = app.add_subcommand(
      "check", "Check the file, its sections and its six values; exit 1 when anything is wrong");
  std::uint16_t reach_port = 0;
  CLI::Option* reach =
      check
          ->add_option("--reach", reach_port,
                       "Also try a TCP connection to the stored server address on PORT (at most " +
                           std::to_string(cli::kReachTimeout.count() / 1000) + " seconds)")
          ->type_name("PORT")
          ->check(CLI::Validator(CLI::Range(1, 65535)).description(""));
  bool check_json = false;
  check->add_flag("--json", check_json,
                  "One JSON document: the file, and each finding (file, section, key or reach; "
                  "ok, missing or bad; its message)");
  add_dir(check);

  // Windows has the installer's shortcut instead.
  std::string launcher_name = cli::LauncherName();
  std::string launcher_output;
  CLI::App* launcher = nullptr;
#ifndef _WIN32
  launcher = app.add_subcommand(
      "launcher",
      "Write a desktop entry that starts the window in this folder (or DIR), so that the menu "
      "opens this store's config.ini; prints \"changed   FILE\" or \"unchanged FILE\"");
  launcher
      ->add_option("--name", launcher_name,
                   "The name the menu shows (default: " + cli::LauncherName() + ")")
      ->type_name("NAME");
  launcher
      ->add_option("--output", launcher_output,
                   "The folder for the entry, made where missing (default: the user's menu, "
                   "$XDG_DATA_HOME/applications or ~/.local/share/applications); "
                   "/usr/local/share/applications puts it in every user's menu")
      ->type_name("FOLDER");
  add_dir(launcher);
#endif

  const std::vector<CLI::App*> commands = app.get_subcommands({});
  std::string command_names;
  for (const CLI::App* command : commands) {
    command_names.append(command_names.empty() ? "" : ", ").append(command->get_name());
  }
  if (const auto word = CommandWord(arguments.argc(), arguments.argv())) {
    if (std::none_of(commands.begin(), commands.end(),
                     [&](const CLI::App* command) { return command->get_name() == *word; })) {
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
    if (!dir.empty()) cli::EnterFolder(dir);
    if (*show) return cli::Show(reveal, show_json, std::cout, std::cerr);
    if (*get) return cli::Get(key, std::cout, std::cerr);
    if (*set) return cli::Set(assignments, std::cout);
    if (launcher != nullptr && *launcher) {
      return cli::Launcher(launcher_name, launcher_output, std::cout);
    }
    return cli::Check(*reach ? std::optional<std::uint16_t>(reach_port) : std::nullopt, check_json,
                      std::cout);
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
