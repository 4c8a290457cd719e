#include "cli/commands.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <ostream>

#include "cli/reach.h"
#include "cli/secret_input.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "settings/file_io.h"
#include "settings/settings.h"
#include "settings/value_rules.h"
#include "text/code_page_text.h"
#include "text/save_check.h"

namespace cli {
namespace {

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

// What a load handed over, and why it stopped short where it did.
struct Loaded {
  std::map<std::string, std::string, std::less<>> values;  // code page 936 bytes
  std::optional<std::string> failure;
};

Loaded Load() {
  Loaded loaded;
  try {
    settings::LoadSettings([&](std::string_view key, const std::string& text) {
      loaded.values.emplace(std::string(key), text);
    });
  } catch (const std::exception& e) {
    loaded.failure = e.what();
    const settings::file_io::Path path = settings::ConfigFilePath();
    // A link counts as a file, even one the load refuses to follow.
    if (!settings::file_io::Exists(path))
      loaded.failure = "there is no " + settings::file_io::PathText(path);
  }
  return loaded;
}

const settings::SettingInfo& KnownSetting(std::string_view key) {
  if (const settings::SettingInfo* setting = settings::FindSetting(key)) return *setting;
  std::string keys;
  for (std::string_view known : settings::kLoadOrder) keys.append(" ").append(known);
  throw UsageError("unknown key \"" + std::string(key) + "\"; the keys are" + keys);
}

std::string FailureText(const std::optional<std::string>& failure) {
  return MessageToTerminal(failure.value_or("not loaded"));
}

}  // namespace

int Show(bool reveal, std::ostream& out, std::ostream& err) {
  const Loaded loaded = Load();
  for (std::string_view key : settings::kLoadOrder) {
    const auto it = loaded.values.find(key);
    if (it == loaded.values.end()) continue;
    const bool masked = KnownSetting(key).secret && !reveal;
    out << key << '=' << (masked ? Masked(it->second) : ToTerminal(it->second)) << '\n';
  }
  if (loaded.failure) {
    out.flush();
    err << "storeconfig-cli: " << FailureText(loaded.failure) << '\n';
    return 1;
  }
  return 0;
}

int Get(const std::string& key, std::ostream& out, std::ostream& err) {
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
  if (it == loaded.values.end()) {
    err << "storeconfig-cli: " << key << " could not be read: " << FailureText(loaded.failure)
        << '\n';
    return 1;
  }
  out << ToTerminal(it->second) << '\n';
  return 0;
}

int Set(const std::vector<std::string>& assignments, std::ostream& out) {
  std::map<std::string, std::string, std::less<>> changes;  // code page 936 bytes
  std::vector<std::string> from_input;
  for (const std::string& assignment : assignments) {
    const auto equals = assignment.find('=');
    const std::string key = assignment.substr(0, equals);
    const settings::SettingInfo& setting = KnownSetting(key);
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
    if (equals == std::string::npos) throw UsageError(key + ": missing value (" + key + "=VALUE)");
    changes[key] = FromTerminal(std::string_view(assignment).substr(equals + 1), setting);
  }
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
  const std::vector<std::string_view> written = settings::SetSettings(changes);
  for (const settings::SettingInfo& setting : settings::kSettingTable) {
    if (changes.count(setting.key) == 0) continue;
    const bool changed = std::find(written.begin(), written.end(), setting.key) != written.end();
    out << (changed ? "changed   " : "unchanged ") << setting.key << '\n';
  }
  return 0;
}

int Check(std::optional<std::uint16_t> reach_port, std::ostream& out) {
  const settings::file_io::Path path = settings::ConfigFilePath();
  const std::string shown = MessageToTerminal(settings::file_io::PathText(path));
  // One read, as a load reads it: a file marked UTF-8 or UTF-16 included.
  std::optional<settings::IniSnapshot> read;
  try {
    read.emplace(path);
  } catch (const std::exception& e) {
    out << "bad      " << MessageToTerminal(e.what()) << '\n';
    return 1;
  }
  const settings::IniSnapshot& ini = *read;
  if (!ini.Exists()) {
    out << "missing  " << shown << '\n';
    return 1;
  }
  bool all_well = true;
  const auto finding = [&](bool ok, std::string_view what, std::string_view problem) {
    all_well = all_well && ok;
    out << (ok ? "ok       " : problem) << what << '\n';
  };
  // The window saves over the file: it must be writable too.
  try {
    settings::file_io::CheckWritable(path);
    finding(true, shown, "");
  } catch (const std::exception& e) {
    finding(false, MessageToTerminal(e.what()), "bad      ");
  }
  // Saved as UTF-8 without a mark (Notepad's default): the client reads
  // every Chinese value as something else.
  if (ini.Encoding() == settings::file_encoding::Kind::kCodePage936 &&
      text::LooksLikeUtf8(ini.Text())) {
    std::string example;
    for (std::string_view key : settings::kLoadOrder) {
      const auto stored = ini.FindWhole(KnownSetting(key).section, key);
      if (!stored || !text::LooksLikeUtf8(*stored)) continue;
      example = " (" + std::string(key) + " as \"" + ToTerminal(*stored) + "\")";
      break;
    }
    finding(false,
            shown +
                " is UTF-8 text without a byte-order mark, which the client application reads "
                "as code page 936" +
                example + ": save it in code page 936 (\"ANSI\" in Notepad's Save As)",
            "bad      ");
  }
  std::optional<std::string> server;  // the address, where it loads
  std::vector<std::string_view> sections;
  for (const settings::SettingInfo& setting : settings::kSettingTable) {
    if (std::find(sections.begin(), sections.end(), setting.section) != sections.end()) continue;
    sections.push_back(setting.section);
    finding(ini.HasSection(setting.section), std::string("[").append(setting.section).append("]"),
            "missing  ");
  }
  for (std::string_view key : settings::kLoadOrder) {
    const settings::SettingInfo& setting = KnownSetting(key);
    // The whole value: one longer than a read gives back is a finding.
    const auto stored = ini.FindWhole(setting.section, key);
    if (!stored) {
      finding(false, key, "missing  ");
      continue;
    }
    std::string plain = *stored;
    if (setting.secret) {
      try {
        plain = settings::UnscrambleStoredValue(*stored);
      } catch (const std::exception& e) {
        finding(false, std::string(key) + ": " + MessageToTerminal(e.what()), "bad      ");
        continue;
      }
    }
    if (!text::IsCodePageText(plain)) {
      finding(false, std::string(key) + ": holds bytes that are no code page 936 text",
              "bad      ");
      continue;
    }
    // What the window would refuse to save back as it stands.
    try {
      text::SavableBytes(setting, text::ToUnicode(plain));
    } catch (const settings::ValueRefused& e) {
      finding(false, RefusalText(e), "bad      ");
      continue;
    }
    finding(true, key, "");
    if (key == "SERVERIPL") server = plain;
  }
  // The address stays masked in the report: only the key and the port show.
  if (reach_port) {
    const std::string what = "SERVERIPL:" + std::to_string(*reach_port);
    if (!server || server->empty()) {
      finding(false, what + ": no server address to try", "bad      ");
    } else {
      const Reach reach = TryConnect(*server, *reach_port, kReachTimeout);
      finding(reach == Reach::kReachable, what + ReachText(reach), "bad      ");
    }
  }
  return all_well ? 0 : 1;
}

}  // namespace cli
