#pragma once
// What one run of the shell says about a test, the reason a failure is
// listed under, the list of tests that are known to fail, and the pass
// figures by directory.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/test262/metadata.h"

namespace korva::test262 {

// The shell's exit codes.
inline constexpr int kExitCompleted = 0;
inline constexpr int kExitUncaught = 1;  // an error reached the top while running
inline constexpr int kExitParse = 2;     // the test's source did not parse or failed an early check
inline constexpr int kExitResolution = 3;  // a module's requests did not load or link
inline constexpr int kExitHarness = 4;     // a harness file failed
inline constexpr int kExitUsage = 5;       // a bad command line or an unreadable file

struct RunOutput {
    bool timed_out = false;
    int exit_code = 0;
    int signal = 0;  // the signal that ended the shell, 0: none
    std::string out;
    std::string err;
};

// The last non-empty line of a text.
std::string_view last_line(std::string_view text);

struct Verdict {
    bool pass = false;
    std::string detail;  // why it failed
};
Verdict judge(const TestMetadata& metadata, const RunOutput& run);

// The features the engine does not offer by design; a test that needs one
// is listed under that reason.
bool is_refused_feature(std::string_view feature);

// A behaviour the engine leaves out by design that the failing run of the
// test at `path` (relative to the suite's test folder) shows; empty: none.
std::string_view refused_behaviour(std::string_view path, const TestMetadata& metadata,
                                   const RunOutput& run);

// The reason a failing run is listed under: a refused feature or
// behaviour, a missing builtin or instruction, a time-out, a crash, else
// the kind of the error.
std::string failure_reason(std::string_view path, const TestMetadata& metadata,
                           const RunOutput& run, const Verdict& verdict);

// The list of tests that fail: groups headed "[reason]", then one test
// path a line (relative to the suite's test folder). "#" starts a comment.
struct FailureList {
    std::map<std::string, std::string> reasons;  // path -> reason
};
struct FailureListResult {
    FailureList list;
    std::string error;  // empty: read
};
FailureListResult parse_failure_list(std::string_view text);
std::string format_failure_list(const FailureList& list);

// The runs that do not agree with the list: tests that failed without being
// listed, and listed tests that passed. Listed tests that were not run are
// left alone.
struct ListComparison {
    std::vector<std::string> new_failures;
    std::vector<std::string> new_passes;
};
ListComparison compare_with_list(const FailureList& list,
                                 const std::map<std::string, bool>& passed);

// Pass figures by the first `depth` folders of each path, as a Markdown
// table with a total row.
std::string pass_figures(const std::map<std::string, bool>& passed, uint32_t depth);

}  // namespace korva::test262
