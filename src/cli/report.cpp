#include "cli/report.h"

#include <nlohmann/json.hpp>
#include <ostream>
#include <string_view>

namespace cli {
namespace {

std::string_view StateName(SettingReport::State state) {
  switch (state) {
    case SettingReport::State::kLoads:
      return "loads";
    case SettingReport::State::kMissing:
      return "missing";
    case SettingReport::State::kDamaged:
      break;
  }
  return "damaged";
}

std::string_view StateName(Finding::State state) {
  switch (state) {
    case Finding::State::kOk:
      return "ok";
    case Finding::State::kMissing:
      return "missing";
    case Finding::State::kBad:
      break;
  }
  return "bad";
}

std::string_view SubjectName(Finding::Subject subject) {
  switch (subject) {
    case Finding::Subject::kFile:
      return "file";
    case Finding::Subject::kSection:
      return "section";
    case Finding::Subject::kKey:
      return "key";
    case Finding::Subject::kReach:
      break;
  }
  return "reach";
}

void Write(const nlohmann::ordered_json& document, std::ostream& out) {
  // Bytes that are no UTF-8 (a name the terminal could not decode) are
  // replaced rather than stopping the document.
  out << document.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace

void WriteFindings(const std::vector<Finding>& findings, std::ostream& out) {
  for (const Finding& finding : findings) {
    std::string word(StateName(finding.state));
    word.resize(9, ' ');
    out << word << finding.text << '\n';
  }
}

void WriteShowJson(const std::string& file, const std::vector<SettingReport>& settings,
                   const std::optional<std::string>& failure, std::ostream& out) {
  nlohmann::ordered_json document = {{"format", kJsonFormat}, {"file", file}};
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const SettingReport& setting : settings) {
    nlohmann::ordered_json entry = {{"key", setting.key}, {"state", StateName(setting.state)}};
    if (setting.state == SettingReport::State::kDamaged) {
      entry["reason"] = setting.reason;
    } else {
      entry["value"] = setting.value;
    }
    list.push_back(std::move(entry));
  }
  document["settings"] = std::move(list);
  if (failure) document["failure"] = *failure;
  Write(document, out);
}

void WriteCheckJson(const std::string& file, const std::vector<Finding>& findings,
                    std::ostream& out) {
  nlohmann::ordered_json document = {{"format", kJsonFormat}, {"file", file}};
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  bool ok = true;
  for (const Finding& finding : findings) {
    ok = ok && finding.state == Finding::State::kOk;
    list.push_back({{"subject", SubjectName(finding.subject)},
                    {"name", finding.name},
                    {"state", StateName(finding.state)},
                    {"message", finding.text}});
  }
  document["ok"] = ok;
  document["findings"] = std::move(list);
  Write(document, out);
}

}  // namespace cli
