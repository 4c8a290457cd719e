/*
 * Renders reports as padded text lines or as a one-line JSON document. Each JSON writer starts an
 * ordered object with the format number and the file, adds its own fields and passes it to Write
 * for serialising. The enum tables supply the state words for both forms. Fields come out in the
 * order they are assigned, so moving a statement moves a field in the output.
 */
#include "cli/report.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/terminal_text.h"

namespace storeconfig::cli {
// The names the documents and the lines give each state and subject.
NLOHMANN_JSON_SERIALIZE_ENUM(SettingReport::State, {{SettingReport::State::kLoads, "loads"},
                                                    {SettingReport::State::kMissing, "missing"},
                                                    {SettingReport::State::kDamaged, "damaged"}})
NLOHMANN_JSON_SERIALIZE_ENUM(Finding::State, {{Finding::State::kOk, "ok"},
                                              {Finding::State::kMissing, "missing"},
                                              {Finding::State::kBad, "bad"}})
NLOHMANN_JSON_SERIALIZE_ENUM(Finding::Subject, {{Finding::Subject::kFile, "file"},
                                                {Finding::Subject::kSection, "section"},
                                                {Finding::Subject::kKey, "key"},
                                                {Finding::Subject::kReach, "reach"}})

namespace {

void Write(const nlohmann::ordered_json& document, std::ostream& out) {
  // Bytes that are no UTF-8 (a name the terminal could not decode) are
  // replaced rather than stopping the document.
  out << document.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) << '\n';
}

nlohmann::ordered_json FindingsJson(const std::vector<Finding>& findings) {
  // An explicit array, so that no findings give [] and not null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Finding& finding : findings) {
    // A braced list whose entries are all pairs led by a string becomes an object, so each finding
    // is one object of four fields.
    list.push_back({{"subject", finding.subject},
                    {"name", finding.name},
                    {"state", finding.state},
                    {"message", finding.text}});
  }
  return list;
}

}  // namespace

void WriteFindings(const std::vector<Finding>& findings, std::ostream& out) {
  for (const Finding& finding : findings) {
    // Taken from the JSON enum table, so that lines and documents use the same word.
    std::string word = nlohmann::json(finding.state).get<std::string>();
    // "missing" has 7 letters, so 9 columns leave two blanks after it and seven after "ok"; a word
    // longer than 9 would be cut.
    word.resize(9, ' ');
    out << word << MessageLine(finding.text) << '\n';
  }
}

void WriteShowJson(const std::string& file, const std::vector<SettingReport>& settings,
                   const std::optional<std::string>& failure, std::ostream& out) {
  nlohmann::ordered_json document = {{"format", kJsonFormat}, {"file", file}};
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const SettingReport& setting : settings) {
    nlohmann::ordered_json entry = {{"key", setting.key}, {"state", setting.state}};
    // Only a damaged setting swaps "value" for "reason"; a missing one still has a "value" field.
    if (setting.state == SettingReport::State::kDamaged) {
      entry["reason"] = setting.reason;
    } else {
      entry["value"] = setting.value;
    }
    list.push_back(std::move(entry));
  }
  document["settings"] = std::move(list);
  // Without a failure the field is absent, not null, so a reader tests for its presence.
  if (failure) document["failure"] = *failure;
  Write(document, out);
}

void WriteCheckJson(const std::string& file, const std::vector<Finding>& findings,
                    std::ostream& out) {
  nlohmann::ordered_json document = {{"format", kJsonFormat}, {"file", file}};
  // One missing or bad finding makes this false; an empty list counts as ok.
  document["ok"] = std::all_of(findings.begin(), findings.end(), [](const Finding& finding) {
    return finding.state == Finding::State::kOk;
  });
  document["findings"] = FindingsJson(findings);
  Write(document, out);
}

void WriteApplyJson(const std::string& file, const ApplyReport& report, std::ostream& out) {
  nlohmann::ordered_json document = {{"format", kJsonFormat}, {"file", file}};
  // Depends on the failure alone, so "ok" can be true beside findings that are bad.
  document["ok"] = !report.failure.has_value();
  if (report.failure) document["failure"] = *report.failure;
  document["changed"] = report.changed;
  document["unchanged"] = report.unchanged;
  document["findings"] = FindingsJson(report.findings);
  Write(document, out);
}

}  // namespace storeconfig::cli
