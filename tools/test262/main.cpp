// korva-test262: runs the conformance suite through korva-shell, one shell
// process per run, in parallel and with a time limit per run, and checks
// the outcome against the list of tests known to fail.
//
//   korva-test262 --shell PATH --suite DIR [--list FILE [--update]]
//                 [--jobs N] [--timeout-ms N] [--figures FILE] [--depth N]
//                 [--shell-option OPTION]... [--verbose] [FOLDER ...]
//
// FOLDERs (or single tests) are relative to the suite's test folder; none
// means the whole suite. With a list, the exit status is 1 when a test
// outside it fails, a listed test passes or a listed test no longer
// exists; --update rewrites the list's entries for the folders run. Each
// --shell-option is passed to every shell run, before its other options.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/test262/metadata.h"
#include "tools/test262/outcome.h"
#include "tools/test262/process.h"

namespace fs = std::filesystem;
using namespace korva::test262;

namespace {

// Filled once by main before the threads start and then shared by the workers through a const
// reference, so it needs no lock. The values set here hold when an option is not given.
struct Options {
    std::string shell;
    fs::path suite;
    std::string list;
    bool update = false;
    uint32_t jobs = 4;
    uint32_t timeout_ms = 10000;
    std::string figures;
    uint32_t depth = 2;
    bool verbose = false;
    std::vector<std::string> shell_options;
    std::vector<std::string> folders;
};

// Returns the status for a bad call, so that a caller can print and leave in one statement. It
// differs from the 1 that main returns when results and list disagree.
int usage(const std::string& why) {
    std::cerr
        << "korva-test262: " << why << "\n"
        << "usage: korva-test262 --shell PATH --suite DIR [--list FILE [--update]] [--jobs N]\n"
        << "                     [--timeout-ms N] [--figures FILE] [--depth N] [--shell-option "
           "OPTION]...\n"
        << "                     [--verbose] [FOLDER ...]\n";
    return 2;
}

// Binary mode keeps carriage returns as they stand in the file, which split_lines needs for tests
// written with CR alone. When the file does not open, `out` keeps its old text.
bool read_file(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// A pass leaves both texts empty. `reason` is what --update writes as the heading in the list,
// while `detail` is meant for the reader of the console and never reaches the list.
struct TestResult {
    bool pass = false;
    std::string reason;
    std::string detail;
};

// Runs the modes in order and stops at the first that fails, so a pass means that all of them
// passed. A test without mode flags that fails sloppy never starts its strict run, and its detail
// begins with "sloppy: ".
TestResult run_test(const Options& o, const std::string& relative) {
    const fs::path file = o.suite / "test" / relative;
    std::string source;
    // A file that cannot be read or parsed becomes a failed result rather than an end of the
    // program, so the other tests still run.
    if (!read_file(file, source)) return {false, "fault: the test cannot be read", "unreadable"};
    const MetadataResult parsed = parse_metadata(source);
    if (!parsed.error.empty()) return {false, "fault: malformed metadata", parsed.error};
    const TestMetadata& m = parsed.metadata;
    for (RunMode mode : run_modes(m)) {
        std::vector<std::string> argv = {o.shell};
        argv.insert(argv.end(), o.shell_options.begin(), o.shell_options.end());
        // Sloppy and raw runs get no mode option. What sets a raw run apart is the empty list from
        // harness_files, so no --include follows.
        if (mode == RunMode::Module) argv.push_back("--module");
        if (mode == RunMode::Strict) argv.push_back("--strict");
        for (const std::string& h : harness_files(m)) {
            argv.push_back("--include");
            argv.push_back((o.suite / "harness" / h).string());
        }
        argv.push_back("--");
        argv.push_back(file.string());
        // The limit holds for one process, not for the test: with 10000 ms, a test that runs in
        // two modes may take nearly 20 seconds before it is through.
        ProcessLimits limits;
        limits.timeout_ms = o.timeout_ms;
        const RunOutput run = run_process(argv, limits);
        const Verdict v = judge(m, run);
        if (!v.pass)
            return {false, failure_reason(relative, m, run, v),
                    std::string(mode_name(mode)) + ": " + v.detail};
    }
    return {true, {}, {}};
}

// Gives paths relative to the test folder with forward slashes, the form that the list,
// in_selection and the rules of refused_behaviour compare against. A start that does not exist
// adds no tests, and its listed paths then come out as stale in main.
std::vector<std::string> discover(const Options& o) {
    std::vector<std::string> tests;
    const fs::path root = o.suite / "test";
    std::vector<fs::path> starts;
    if (o.folders.empty()) starts.push_back(root);
    for (const std::string& f : o.folders) starts.push_back(root / f);
    for (const fs::path& start : starts) {
        std::error_code ec;
        // A file named on the command line is taken without asking is_test_file, which is applied
        // only to files found by walking a folder.
        if (fs::is_regular_file(start, ec)) {
            tests.push_back(fs::relative(start, root).generic_string());
            continue;
        }
        // The error code overloads keep the walk from throwing: a folder that cannot be opened
        // ends the walk of this start, and the next start goes on.
        for (auto it = fs::recursive_directory_iterator(start, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            const std::string relative = fs::relative(it->path(), root).generic_string();
            if (is_test_file(relative)) tests.push_back(relative);
        }
    }
    // Overlapping arguments such as "built-ins" and "built-ins/Array" find the same test twice.
    // unique drops only equal neighbours, so the sort has to come first.
    std::sort(tests.begin(), tests.end());
    tests.erase(std::unique(tests.begin(), tests.end()), tests.end());
    return tests;
}

// Whether a listed path lies inside the folders this run covers.
bool in_selection(const Options& o, const std::string& path) {
    if (o.folders.empty()) return true;
    // Works on a copy, since the loop below cuts trailing slashes. The slash added back in the
    // comparison keeps "built-ins/Map" from covering "built-ins/MapIteratorPrototype".
    for (std::string f : o.folders) {
        while (!f.empty() && f.back() == '/') f.pop_back();
        if (path == f || path.starts_with(f + "/")) return true;
    }
    return false;
}

}  // namespace

// Reads the options, loads the list, runs the tests in threads, prints the figures and then either
// rewrites the list or compares with it. The status is 0 for agreement, for an update or without a
// list, 1 for a disagreement and 2 for a bad call.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument whatever it looks like and moves `i` past it, so "--list
        // --update" names a file "--update". It fails only at the end of the arguments.
        const auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        std::string number;
        if (a == "--shell") {
            if (!value(o.shell)) return usage("--shell needs a path");
        } else if (a == "--suite") {
            std::string s;
            if (!value(s)) return usage("--suite needs a folder");
            o.suite = s;
        } else if (a == "--list") {
            if (!value(o.list)) return usage("--list needs a file");
        } else if (a == "--update") {
            o.update = true;
        } else if (a == "--jobs" || a == "--timeout-ms" || a == "--depth") {
            if (!value(number)) return usage(a + " needs a number");
            const long n = std::strtol(number.c_str(), nullptr, 10);
            // Text without leading digits is read as 0 and refused here too. The three fields
            // share one type, so the conditional below yields the field itself and can be assigned
            // to.
            if (n <= 0) return usage(a + " needs a positive number");
            (a == "--jobs" ? o.jobs : a == "--timeout-ms" ? o.timeout_ms : o.depth) = uint32_t(n);
        } else if (a == "--figures") {
            if (!value(o.figures)) return usage("--figures needs a file");
        } else if (a == "--shell-option") {
            std::string option;
            if (!value(option)) return usage("--shell-option needs an option");
            o.shell_options.push_back(option);
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a.starts_with("--")) {
            return usage("unknown option " + a);
        } else {
            o.folders.push_back(a);
        }
    }
    if (o.shell.empty() || o.suite.empty()) return usage("--shell and --suite are needed");
    if (!fs::is_directory(o.suite / "test") || !fs::is_directory(o.suite / "harness"))
        return usage("no test and harness folders in " + o.suite.string());
    if (o.update && o.list.empty()) return usage("--update needs --list");

    FailureList list;
    if (!o.list.empty()) {
        std::string text;
        // The list is read before the run even with --update, because its entries outside the
        // chosen folders must be carried over. The file therefore has to exist, though it may be
        // empty.
        if (!read_file(o.list, text)) return usage("cannot read " + o.list);
        FailureListResult parsed = parse_failure_list(text);
        if (!parsed.error.empty()) return usage(o.list + ": " + parsed.error);
        list = std::move(parsed.list);
    }

    const std::vector<std::string> tests = discover(o);
    // Sized before the threads start and never resized: each worker writes only the slot of the
    // index it drew, so the slots need no lock.
    std::vector<TestResult> results(tests.size());
    std::atomic<size_t> next{0}, done{0};
    std::mutex report;
    const auto worker = [&] {
        // The postfix increment hands each index to one worker. Once the tests run out, each
        // worker draws one index past the end and stops.
        for (size_t i = next++; i < tests.size(); i = next++) {
            results[i] = run_test(o, tests[i]);
            const size_t d = ++done;
            // Guards the error stream alone, so that lines do not mix. The test itself runs
            // outside the lock, or the workers would wait for each other.
            std::lock_guard lock(report);
            if (o.verbose && !results[i].pass)
                std::cerr << "FAIL " << tests[i] << " (" << results[i].detail << ")\n";
            if (d % 1000 == 0) std::cerr << d << " of " << tests.size() << " run\n";
        }
    };
    std::vector<std::thread> threads;
    for (uint32_t j = 0; j < o.jobs; ++j) threads.emplace_back(worker);
    // The results may be read only after all joins, which also make the workers' writes visible
    // here.
    for (std::thread& t : threads) t.join();

    std::map<std::string, bool> passed;
    for (size_t i = 0; i < tests.size(); ++i) passed[tests[i]] = results[i].pass;
    const std::string figures = pass_figures(passed, o.depth);
    std::cout << figures;
    if (!o.figures.empty()) std::ofstream(o.figures) << figures;
    if (o.list.empty()) return 0;

    // Listed tests inside the selection that no longer exist.
    std::vector<std::string> stale;
    // Only paths inside the selection can be stale. In a run of "language", a listed "built-ins"
    // test is absent from `passed` simply because it was not run.
    for (const auto& [path, reason] : list.reasons)
        if (in_selection(o, path) && !passed.contains(path)) stale.push_back(path);

    if (o.update) {
        // Entries outside the selection are copied and those inside are built anew from this run's
        // failures, which drops tests that now pass or no longer exist.
        FailureList updated;
        for (const auto& [path, reason] : list.reasons)
            if (!in_selection(o, path)) updated.reasons.emplace(path, reason);
        for (size_t i = 0; i < tests.size(); ++i)
            if (!results[i].pass) updated.reasons[tests[i]] = results[i].reason;
        std::ofstream(o.list) << format_failure_list(updated);
        std::cerr << "wrote " << o.list << "\n";
        return 0;
    }

    const ListComparison c = compare_with_list(list, passed);
    // The comparison returns paths only, so this map leads back to reason and detail. Its pointers
    // stay valid because `results` no longer changes, and each new failure is a key because it
    // comes from `passed`.
    std::map<std::string, const TestResult*> by_path;
    for (size_t i = 0; i < tests.size(); ++i) by_path[tests[i]] = &results[i];
    for (const std::string& p : c.new_failures)
        std::cout << "NEW FAILURE " << p << " [" << by_path[p]->reason << "] " << by_path[p]->detail
                  << "\n";
    for (const std::string& p : c.new_passes)
        std::cout << "NOW PASSES " << p << " (remove it from the list)\n";
    for (const std::string& p : stale)
        std::cout << "NO SUCH TEST " << p << " (remove it from the list)\n";
    const bool agrees = c.new_failures.empty() && c.new_passes.empty() && stale.empty();
    std::cout << (agrees ? "the results agree with the list\n"
                         : "the results do not agree with the list\n");
    return agrees ? 0 : 1;
}
