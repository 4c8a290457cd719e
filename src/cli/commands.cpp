/*
 * Carries out the commands show, get, set and check on the config.ini that
 * settings::ConfigFilePath names. Show and Get go through Load, which keeps the values read before
 * a failure beside the failure itself. Set checks its whole input before it writes, and Check
 * turns a list of findings into a report. Text from the file passes through the terminal
 * conversions before it is printed, with secrets masked unless Show is told to reveal them. Wrong
 * usage leaves as a UsageError; other outcomes are exit codes, 0 for success and 1 for a problem
 * found.
 */
#include "cli/commands.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <ostream>

#include "cli/reach.h"
#include "cli/report.h"
#include "cli/secret_input.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "platform/file_io.h"
#include "settings/location.h"
#include "settings/settings.h"
#include "settings/value_rules.h"
#include "text/code_page_text.h"
#include "text/save_check.h"

namespace cli {
namespace {

// What check --reach says of an attempt, after "SERVERIPL:PORT".
std::string ReachText(Reach reach) {
  // kFailed leaves the switch for the text below it.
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

// What a load handed over, and why it stopped short where it did.
struct Loaded {
  // std::less<> lets find take a string_view without making a string of it.
  std::map<std::string, std::string, std::less<>> values;  // code page 936 bytes
  std::optional<std::string> failure;
};

// Does not pass a load's exceptions on: the message goes into `failure`, and the values handed
// over until then stay usable.
Loaded Load() {
  Loaded loaded;
  std::optional<settings::file_io::Path> path;
  try {
    // Finding the path can fail as well. `path` is then still empty, and the check for a missing
    // file is skipped.
    path = settings::ConfigFilePath();
    settings::LoadSettings(*path, [&](std::string_view key, const std::string& text) {
      loaded.values.emplace(std::string(key), text);
    });
  } catch (const std::exception& e) {
    loaded.failure = settings::FailureMessage(e);
    // A link counts as a file, even one the load refuses to follow.
    if (path && !settings::file_io::Exists(*path)) {
      // Replaces the load's own message, since a missing file is the plainer reason.
      loaded.failure = "there is no " + settings::file_io::PathText(*path);
    }
  }
  return loaded;
}

// The reference is to an entry of the settings' own table. An unknown key throws, with the known
// keys listed in load order.
const settings::SettingInfo& KnownSetting(std::string_view key) {
  if (const settings::SettingInfo* setting = settings::FindSetting(key)) return *setting;
  std::string keys;
  for (std::string_view known : settings::kLoadOrder) keys.append(" ").append(known);
  throw UsageError("unknown key \"" + std::string(key) + "\"; the keys are" + keys);
}

// The fallback serves a key that has no value although the load reported no failure.
std::string FailureText(const std::optional<std::string>& failure) {
  return MessageToTerminal(failure.value_or("not loaded"));
}

}  // namespace

// Prints what did load even when the load failed, and then returns 1. With `json`, the keys
// without a value are reported too, each with its state.
int Show(bool reveal, bool json, std::ostream& out, std::ostream& err) {
  const Loaded loaded = Load();
  if (json) {
    const settings::file_io::Path path = settings::ConfigFilePath();
    // The file as it stands, to tell a key it lacks from one that is damaged.
    std::optional<settings::IniSnapshot> ini;
    try {
      // If this read fails, `ini` stays empty, and keys without a value count as damaged: nothing
      // shows that they are missing.
      ini.emplace(path);
    } catch (const std::exception&) {
    }
    std::vector<SettingReport> reports;
    for (std::string_view key : settings::kLoadOrder) {
      const settings::SettingInfo& setting = KnownSetting(key);
      SettingReport report;
      report.key = std::string(key);
      const auto stored = ini ? ini->FindWhole(setting.section, key) : std::nullopt;
      const auto it = loaded.values.find(key);
      if (it != loaded.values.end()) {
        // A load can hand over a value for a key the file lacks; such a key is reported as
        // missing, with that value.
        report.state = stored ? SettingReport::State::kLoads : SettingReport::State::kMissing;
        report.value = setting.secret && !reveal ? Masked(it->second) : ToTerminal(it->second);
      } else if (ini && !stored) {
        report.state = SettingReport::State::kMissing;
      } else {
        report.state = SettingReport::State::kDamaged;
        // The load's failure is the reason at first, though another key may have caused it. A
        // stored secret is then tried on its own, and its own error, if any, takes the place of
        // the general one.
        report.reason = FailureText(loaded.failure);
        if (stored && setting.secret) {
          try {
            // Called only to see whether it throws; the plain secret is dropped.
            settings::UnscrambleStoredValue(*stored);
          } catch (const std::exception& e) {
            report.reason = MessageToTerminal(settings::FailureMessage(e));
          }
        }
      }
      reports.push_back(std::move(report));
    }
    WriteShowJson(MessageToTerminal(settings::file_io::PathText(path)), reports,
                  loaded.failure ? std::optional(FailureText(loaded.failure)) : std::nullopt, out);
    return loaded.failure ? 1 : 0;
  }
  for (std::string_view key : settings::kLoadOrder) {
    const auto it = loaded.values.find(key);
    if (it == loaded.values.end()) continue;
    const bool masked = KnownSetting(key).secret && !reveal;
    out << key << '=' << (masked ? Masked(it->second) : ToTerminal(it->second)) << '\n';
  }
  if (loaded.failure) {
    // Sends the values out before the error, so that the two come in order where both streams go
    // to one terminal.
    out.flush();
    err << "storeconfig-cli: " << FailureText(loaded.failure) << '\n';
    return 1;
  }
  return 0;
}

int Get(const std::string& key, std::ostream& out, std::ostream& err) {
  // Called for its exception: an unknown key is wrong usage, whatever the state of the file.
  KnownSetting(key);
  const settings::file_io::Path path = settings::ConfigFilePath();
  if (!settings::file_io::Exists(path)) {
    // An empty value and no file at all are not the same to a script.
    err << "storeconfig-cli: there is no " << MessageToTerminal(settings::file_io::PathText(path))
        << '\n';
    return 1;
  }
  const Loaded loaded = Load();
  const auto it = loaded.values.find(key);
  // Only this key counts. If the load failed at another one but this value was handed over, the
  // command still succeeds.
  if (it == loaded.values.end()) {
    err << "storeconfig-cli: " << key << " could not be read: " << FailureText(loaded.failure)
        << '\n';
    return 1;
  }
  out << ToTerminal(it->second) << '\n';
  return 0;
}

// Works in three steps: sort the arguments, read the secrets, write. A UsageError in the first two
// leaves the file untouched.
int Set(const std::vector<std::string>& assignments, std::ostream& out) {
  std::map<std::string, std::string, std::less<>> changes;  // code page 936 bytes
  std::vector<std::string> from_input;
  for (const std::string& assignment : assignments) {
    const auto equals = assignment.find('=');
    // Without an equals sign `equals` is npos, and substr takes the whole argument as the key,
    // which is how a secret is named.
    const std::string key = assignment.substr(0, equals);
    const settings::SettingInfo& setting = KnownSetting(key);
    // A key sits in one of two places, depending on whether it is secret, so both are searched.
    if (changes.count(key) != 0 ||
        std::find(from_input.begin(), from_input.end(), key) != from_input.end()) {
      throw UsageError(key + " is given twice");
    }
    if (setting.secret) {
      if (equals != std::string::npos) {
        throw UsageError(key +
                         " is never taken from the command line, where every user can "
                         "read it in the process list: name it alone (set " +
                         key + ") and give its value on standard input");
      }
      from_input.push_back(key);
      continue;
    }
    // KEY= with nothing after it is not refused here: it passes an empty text on.
    if (equals == std::string::npos) throw UsageError(key + ": missing value (" + key + "=VALUE)");
    // Split at the first equals sign only, so DATABASEL=a=b gives the value a=b.
    changes[key] = FromTerminal(std::string_view(assignment).substr(equals + 1), setting);
  }
  // Secrets are read in the order they were named, and only after every argument has been checked,
  // so a mistyped key does not first ask for input.
  for (const std::string& key : from_input) {
    changes[key] = FromTerminal(ReadSecret(key), KnownSetting(key));
  }
  // A list of values longer than the list of names means that the two
  // disagree, and a value would land in the wrong key.
  if (!from_input.empty() && MoreInput()) {
    std::string names;
    for (const std::string& key : from_input) names.append(" ").append(key);
    throw UsageError(
        "standard input holds more lines than the " + std::to_string(from_input.size()) + " value" +
        (from_input.size() == 1 ? "" : "s") + " named (" + names.substr(1) + "), one line each");
  }

  // Only the keys given, and of those only the ones that change.
  const std::vector<std::string_view> written =
      settings::SetSettings(settings::ConfigFilePath(), changes);
  // Reported in the table's order, not the command line's.
  for (const settings::SettingInfo& setting : settings::kSettingTable) {
    if (changes.count(setting.key) == 0) continue;
    const bool changed = std::find(written.begin(), written.end(), setting.key) != written.end();
    out << (changed ? "changed   " : "unchanged ") << setting.key << '\n';
  }
  return 0;
}

namespace {

// Everything check finds, in the order it reports it.
std::vector<Finding> Findings(const settings::file_io::Path& path, const std::string& shown,
                              std::optional<std::uint16_t> reach_port) {
  using Subject = Finding::Subject;
  using State = Finding::State;
  std::vector<Finding> findings;
  const auto finding = [&](Subject subject, std::string name, State state, std::string text) {
    findings.push_back({subject, std::move(name), state, std::move(text)});
  };
  // One read, as a load reads it: a file marked UTF-8 or UTF-16 included.
  std::optional<settings::IniSnapshot> read;
  try {
    read.emplace(path);
  } catch (const std::exception& e) {
    finding(Subject::kFile, shown, State::kBad, MessageToTerminal(settings::FailureMessage(e)));
    // Nothing more can be said of a file that cannot be read or is not there, so these two cases
    // end the list.
    return findings;
  }
  const settings::IniSnapshot& ini = *read;
  if (!ini.Exists()) {
    finding(Subject::kFile, shown, State::kMissing, shown);
    return findings;
  }
  // The window saves over the file: it must be writable too.
  try {
    // A file that cannot be written is a finding, but its contents can still be checked, so the
    // function goes on.
    settings::file_io::CheckWritable(path);
    finding(Subject::kFile, shown, State::kOk, shown);
  } catch (const std::exception& e) {
    finding(Subject::kFile, shown, State::kBad, MessageToTerminal(settings::FailureMessage(e)));
  }
  // Saved as UTF-8 without a mark (Notepad's default): the client reads
  // every Chinese value as something else.
  if (ini.Encoding() == settings::file_encoding::Kind::kCodePage936 &&
      text::LooksLikeUtf8(ini.Text())) {
    // Stays empty when no setting's value looks like UTF-8, as when only a comment in the file
    // does.
    std::string example;
    for (std::string_view key : settings::kLoadOrder) {
      const auto stored = ini.FindWhole(KnownSetting(key).section, key);
      if (!stored || !text::LooksLikeUtf8(*stored)) continue;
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
  // Settings share sections, so each section is reported once, at its first setting.
  for (const settings::SettingInfo& setting : settings::kSettingTable) {
    if (std::find(sections.begin(), sections.end(), setting.section) != sections.end()) continue;
    sections.push_back(setting.section);
    const std::string name = std::string("[").append(setting.section).append("]");
    finding(Subject::kSection, name, ini.HasSection(setting.section) ? State::kOk : State::kMissing,
            name);
  }
  // Each key gets exactly one finding. The tests run in order (present, unscrambled, code page
  // text, fit to save), and the first that fails ends the key's turn.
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
    // The later tests look at the plain text, so a secret is unscrambled first.
    std::string plain = *stored;
    if (setting.secret) {
      try {
        plain = settings::UnscrambleStoredValue(*stored);
      } catch (const std::exception& e) {
        bad(MessageToTerminal(settings::FailureMessage(e)));
        continue;
      }
    }
    if (!text::IsCodePageText(plain)) {
      bad("holds bytes that are no code page 936 text");
      continue;
    }
    // What the window would refuse to save back as it stands.
    try {
      // Only the refusal matters; the bytes are not used. The code page test has to come before
      // it, as this converts the text to Unicode.
      text::SavableBytes(setting, text::ToUnicode(plain));
    } catch (const settings::ValueRefused& e) {
      finding(Subject::kKey, name, State::kBad, RefusalText(e));
      continue;
    }
    finding(Subject::kKey, name, State::kOk, name);
    // Reached only when the address passed every test, so a damaged one is never tried.
    if (key == "SERVERIPL") server = plain;
  }
  // The address stays masked in the report: only the key and the port show.
  if (reach_port) {
    const std::string what = "SERVERIPL:" + std::to_string(*reach_port);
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

}  // namespace

int Check(std::optional<std::uint16_t> reach_port, bool json, std::ostream& out) {
  const settings::file_io::Path path = settings::ConfigFilePath();
  const std::string shown = MessageToTerminal(settings::file_io::PathText(path));
  const std::vector<Finding> findings = Findings(path, shown, reach_port);
  if (json) {
    WriteCheckJson(shown, findings, out);
  } else {
    WriteFindings(findings, out);
  }
  // A missing item counts as much as a bad one. Findings always says something of the file, so an
  // empty list cannot pass for success.
  const bool all_well = std::all_of(findings.begin(), findings.end(), [](const Finding& finding) {
    return finding.state == Finding::State::kOk;
  });
  return all_well ? 0 : 1;
}

}  // namespace cli
