/*
 * Decides whether a finished shell run counts as a pass, files each failure under a reason and
 * keeps the list of known failures as text. judge looks at how the process ended, its exit code,
 * the last line on standard error and, for async tests, its standard output. For a failed run
 * failure_reason first looks for a refused feature or behaviour and then sorts by the error text.
 * Those reasons become the headings that format_failure_list writes and parse_failure_list reads
 * back. The functions keep no state between calls, so several threads can use them at once.
 */
#include "tools/test262/outcome.h"

#include <algorithm>
#include <cstdio>

namespace korva::test262 {

namespace {

// The error name of a "Name: message" line ("Name" alone when there is no
// colon).
std::string_view error_name(std::string_view line) {
    // "Test262Error: wrong value" gives "Test262Error". A message that itself holds colons is no
    // matter, since the first one ends the name.
    const size_t colon = line.find(':');
    return trim(colon == std::string_view::npos ? line : line.substr(0, colon));
}

std::string_view phase_name(Phase phase) {
    switch (phase) {
        case Phase::Parse:
            return "parse";
        case Phase::Resolution:
            return "resolution";
        case Phase::Runtime:
            return "runtime";
    }
    return "?";
}

// The text between `prefix` and `suffix` of a line, when the line has both.
bool between(std::string_view line, std::string_view prefix, std::string_view suffix,
             std::string_view& inner) {
    // The prefix may stand anywhere in the line. The inner text must be one word: "TypeError:
    // Array.from is not supported" yields "Array.from", while "TypeError: this value is not
    // supported" is turned down for its blank. `inner` may be written even when the result is
    // false, so callers use it only after true.
    const size_t p = line.find(prefix);
    if (p == std::string_view::npos) return false;
    const size_t start = p + prefix.size();
    const size_t s = line.find(suffix, start);
    if (s == std::string_view::npos) return false;
    inner = line.substr(start, s - start);
    return !inner.empty() && inner.find(' ') == std::string_view::npos;
}

}  // namespace

// Finds the last line that is not blank by cutting the text from its end. For "TypeError: x\n  \n"
// the line of two blanks is trimmed to nothing and skipped, and "TypeError: x" is returned. The
// result is a view into `text` and is empty when nothing but blanks and line ends is there.
std::string_view last_line(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find_last_not_of("\r\n");
        if (end == std::string_view::npos) return {};
        text = text.substr(0, end + 1);
        const size_t start = text.find_last_of('\n');
        const std::string_view line =
            trim(start == std::string_view::npos ? text : text.substr(start + 1));
        if (!line.empty()) return line;
        text = start == std::string_view::npos ? std::string_view() : text.substr(0, start);
    }
    return {};
}

// The checks run from the process to the test: time limit, signal, harness and shell failures come
// first, because after any of those the outcome says nothing about the test. Only then is the exit
// code held against the expected error, or against a plain completion.
Verdict judge(const TestMetadata& m, const RunOutput& run) {
    // Asked before the signal, so a run marked as timed out is reported as such even if a signal
    // is set too.
    if (run.timed_out) return {false, "timed out"};
    if (run.signal != 0) return {false, "crashed with signal " + std::to_string(run.signal)};
    const std::string_view error = last_line(run.err);
    // Comes before the negative check, so an error thrown by a harness file cannot pass for the
    // error the test expects.
    if (run.exit_code == kExitHarness)
        return {false, "a harness file failed: " + std::string(error)};
    if (run.exit_code == kExitUsage || run.exit_code > kExitUsage || run.exit_code < 0)
        return {false, "the shell failed (exit " + std::to_string(run.exit_code) +
                           "): " + std::string(error)};
    if (m.negative) {
        const Negative& n = *m.negative;
        if (run.exit_code == kExitCompleted)
            return {false, "expected a " + std::string(phase_name(n.phase)) + " " + n.type +
                               ", completed"};
        // The codes for usage, harness and completion are dealt with above, so whatever is neither
        // parse nor resolution counts as a runtime error.
        const Phase got = run.exit_code == kExitParse        ? Phase::Parse
                          : run.exit_code == kExitResolution ? Phase::Resolution
                                                             : Phase::Runtime;
        // Phase and constructor name must both fit, while the message is ignored. If a parse
        // SyntaxError is expected, "SyntaxError: bad token" passes with the parse exit code and
        // fails with the runtime one.
        if (got != n.phase || error_name(error) != n.type)
            return {false, "expected a " + std::string(phase_name(n.phase)) + " " + n.type +
                               ", got a " + std::string(phase_name(got)) + " " +
                               std::string(error)};
        return {true, {}};
    }
    if (run.exit_code != kExitCompleted) return {false, std::string(error)};
    // A normal exit is not enough for an async test, since a script can end without its callbacks
    // ever having run. It has to print its completion line.
    if (m.has_flag("async")) {
        bool complete = false;
        std::string_view out = run.out;
        while (!out.empty()) {
            const size_t end = out.find('\n');
            const std::string_view line = trim(out.substr(0, end));
            // A failure line decides at once, even after a completion line, and this is why the
            // loop reads on once `complete` is set. The failure is matched by its start because a
            // message follows it; the completion must be the whole line.
            if (line.starts_with("Test262:AsyncTestFailure:")) return {false, std::string(line)};
            if (line == "Test262:AsyncTestComplete") complete = true;
            if (end == std::string_view::npos) break;
            out.remove_prefix(end + 1);
        }
        if (!complete) return {false, "the async test never printed its completion"};
    }
    return {true, {}};
}

bool is_refused_feature(std::string_view feature) {
    // Features the engine leaves out: shared memory, Temporal and Intl,
    // resource management (`using`, the disposable stacks), deferred,
    // source-phase and text imports, the iterator methods beyond the helpers
    // (zip, concat, chunks, includes, join), the keyed Promise combinators,
    // Array.fromAsync, base64 and hex on Uint8Array, immutable ArrayBuffers,
    // Map and WeakMap upserts, raw JSON texts, Error.isError, an error's stack
    // accessor, proper tail calls, the legacy accessors (`__proto__`,
    // `__defineGetter__` and the others, the RegExp statics) and the
    // "caller" property of sloppy functions, JSON modules and the
    // extensibility check of private elements.
    static constexpr std::string_view kRefused[] = {
        "Atomics",
        "Atomics.waitAsync",
        "Atomics.pause",
        "SharedArrayBuffer",
        "Float16Array",
        "Temporal",
        "ShadowRealm",
        "IsHTMLDDA",
        "Intl-enumeration",
        "intl-normative-optional",
        "explicit-resource-management",
        "import-defer",
        "source-phase-imports",
        "source-phase-imports-module-source",
        "import-text",
        "joint-iteration",
        "iterator-sequencing",
        "iterator-chunking",
        "iterator-includes",
        "Iterator.prototype.join",
        "await-dictionary",
        "Array.fromAsync",
        "uint8array-base64",
        "immutable-arraybuffer",
        "upsert",
        "json-parse-with-source",
        "Error.isError",
        "error-stack-accessor",
        "tail-call-optimization",
        "__proto__",
        "__getter__",
        "__setter__",
        "legacy-regexp",
        "caller",
        "json-modules",
        "nonextensible-applies-to-private",
    };
    // Names are compared whole, so "Atomics" does not cover "Atomics.pause", and each variant
    // needs an entry of its own.
    return std::find(std::begin(kRefused), std::end(kRefused), feature) != std::end(kRefused);
}

namespace {

// Whether a path starts with a pattern in which "*" stands for one whole
// folder name.
bool starts_with_pattern(std::string_view path, std::string_view pattern) {
    while (!pattern.empty()) {
        if (pattern.front() != '*') {
            if (path.empty() || path.front() != pattern.front()) return false;
            path.remove_prefix(1);
            pattern.remove_prefix(1);
            continue;
        }
        const size_t slash = path.find('/');
        // "*" needs a folder name of at least one character with a slash behind it, so it never
        // matches the file name at the end of a path.
        if (slash == 0 || slash == std::string_view::npos) return false;
        path.remove_prefix(slash);
        pattern.remove_prefix(1);
    }
    // Only the pattern has to be used up. It may therefore end inside a name, as "invoke-then"
    // does, and cover all names that begin that way.
    return true;
}

}  // namespace

// Returns the reason of the first rule whose filled fields all match, or an empty view when none
// does. The view refers to text that lives as long as the program, so the caller may keep it.
std::string_view refused_behaviour(std::string_view path, const TestMetadata& m,
                                   const RunOutput& run) {
    // Members and behaviours the engine leaves out although the suite tests
    // them under a feature it otherwise offers. A rule applies when the
    // test lies under `folder`, when its run says `message` (on standard
    // error or, for an async test, in its failure line) and when the test
    // declares `feature`; an empty field matches anything.
    struct Rule {
        // A rule needs at least one filled field, since one with three empty fields would claim
        // every failure that reaches it.
        std::string_view folder, message, feature, reason;
    };
    // Reasons used by several rules are named once. The wording is the heading in the list, so two
    // spellings of one reason would split its tests into two groups.
    static constexpr std::string_view kLazy =
        "the engine has no lazy iterator methods (map, filter, take, drop, flatMap)";
    static constexpr std::string_view kProxyCall =
        "the engine calls no Proxy through Function.prototype or Reflect and constructs none";
    static constexpr std::string_view kDate = "the engine has no getYear, setYear or toGMTString";
    static constexpr std::string_view kSubclass = "the engine's Promise statics take no subclass";
    static constexpr std::string_view kThen =
        "the engine's Promise combinators call no then of their inputs";
    static constexpr std::string_view kClose =
        "the engine's Promise combinators close the iterator when its next fails";
    static constexpr std::string_view kClassText =
        "the engine's toString of a class without a constructor of its own is a fixed text";
    static constexpr std::string_view kIndices = "the engine's RegExp matches carry no indices";
    static constexpr std::string_view kProxyPrivate =
        "the engine keeps no private elements on a proxy";
    static constexpr std::string_view kLookup =
        "the engine has no __lookupGetter__ or __lookupSetter__";
    static constexpr std::string_view kCallTarget =
        "the engine's parser refuses a call as an assignment target";
    static constexpr std::string_view kNamespaceExport =
        "the engine's re-export of an imported namespace is a local export of the importer";
    // Order matters, as the first match wins. A rule with only a folder claims whatever failure
    // happens there, a crash or a timeout included, so it should be as narrow as the behaviour it
    // describes. Folders are prefixes: the one ending in "transfer" covers longer names too. The
    // blank at the end of "Code unit: 9 " is part of the match and keeps out longer numbers that
    // begin with 9.
    static constexpr Rule kRules[] = {
        {"built-ins/Iterator/prototype/map/", {}, {}, kLazy},
        {"built-ins/Iterator/prototype/filter/", {}, {}, kLazy},
        {"built-ins/Iterator/prototype/take/", {}, {}, kLazy},
        {"built-ins/Iterator/prototype/drop/", {}, {}, kLazy},
        {"built-ins/Iterator/prototype/flatMap/", {}, {}, kLazy},
        {"built-ins/Iterator/prototype/constructor/",
         {},
         {},
         "the engine has no Iterator.prototype.constructor"},
        {"built-ins/Iterator/from/", {}, {}, "the engine has no Iterator.from"},
        {"built-ins/ArrayBuffer/prototype/transfer",
         {},
         {},
         "the engine has no ArrayBuffer transfer"},
        {"annexB/built-ins/Date/prototype/getYear/", {}, {}, kDate},
        {"annexB/built-ins/Date/prototype/setYear/", {}, {}, kDate},
        {"annexB/built-ins/Date/prototype/toGMTString/", {}, {}, kDate},
        {{}, {}, "regexp-match-indices", kIndices},
        {{}, "Proxy.revocable not implemented", {}, "the engine has no revocable proxies"},
        {{}, "proxy private fields are not supported yet", {}, kProxyPrivate},
        {"language/*/class/elements/", "Expected a TypeError but got a Error", {}, kProxyPrivate},
        {{},
         "Class auto-accessors are not supported",
         {},
         "the engine compiles no class auto-accessor"},
        {"annexB/language/expressions/assignmenttargettype/",
         "Cannot assign to this expression",
         {},
         kCallTarget},
        // Single tests of a behaviour the engine settles otherwise.
        {"language/*/class/elements/private-getter-is-not-a-own-property.js",
         "TypeError: not a function",
         {},
         kLookup},
        {"language/*/class/elements/private-setter-is-not-a-own-property.js",
         "TypeError: not a function",
         {},
         kLookup},
        {"annexB/language/eval-code/direct/var-env-lower-lex-catch-non-strict.js",
         "Redeclaration of variable",
         {},
         "the engine's eval declares no var over a catch parameter"},
        {"language/literals/regexp/S7.8.5_",
         "Code unit: 9 ",
         {},
         "the engine's RegExp source writes a tab as \\t"},
        {"language/module-code/ambiguous-export-bindings/namespace-unambiguous-if-",
         {},
         {},
         kNamespaceExport},
        {"language/module-code/eval-rqstd-order.js",
         {},
         {},
         "the engine loads re-exported modules after imported ones"},
        {"language/module-code/top-level-await/rejection-order.js",
         {},
         {},
         "the engine rejects a module's asynchronous parents before its own evaluation promise"},
        {"language/statements/async-generator/yield-star-return-then-getter-ticks.js",
         {},
         {},
         "the engine's yield* awaits a return value once, after looking up the inner return "
         "method"},
        {"built-ins/Array/prototype/join/S15.4.4.5_A3.1_T2.js",
         {},
         {},
         "the engine's join converts no separator for an empty array"},
        {"built-ins/Date/prototype/toJSON/to-primitive-symbol.js",
         {},
         {},
         "the engine's Date toJSON consults no Symbol.toPrimitive"},
        {"built-ins/Function/prototype/toString/class-declaration-complex-heritage.js",
         {},
         {},
         kClassText},
        {"built-ins/Function/prototype/toString/class-declaration-implicit-ctor.js",
         {},
         {},
         kClassText},
        {"built-ins/Function/prototype/toString/class-expression-implicit-ctor.js",
         {},
         {},
         kClassText},
        {"built-ins/Object/prototype/setPrototypeOf-with-non-circular-values",
         {},
         {},
         "the engine's Object.prototype takes a new prototype as any ordinary object does"},
        {"built-ins/String/prototype/localeCompare/15.5.4.9_CE.js",
         {},
         {},
         "the engine's localeCompare orders code points without normalisation"},
        {"built-ins/TypedArrayConstructors/ctors/no-species.js",
         {},
         {},
         "the engine has no __proto__"},
        {"annexB/built-ins/RegExp/",
         "Code unit: d800",
         {},
         "the engine's source text holds no lone surrogate"},
        {"language/literals/regexp/",
         "Code unit: d800",
         {},
         "the engine's source text holds no lone surrogate"},
        {"built-ins/RegExp/named-groups/non-unicode-property-names-valid.js",
         {},
         {},
         "the engine's RegExp takes no literal character past U+FFFF in a group name without the u "
         "flag"},
        {{}, "Promise subclassing is not supported", {}, kSubclass},
        {"built-ins/Promise/", "but got a Error", {}, kSubclass},
        {"built-ins/Promise/*/invoke-then", {}, {}, kThen},
        {"built-ins/Promise/race/resolve-prms-cstm-then.js", {}, {}, kThen},
        {"built-ins/Promise/race/resolve-self.js", {}, {}, kThen},
        {"built-ins/Promise/*/iter-next-val-err-no-close.js", {}, {}, kClose},
        {"built-ins/Promise/*/iter-step-err-no-close.js", {}, {}, kClose},
        {"built-ins/Promise/prototype/then/ctor-",
         {},
         {},
         "the engine's Promise.prototype.then reads no constructor"},
        {{}, "Not a callable value", "Proxy", kProxyCall},
        {{}, "Value is not callable", "Proxy", kProxyCall},
        {{}, "is not a constructor", "Proxy", kProxyCall},
        {"built-ins/AggregateError/newtarget-proto-", "Value is not a constructor", {}, kProxyCall},
        {"built-ins/Proxy/construct/", "is not a constructor", {}, kProxyCall},
        {"built-ins/Proxy/apply/", "but got a TypeError", {}, kProxyCall},
        {"built-ins/Proxy/construct/", "but got a TypeError", {}, kProxyCall},
    };
    // Searches all of standard error, not just the last line that judge reads. Standard output
    // counts only for async tests, which print their failure there, so that text printed by other
    // tests cannot set off a rule.
    const auto says = [&](std::string_view message) {
        return run.err.find(message) != std::string::npos ||
               (m.has_flag("async") && run.out.find(message) != std::string::npos);
    };
    for (const Rule& r : kRules) {
        // The three conditions are joined by "and"; an empty field skips its test. Under
        // "language/expressions/class/elements/", the private getter test that says "TypeError:
        // not a function" passes over the general rule for that folder, whose message differs, and
        // reaches its own rule further down.
        if (!r.folder.empty() && !starts_with_pattern(path, r.folder)) continue;
        if (!r.message.empty() && !says(r.message)) continue;
        if (!r.feature.empty() &&
            std::find(m.features.begin(), m.features.end(), r.feature) == m.features.end())
            continue;
        return r.reason;
    }
    return {};
}

// Meant for a failed verdict only. The first match wins, from refusals through the end of the
// process and known error texts to the bare error name, so moving a check can move tests to
// another heading. As the result groups tests in the list, it should read the same from run to
// run.
std::string failure_reason(std::string_view path, const TestMetadata& m, const RunOutput& run,
                           const Verdict& verdict) {
    // A declared feature decides before the output is looked at, so such a test is filed as
    // refused even when it timed out or crashed. With several refused features, the first in the
    // test's own order gives the name.
    for (const std::string& f : m.features)
        if (is_refused_feature(f)) return "refused: the engine has no " + f;
    if (const std::string_view why = refused_behaviour(path, m, run); !why.empty())
        return "refused: " + std::string(why);
    if (run.timed_out) return "fault: times out";
    const std::string_view line = last_line(run.err);
    if (run.signal != 0) {
        // A broken engine invariant stops the process with "korva_vm: what
        // (at where)".
        if (line.starts_with("korva_vm: ")) {
            // Skips the ten characters of "korva_vm: " and cuts at " (at ", so "korva_vm: stack
            // not empty (at call)" leaves "stack not empty". Without the place, failures of the
            // same invariant share one heading wherever they arise. If there is no " (at ", the
            // whole rest is kept.
            std::string_view what = line.substr(10);
            what = trim(what.substr(0, what.find(" (at ")));
            return "fault: the engine stops: " + std::string(what);
        }
        return "fault: the shell crashed with signal " + std::to_string(run.signal);
    }
    if (line.find("the engine panicked") != std::string_view::npos)
        return "fault: the engine panicked";
    std::string_view inner;
    // The word between the two fixed parts becomes the name in the heading, so tests that wait for
    // the same instruction are grouped together.
    if (between(line, "SyntaxError: ", " is not supported by the interpreter yet", inner))
        return "needs the instruction " + std::string(inner);
    // "TypeError: Array.from is not supported" becomes "needs the builtin Array.from". In the
    // check for globals that follows, the first letter may be read because `between` returns true
    // only for a word that is not empty.
    if (between(line, "TypeError: ", " is not supported", inner))
        return "needs the builtin " + std::string(inner);
    // A constructor or namespace the realm lacks; a missing lower-case
    // name is a binding of the test itself, an open fault.
    if (between(line, "ReferenceError: ", " is not defined", inner) && inner[0] >= 'A' &&
        inner[0] <= 'Z')
        return "needs the global " + std::string(inner);
    // Stands after the text patterns, so a harness file that fails for want of a builtin is filed
    // under that builtin and not under the harness.
    if (run.exit_code == kExitHarness) return "fault: a harness file fails";
    // A negative test that ran to its end raised nothing; one that ended in some other way raised
    // an error of the wrong phase or name, which the next check reports.
    if (m.negative && run.exit_code == kExitCompleted)
        return "fault: an expected error is not raised";
    if (m.negative) return "fault: a different error is raised";
    // With a normal exit, an async test can have failed only through its printed lines: a failure
    // line or no completion line.
    if (m.has_flag("async") && run.exit_code == kExitCompleted)
        return "fault: an async test does not complete";
    const std::string_view name = error_name(line);
    // A source refused at parse time is kept apart from an error thrown while running, even if
    // both carry the same name, such as SyntaxError.
    if (run.exit_code == kExitParse)
        return "fault: the source is refused (" + std::string(name) + ")";
    // With nothing usable on standard error there is no name to group by, so the words of the
    // verdict take its place.
    if (name.empty()) return "fault: " + verdict.detail;
    return "fault: " + std::string(name);
}

// Reads headings of the form "[reason]" and files each path below one under it until the next
// heading. On an error the list holds only what was read so far, so the caller has to check the
// error first.
FailureListResult parse_failure_list(std::string_view text) {
    FailureListResult result;
    std::string reason;
    uint32_t number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank lines and comments are skipped, so that the number in an error is
        // the line's place in the file.
        ++number;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // The shortest heading is three characters, such as "[x]". "[]" is refused, because an
            // empty reason is what marks that no heading has been seen yet.
            if (line.back() != ']' || line.size() < 3) {
                result.error =
                    "line " + std::to_string(number) + ": a reason heading must be \"[reason]\"";
                return result;
            }
            reason = std::string(line.substr(1, line.size() - 2));
            continue;
        }
        if (reason.empty()) {
            result.error = "line " + std::to_string(number) + ": a test before the first reason";
            return result;
        }
        // emplace does not overwrite, and its second value is false when the path is already
        // there. This catches a path repeated under the same reason as well as one listed under
        // two.
        if (!result.list.reasons.emplace(std::string(line), reason).second) {
            result.error =
                "line " + std::to_string(number) + ": " + std::string(line) + " is listed twice";
            return result;
        }
    }
    return result;
}

std::string format_failure_list(const FailureList& list) {
    // Turns the map from path to reason around into one from reason to paths. The ordered map
    // writes the headings sorted, which keeps the differences between two updates small.
    std::map<std::string, std::vector<std::string>> groups;
    for (const auto& [path, reason] : list.reasons) groups[reason].push_back(path);
    // These lines start with "#", which parse_failure_list skips along with blank lines, so the
    // text written here can be read back.
    std::string out =
        "# The conformance tests that fail now, each under its reason: \"refused\" for a\n"
        "# feature the engine does not offer, \"needs\" for a builtin or instruction not\n"
        "# built yet, \"fault\" for an open fault. The check fails when a test outside\n"
        "# this list fails or a listed test passes; rewrite it with --update.\n";
    for (const auto& [reason, paths] : groups) {
        out += "\n[" + reason + "]\n";
        for (const std::string& p : paths) out += p + "\n";
    }
    return out;
}

// Walks only the tests that were run. A listed path without a result turns up in neither group,
// and main looks for those by itself.
ListComparison compare_with_list(const FailureList& list,
                                 const std::map<std::string, bool>& passed) {
    ListComparison c;
    for (const auto& [path, pass] : passed) {
        const bool listed = list.reasons.contains(path);
        if (!pass && !listed) c.new_failures.push_back(path);
        if (pass && listed) c.new_passes.push_back(path);
    }
    return c;
}

// Counts each test under its first `depth` folders and adds a last row over all tests. The output
// is a Markdown table with one row per folder, sorted by name.
std::string pass_figures(const std::map<std::string, bool>& passed, uint32_t depth) {
    std::map<std::string, std::pair<uint32_t, uint32_t>> rows;  // folder -> (passed, run)
    uint32_t total_passed = 0;
    for (const auto& [path, pass] : passed) {
        size_t cut = 0;
        // `cut` moves behind one more slash in each round. For "built-ins/Array/from/x.js" and
        // depth 2 it becomes 10 and then 16, and the first 15 characters give "built-ins/Array".
        for (uint32_t d = 0; d < depth; ++d) {
            const size_t slash = path.find('/', cut);
            // A path with fewer folders than `depth` keeps those it has. One with no slash at all
            // leaves `cut` at 0 and is counted under ".".
            if (slash == std::string::npos) break;
            cut = slash + 1;
        }
        const std::string folder = cut == 0 ? std::string(".") : path.substr(0, cut - 1);
        // The first access to a folder creates its row with both counts at zero.
        auto& row = rows[folder];
        row.first += pass ? 1 : 0;
        row.second += 1;
        total_passed += pass ? 1 : 0;
    }
    const auto percent = [](uint32_t a, uint32_t b) {
        char buffer[16];
        // 100.0 makes the division one of doubles, so 1 of 3 gives "33.3%" where whole numbers
        // would drop the fraction. A run without tests has b == 0 and shows "0.0%" instead of
        // dividing by zero.
        std::snprintf(buffer, sizeof buffer, "%.1f%%", b == 0 ? 0.0 : 100.0 * a / b);
        return std::string(buffer);
    };
    std::string out = "| folder | passed | tests | share |\n|---|---:|---:|---:|\n";
    for (const auto& [folder, row] : rows)
        out += "| " + folder + " | " + std::to_string(row.first) + " | " +
               std::to_string(row.second) + " | " + percent(row.first, row.second) + " |\n";
    out += "| all | " + std::to_string(total_passed) + " | " + std::to_string(passed.size()) +
           " | " + percent(total_passed, uint32_t(passed.size())) + " |\n";
    return out;
}

}  // namespace korva::test262
