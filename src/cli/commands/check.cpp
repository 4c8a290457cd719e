#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands/check_findings.h"
#include "cli/commands/command.h"
#include "cli/commands/loaded_settings.h"
#include "cli/reach.h"
#include "cli/report.h"
#include "cli/terminal_text.h"
#include "ini/ini_text.h"
#include "platform/file_io.h"
#include "settings/build_settings.h"
#include "settings/inspection.h"
#include "settings/location.h"
#include "settings/settings_file.h"
#include "settings/trim.h"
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

// What is wrong with the value marker in front of a scrambled value, where
// anything is: the load skips those 16 bytes unread, so a file saved by a
// build with another marker (and most likely another key) loads, as
// nonsense. A value too short to hold a marker and text behind it is left
// to the load's own message.
std::optional<std::string> MarkerProblem(std::string_view key, std::string_view stored) {
  const std::string trimmed = settings::Trim(stored);
  const std::string_view marker = settings::kValueMarker;
  if (trimmed.size() <= marker.size()) return std::nullopt;
  const std::string_view front = std::string_view(trimmed).substr(0, marker.size());
  if (front == marker) return std::nullopt;
  // A marker has the form of this build's: capital letters and digits, at
  // least one of them a letter past F.
  const bool marker_form =
      std::all_of(front.begin(), front.end(),
                  [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }) &&
      std::any_of(front.begin(), front.end(), [](char c) { return c >= 'G' && c <= 'Z'; });
  if (marker_form) {
    return std::string(key) +
           " carries the marker of another build: is this storeconfig built for this client?";
  }
  return std::string(key) +
         " does not begin with this build's value marker: it was not saved scrambled by "
         "storeconfig";
}

}  // namespace

std::vector<Finding> CheckFindings(const platform::File& file,
                                   std::optional<std::uint16_t> reach_port,
                                   ini::InterruptedSave interrupted) {
  const std::string shown = MessageToTerminal(platform::PathText(file.path()));
  using Subject = Finding::Subject;
  using State = Finding::State;
  std::vector<Finding> findings;
  const auto finding = [&](Subject subject, std::string name, State state, std::string text,
                           bool stops_set = true) {
    findings.push_back({subject, std::move(name), state, std::move(text), stops_set});
  };
  // One read, as a load reads it: a file marked UTF-8 or UTF-16 included.
  const settings::Inspection ini = settings::Inspect(file, interrupted);
  if (ini.read_failure) {
    finding(Subject::kFile, shown, State::kBad, MessageToTerminal(*ini.read_failure));
    return findings;
  }
  // A save that was cut off while it rewrote the file where it stands:
  // what the read found of it, and did.
  if (const platform::Recovery& recovery = ini.recovery;
      recovery.outcome != platform::Recovery::Outcome::kNone) {
    // One that is never applied stops no set beside it.
    finding(Subject::kFile, MessageToTerminal(platform::PathText(recovery.journal)),
            platform::RecoveryFails(recovery) ? State::kBad : State::kOk,
            MessageToTerminal(platform::RecoveryText(recovery)),
            recovery.outcome != platform::Recovery::Outcome::kRefused);
  }
  if (!ini.exists) {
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
  // The scrambling hides the password from a glance, not from a reader.
  if (platform::ReadableByEveryone(file)) {
    finding(Subject::kFile, shown, State::kBad,
            "every user of this PC can read " + shown +
                ", and with it the password; set --mode 0640 (or chmod o-rwx) takes their "
                "reading away",
            false);
  }
  // A disk's garbage or a program's binary where config.ini should be: the
  // client reads nothing from it, and a save would add its lines behind it.
  if (const auto why =
          ini::WhyNoIniText(ini.text, ini.encoding == encodings::file_encoding::Kind::kCodePage936
                                          ? ini::Encoding::kCodePage936
                                          : ini::Encoding::kUtf8)) {
    finding(Subject::kFile, shown, State::kBad, shown + " is no INI text: " + std::string(*why));
  }
  // Saved as UTF-8 without a mark (Notepad's default): the client reads
  // every Chinese value as something else.
  if (ini.encoding == encodings::file_encoding::Kind::kCodePage936 &&
      text::LooksLikeUtf8(ini.text)) {
    std::string example;
    for (const settings::KeyInspection& inspected : ini.keys) {
      const std::string_view key = inspected.setting->key;
      const auto& stored = inspected.stored;
      if (!stored || !text::LooksLikeUtf8(*stored)) continue;
      // Not one whose control characters the terminal would act on.
      const std::u16string as_read = text::ToUnicode(*stored);
      if (std::any_of(as_read.begin(), as_read.end(),
                      [](char16_t c) { return settings::IsRefusedControl(c); })) {
        continue;
      }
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
  for (std::size_t i = 0; i < settings::kSettingTable.size(); ++i) {
    const std::string_view section = settings::kSettingTable[i].section;
    if (std::find(sections.begin(), sections.end(), section) != sections.end()) continue;
    sections.push_back(section);
    const std::string name = std::string("[").append(section).append("]");
    finding(Subject::kSection, name, ini.has_section[i] ? State::kOk : State::kMissing, name);
  }
  for (const settings::KeyInspection& inspected : ini.keys) {
    const std::string name(inspected.setting->key);
    const auto bad = [&](const std::string& reason) {
      finding(Subject::kKey, name, State::kBad, name + ": " + reason);
    };
    // The whole value: one longer than a read gives back is a finding.
    const auto problem = inspected.stored && inspected.setting->secret
                             ? MarkerProblem(name, *inspected.stored)
                             : std::nullopt;
    if (!inspected.stored) {
      finding(Subject::kKey, name, State::kMissing, name);
    } else if (problem) {
      finding(Subject::kKey, name, State::kBad, *problem);
    } else if (!inspected.value) {
      bad(MessageToTerminal(inspected.reason));
    } else if (inspected.whole_failure) {
      bad(MessageToTerminal(*inspected.whole_failure));
    } else if (!inspected.code_page_text) {
      bad("holds bytes that are no code page 936 text");
    } else if (inspected.refusal) {
      // What set would refuse to save back as it stands.
      finding(Subject::kKey, name, State::kBad, RefusalText(*inspected.refusal));
    } else {
      finding(Subject::kKey, name, State::kOk, name);
      if (name == settings::kServerAddressKey) server = *inspected.value;
    }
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

namespace {

// One line per finding on the file, its sections and its six values; with
// a port, also whether the stored server address answers on it; with
// `json`, one document of the findings.
int Check(const platform::File& file, std::optional<std::uint16_t> reach_port, bool json,
          std::ostream& out) {
  const std::string shown = MessageToTerminal(platform::PathText(file.path()));
  const std::vector<Finding> findings = CheckFindings(file, reach_port);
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

const CommandEntry kCheckCommand{
    "check", "Check the file, its sections and its six values; exit 1 when anything is wrong",
    &AddCheckOptions};

}  // namespace storeconfig::cli
