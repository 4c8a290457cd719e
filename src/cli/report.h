// What show and check find, written as the lines a person reads or as one
// JSON document a script reads (--json). Every text here is terminal text
// (UTF-8).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace storeconfig::cli {

// The version of the JSON documents' layout; a change that a reader could
// trip over raises it.
inline constexpr int kJsonFormat = 1;

// One setting as show finds it.
struct SettingReport {
  enum class State { kLoads, kMissing, kDamaged };
  std::string key;
  State state = State::kLoads;
  std::string value;   // as shown: a secret masked unless revealed; "" where it does not load
  std::string reason;  // why it does not load; "" where it does
};

// One finding of check.
struct Finding {
  enum class Subject { kFile, kSection, kKey, kReach };
  enum class State { kOk, kMissing, kBad };
  Subject subject = Subject::kFile;
  std::string name;  // the file's path, "[section]", the key, or "SERVERIPL:PORT"
  State state = State::kOk;
  std::string text;  // the line after its state word: the name, then any reason
  // Whether apply, finding it bad, leaves the file as it is: true for what
  // is wrong with the file's text; false for what stands beside it (a
  // journal that is never applied) and for who may read it, which a set
  // goes on beside (and its --mode mends).
  bool stops_set = true;
};

// What apply did: the parts of the set that changed and that did not, the
// findings of the check after it (before it, where it did not write), and
// why it stopped, where it did.
struct ApplyReport {
  std::vector<std::string> changed;
  std::vector<std::string> unchanged;
  std::vector<Finding> findings;
  std::optional<std::string> failure;
};

// check's lines: the state word ("ok", "missing", "bad"), padded, and the
// text as MessageLine shows it.
void WriteFindings(const std::vector<Finding>& findings, std::ostream& out);

// The documents, on one line each, in ASCII (other characters escaped), so
// that any terminal, pipe or code page passes them on unchanged.
void WriteShowJson(const std::string& file, const std::vector<SettingReport>& settings,
                   const std::optional<std::string>& failure, std::ostream& out);
void WriteCheckJson(const std::string& file, const std::vector<Finding>& findings,
                    std::ostream& out);
void WriteApplyJson(const std::string& file, const ApplyReport& report, std::ostream& out);

}  // namespace storeconfig::cli
