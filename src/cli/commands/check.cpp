#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands/command.h"
#include "cli/commands/loaded_settings.h"
#include "cli/reach.h"
#include "cli/report.h"
#include "cli/terminal_text.h"
#include "ini/ini_file.h"
#include "platform/errors.h"
#include "platform/file_io.h"
#include "settings/location.h"
#include "settings/settings_file.h"
#include "settings/value_rules.h"
#include "text/code_page_text.h"

namespace storeconfig::cli {
namespace {

struct CheckOptions {
  std::uint16_t port = 0;
  CLI::Option* reach = nullptr;
  bool json = false;
};

// What check --reach says of an attempt, after "SERVERIPL:PORT".
std::string ReachText(Reach reach) {
  switch (reach) {
    case Reach::kReachable:
      return " reachable";
    case Reach::kRefused:
      return ": the connection was refused";
    case Reach::kTimedOut:
      return ": no answer within " + std::to_string(kReachTimeout.count() / 1000) + " seconds";
    case Reach::kUnresolved:
      return ": the address cannot be resolved";
    case Reach::kFailed:
      break;
  }
  return ": the connection could not be tried";
}

// Everything check finds, in the order it reports it.
std::vector<Finding> Findings(const platform::File& file, const std::string& shown,
                              std::optional<std::uint16_t> reach_port) {
  using Subject = Finding::Subject;
  using State = Finding::State;
  std::vector<Finding> findings;
  const auto finding = [&](Subject subject, std::string name, State state, std::string text) {
    findings.push_back({subject, std::move(name), state, std::move(text)});
  };
  // One read, as a load reads it: a file marked UTF-8 or UTF-16 included.
  std::optional<ini::IniSnapshot> read;
  try {
    read.emplace(file);
  } catch (const std::exception& e) {
    finding(Subject::kFile, shown, State::kBad, MessageToTerminal(storeconfig::FailureMessage(e)));
    return findings;
  }
  const ini::IniSnapshot& ini = *read;
  // A save that was cut off while it rewrote the file where it stands: the
  // read has just finished it (or found it could not).
  if (const platform::Recovery& recovery = ini.Recovery();
      recovery.outcome != platform::Recovery::Outcome::kNone) {
    using Outcome = platform::Recovery::Outcome;
    const std::string journal = MessageToTerminal(platform::PathText(recovery.journal));
    switch (recovery.outcome) {
      case Outcome::kFinished:
        finding(Subject::kFile, journal, State::kOk,
                "a save that was cut off was finished from " + journal);
        break;
      case Outcome::kDiscarded:
        finding(Subject::kFile, journal, State::kOk,
                journal + ", left by a save cut off before it began, was removed");
        break;
      default:
        finding(Subject::kFile, journal, State::kBad,
                "a save that was cut off could not be finished from " + journal + ": " +
                    MessageToTerminal(recovery.reason));
        break;
    }
  }
  if (!ini.Exists()) {
    finding(Subject::kFile, shown, State::kMissing, shown);
    return findings;
  }
  // The window saves over the file: it must be writable too.
  try {
    platform::CheckWritable(file);
    finding(Subject::kFile, shown, State::kOk, shown);
  } catch (const std::exception& e) {
    finding(Subject::kFile, shown, State::kBad, MessageToTerminal(storeconfig::FailureMessage(e)));
  }
  // Saved as UTF-8 without a mark (Notepad's default): the client reads
  // every Chinese value as something else.
  if (ini.Encoding() == encodings::file_encoding::Kind::kCodePage936 &&
      text::LooksLikeUtf8(ini.Text())) {
    std::string example;
    for (std::string_view key : settings::kLoadOrder) {
      const auto stored = ini.FindWhole(KnownSetting(key).section, key);
      if (!stored || !text::LooksLikeUtf8(*stored)) continue;
      // Not one whose control characters the terminal would act on.
      const std::u16string as_read = text::ToUnicode(*stored);
      if (std::any_of(as_read.begin(), as_read.end(), RefusedControl)) continue;
      example = " (" + std::string(key) + " as \"" + ToTerminal(*stored) + "\")";
      break;
    }
    finding(Subject::kFile, shown, State::kBad,
            shown +
                " is UTF-8 text without a byte-order mark, which the client application reads "
                "as code page 936" +
                example + ": save it in code page 936 (\"ANSI\" in Notepad's Save As)");
  }
  std::optional<std::string> server;  // the address, where it loads
  std::vector<std::string_view> sections;
  for (const settings::SettingInfo& setting : settings::kSettingTable) {
    if (std::find(sections.begin(), sections.end(), setting.section) != sections.end()) continue;
    sections.push_back(setting.section);
    const std::string name = std::string("[").append(setting.section).append("]");
    finding(Subject::kSection, name, ini.HasSection(setting.section) ? State::kOk : State::kMissing,
            name);
  }
  for (std::string_view key : settings::kLoadOrder) {
    const settings::SettingInfo& setting = KnownSetting(key);
    const std::string name(key);
    const auto bad = [&](const std::string& reason) {
      finding(Subject::kKey, name, State::kBad, name + ": " + reason);
    };
    // The whole value: one longer than a read gives back is a finding.
    const auto stored = ini.FindWhole(setting.section, key);
    if (!stored) {
      finding(Subject::kKey, name, State::kMissing, name);
      continue;
    }
    std::string plain;
    try {
      plain = settings::ClearText(setting, *stored);
    } catch (const std::exception& e) {
      bad(MessageToTerminal(storeconfig::FailureMessage(e)));
      continue;
    }
    if (!text::IsCodePageText(plain)) {
      bad("holds bytes that are no code page 936 text");
      continue;
    }
    // What the window would refuse to save back as it stands.
    const std::u16string unicode = text::ToUnicode(plain);
    try {
      settings::SavableBytes(setting, unicode);
    } catch (const settings::ValueRefused& e) {
      finding(Subject::kKey, name, State::kBad, RefusalText(e));
      continue;
    }
    // And what set would refuse: the client application reads a control
    // character as it stands.
    if (std::any_of(unicode.begin(), unicode.end(), RefusedControl)) {
      finding(Subject::kKey, name, State::kBad,
              name + " holds control characters, which set refuses");
      continue;
    }
    finding(Subject::kKey, name, State::kOk, name);
    if (key == settings::kServerAddressKey) server = plain;
  }
  // The address stays masked in the report: only the key and the port show.
  if (reach_port) {
    const std::string what =
        std::string(settings::kServerAddressKey) + ":" + std::to_string(*reach_port);
    if (!server || server->empty()) {
      finding(Subject::kReach, what, State::kBad, what + ": no server address to try");
    } else {
      const Reach reach = TryConnect(*server, *reach_port, kReachTimeout);
      finding(Subject::kReach, what, reach == Reach::kReachable ? State::kOk : State::kBad,
              what + ReachText(reach));
    }
  }
  return findings;
}

// One line per finding on the file, its sections and its six values; with
// a port, also whether the stored server address answers on it; with
// `json`, one document of the findings.
int Check(const platform::File& file, std::optional<std::uint16_t> reach_port, bool json,
          std::ostream& out) {
  const std::string shown = MessageToTerminal(platform::PathText(file.path()));
  const std::vector<Finding> findings = Findings(file, shown, reach_port);
  if (json) {
    WriteCheckJson(shown, findings, out);
  } else {
    WriteFindings(findings, out);
  }
  const bool all_well = std::all_of(findings.begin(), findings.end(), [](const Finding& finding) {
    return finding.state == Finding::State::kOk;
  });
  return all_well ? 0 : 1;
}

Command AddCheckOptions(CLI::App* check, const AddCommonOptions& common) {
  auto options = std::make_shared<CheckOptions>();
  options->reach =
      check
          ->add_option("--reach", options->port,
                       "Also try a TCP connection to the stored server address on PORT (at most " +
                           std::to_string(kReachTimeout.count() / 1000) + " seconds)")
          ->type_name("PORT")
          ->check(CLI::Validator(CLI::Range(1, 65535)).description(""));
  check->add_flag("--json", options->json,
                  "One JSON document: the file, and each finding (file, section, key or reach; "
                  "ok, missing or bad; its message)");
  common(check);
  return {check, [options](const platform::Folder& folder) {
            return Check(settings::ConfigFile(folder),
                         *options->reach ? std::optional(options->port) : std::nullopt,
                         options->json, std::cout);
          }};
}

}  // namespace

const CommandSpec kCheckCommand{
    "check", "Check the file, its sections and its six values; exit 1 when anything is wrong",
    &AddCheckOptions};

}  // namespace storeconfig::cli
