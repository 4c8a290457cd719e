/*
 * Carries out a check, a set and a second check as one step. AddApplyOptions binds the options and
 * returns the closure that calls Apply, which reads the request, takes the lock and lets AnyBad
 * decide whether WriteSetRequest runs. Failures on the way end up in one ApplyReport and an exit
 * code, so that the JSON document is still written after a refusal or a failed write.
 */
#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands/check_findings.h"
#include "cli/commands/command.h"
#include "cli/commands/set_request.h"
#include "cli/report.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "platform/errors.h"
#include "platform/file_io.h"
#include "settings/location.h"
#include "settings/value_rules.h"

namespace storeconfig::cli {
namespace {

// The messages of the findings that are not ok, joined; with `with_state`,
// each after its state.
std::string Messages(const std::vector<Finding>& findings, bool with_state) {
  // A finding with stops_set false is passed over even when bad: a file every user can read fails
  // neither check here. With `with_state`, a missing KEY and a bad one give "missing KEY; bad KEY:
  // reason".
  std::string joined;
  for (const Finding& finding : findings) {
    if (finding.state == Finding::State::kOk || !finding.stops_set) continue;
    if (!joined.empty()) joined += "; ";
    if (with_state) joined += finding.state == Finding::State::kBad ? "bad " : "missing ";
    joined += finding.text;
  }
  return joined;
}

// Missing findings do not count, so an absent file, section or key does not hold the set back.
bool AnyBad(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& finding) {
    return finding.stops_set && finding.state == Finding::State::kBad;
  });
}

// check, set and check again under one hold of the file's lock, for a
// deployment tool: a file with a bad finding is left as it is; one
// document of what was done and found.
int Apply(const platform::File& file, const SetOptions& options, std::ostream& out) {
  const std::string shown = MessageToTerminal(platform::PathText(file.path()));
  ApplyReport report;
  int code = 0;
  // Sets the message and the exit code together; a later call replaces both.
  const auto fail = [&](std::string failure, int exit_code) {
    report.failure = std::move(failure);
    code = exit_code;
  };
  try {
    // Read before the lock, which needs its wait time; a request that throws leaves the file
    // unlocked and the findings empty.
    const SetRequest request = ReadSetRequest(options);
    const platform::FileLock lock(file, request.wait);
    // A save cut off before is finished first, as any save finishes it;
    // with --dry-run it is only looked at.
    report.findings = CheckFindings(
        file, std::nullopt,
        options.dry_run ? ini::InterruptedSave::kLookOnly : ini::InterruptedSave::kFinish);
    if (AnyBad(report.findings)) {
      fail(shown + " is damaged and was left as it is: " + Messages(report.findings, false), 1);
    } else {
      // Caught here and not by the outer handlers, so that a failed write still reaches the second
      // check and the report shows the file as it then stands.
      try {
        WriteSetRequest(file, request, options.dry_run,
                        [&report](std::string_view what, bool changed) {
                          (changed ? report.changed : report.unchanged).emplace_back(what);
                        });
      } catch (const settings::ValueRefused& e) {
        fail(RefusalText(e), 2);
      } catch (const std::exception& e) {
        fail(MessageToTerminal(storeconfig::FailureMessage(e)), 1);
      }
      // A dry run keeps the findings of the first check, and what is missing there does not fail
      // it.
      if (!options.dry_run) {
        report.findings = CheckFindings(file);
        // Here missing counts too: setting one key in a file that lacks another writes it, then
        // ends with 1. A failure of the write itself is kept, being the cause.
        if (!report.failure && !Messages(report.findings, true).empty()) {
          fail(shown +
                   " is not as the client application needs it: " + Messages(report.findings, true),
               1);
        }
      }
    }
  } catch (const UsageError& e) {
    fail(e.what(), 2);
  } catch (const settings::ValueRefused& e) {
    fail(RefusalText(e), 2);
  } catch (const std::exception& e) {
    fail(MessageToTerminal(storeconfig::FailureMessage(e)), 1);
  }
  // The lock ended with the try block, so it is not held while the report is printed.
  WriteApplyJson(shown, report, out);
  if (report.failure) std::cerr << Complaint(*report.failure) << '\n';
  return code;
}

Command AddApplyOptions(CLI::App* apply, const AddCommonOptions& common) {
  auto options = std::make_shared<SetOptions>();
  AddSetOptions(apply, *options);
  common(apply);
  return {apply, [options](const platform::Folder& folder) {
            return Apply(settings::ConfigFile(folder), *options, std::cout);
          }};
}

}  // namespace

const CommandEntry kApplyCommand{
    "apply",
    "For a deployment tool: check config.ini, set the named settings as set does unless the "
    "check finds anything bad (the file is then left as it is), check it again, and print "
    "one JSON document: ok, the failure where there is one, the parts changed and unchanged, "
    "the findings of the last check. Exit 0 when the file is as the client application needs "
    "it (with --dry-run: when the set would go through), 1 otherwise, 2 for input it refuses",
    &AddApplyOptions};

}  // namespace storeconfig::cli
