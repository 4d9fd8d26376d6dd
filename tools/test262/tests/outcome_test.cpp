// The verdict on one shell run, the reasons of failures, the failure list
// and the pass figures.
#include "tools/test262/outcome.h"

#include <gtest/gtest.h>

#include "tools/test262/process.h"

namespace korva::test262 {
namespace {

TestMetadata negative(Phase phase, const char* type) {
    TestMetadata m;
    m.negative = Negative{phase, type};
    return m;
}

TestMetadata with_flag(const char* flag) {
    TestMetadata m;
    m.flags = {flag};
    return m;
}

// The error text comes before the output, so a case that only needs output, as the async ones do,
// passes {} for err.
RunOutput exited(int code, std::string err = {}, std::string out = {}) {
    RunOutput r;
    r.exit_code = code;
    r.err = std::move(err);
    r.out = std::move(out);
    return r;
}

// A negative test passes only when the exit code fits the phase (2 for parse, 3 for resolution, 1
// for runtime) and the last non-empty error line names the type in full: TypeErrorX does not
// satisfy TypeError, while trailing blank lines do no harm. A SyntaxError thrown while running
// exits with 1 and so fails a test that expects a parse error. An async test needs the completion
// line besides exit code 0, and a failure line decides against it even when a completion line
// follows.
TEST(Verdict, PlainNegativeAndAsyncTests) {
    // exit_code stays 0 here and in the crashed run, the same as for a completed test, so judge
    // has to look at timed_out and signal as well as the code.
    RunOutput timed_out;
    timed_out.timed_out = true;
    RunOutput crashed;
    crashed.signal = 11;
    struct Case {
        const char* name;
        TestMetadata metadata;
        RunOutput run;
        bool pass;
    } cases[] = {
        {"completed", {}, exited(0), true},
        {"uncaught", {}, exited(1, "Test262Error: Expected true\n"), false},
        {"timed out", {}, timed_out, false},
        {"crashed", {}, crashed, false},
        {"harness failed", {}, exited(4, "TypeError: x is not supported"), false},
        {"usage", {}, exited(5), false},
        {"parse error expected", negative(Phase::Parse, "SyntaxError"),
         exited(2, "SyntaxError: Unexpected token\n\n"), true},
        {"parse error of another kind", negative(Phase::Parse, "SyntaxError"),
         exited(2, "ReferenceError: bad"), false},
        {"parse error expected, thrown while running", negative(Phase::Parse, "SyntaxError"),
         exited(1, "SyntaxError: from eval"), false},
        {"parse error expected, completed", negative(Phase::Parse, "SyntaxError"), exited(0),
         false},
        {"runtime error expected", negative(Phase::Runtime, "TypeError"),
         exited(1, "TypeError: not a function"), true},
        {"runtime error named by a prefix only", negative(Phase::Runtime, "TypeError"),
         exited(1, "TypeErrorX: no"), false},
        {"resolution error expected", negative(Phase::Resolution, "SyntaxError"),
         exited(3, "SyntaxError: no export named 'x'"), true},
        {"resolution error seen as a parse error", negative(Phase::Resolution, "SyntaxError"),
         exited(2, "SyntaxError: x"), false},
        {"async complete", with_flag("async"), exited(0, {}, "Test262:AsyncTestComplete\n"), true},
        {"async never completes", with_flag("async"), exited(0, {}, "other\n"), false},
        {"async failure", with_flag("async"),
         exited(0, {}, "Test262:AsyncTestFailure:Test262Error: no\nTest262:AsyncTestComplete\n"),
         false},
    };
    // Only the pass flag is compared; the detail text of a verdict is not checked here.
    for (const Case& c : cases) EXPECT_EQ(judge(c.metadata, c.run).pass, c.pass) << c.name;
}

// A refused feature is looked for before the error text. The message "Temporal is not defined"
// gives the refusal when the test lists Temporal, and "needs the global Temporal" when it does
// not. An undefined name is not always a missing global either: the same message about f stays a
// plain ReferenceError fault.
TEST(FailureReason, FromFeaturesAndTheLastErrorLine) {
    TestMetadata temporal;
    temporal.features = {"BigInt", "Temporal"};
    TestMetadata resources;
    resources.features = {"explicit-resource-management"};
    TestMetadata json;
    // The refused feature need not come first: import-attributes is passed over and json-modules
    // gives the reason.
    json.features = {"import-attributes", "json-modules"};
    RunOutput timed_out;
    timed_out.timed_out = true;
    RunOutput crashed;
    crashed.signal = 11;
    // A signal alone gives the crash reason with its number. With this message in err the reason
    // is the missing operation instead, cut free of the program name in front and the source
    // position behind, so that stops at different places share one heading.
    RunOutput stopped;
    stopped.signal = 6;
    stopped.err =
        "korva_vm: object model operation missing: make_constructor (at a.cpp:1 in f())\n";
    struct Case {
        TestMetadata metadata;
        RunOutput run;
        const char* reason;
    } cases[] = {
        {temporal, exited(1, "ReferenceError: Temporal is not defined"),
         "refused: the engine has no Temporal"},
        {resources, exited(1, "SyntaxError: using declarations are not supported"),
         "refused: the engine has no explicit-resource-management"},
        {json, exited(1, "SyntaxError: x"), "refused: the engine has no json-modules"},
        {{}, timed_out, "fault: times out"},
        {{}, exited(1, "Error: the engine panicked: Invalid handle"), "fault: the engine panicked"},
        {{}, crashed, "fault: the shell crashed with signal 11"},
        {{}, stopped, "fault: the engine stops: object model operation missing: make_constructor"},
        {{},
         exited(1, "line\nSyntaxError: ForInEnumerate is not supported by the interpreter yet\n"),
         "needs the instruction ForInEnumerate"},
        {{},
         exited(4, "TypeError: hasOwnProperty is not supported"),
         "needs the builtin hasOwnProperty"},
        {{}, exited(1, "ReferenceError: Temporal is not defined"), "needs the global Temporal"},
        {{}, exited(1, "ReferenceError: f is not defined"), "fault: ReferenceError"},
        {{}, exited(1, "Test262Error: Expected SameValue(1, 2)"), "fault: Test262Error"},
        {{},
         exited(2, "SyntaxError: Unexpected token"),
         "fault: the source is refused (SyntaxError)"},
        {negative(Phase::Parse, "SyntaxError"), exited(0),
         "fault: an expected error is not raised"},
        {with_flag("async"), exited(0), "fault: an async test does not complete"},
    };
    // One path serves all cases, so the reasons differ only through the metadata, the run and the
    // verdict that judge gives on the two.
    for (const Case& c : cases)
        EXPECT_EQ(failure_reason("built-ins/x/a.js", c.metadata, c.run, judge(c.metadata, c.run)),
                  c.reason);
}

// Refusals by behaviour are narrow, so several cases come with a near miss that must remain a
// fault: map against every in the iterator folder, a callable error with and without the Proxy
// feature, code unit 9 against 8 for the same regexp test. A rule widened by mistake would hide
// real faults under a refusal, and these near misses are what shows it.
TEST(FailureReason, BehavioursLeftOutByDesignByFolderMessageAndFeature) {
    TestMetadata plain;
    TestMetadata proxy;
    proxy.features = {"Proxy"};
    TestMetadata indices;
    indices.features = {"regexp-match-indices"};
    // An async failure is reported on the output stream with exit code 0, so the subclassing case
    // can only be recognised from out; err is empty there.
    TestMetadata async = with_flag("async");
    // For the Promise combinator path the refusal must win over the time-out, which would
    // otherwise be listed as "fault: times out".
    RunOutput timed_out;
    timed_out.timed_out = true;
    struct Case {
        const char* path;
        TestMetadata metadata;
        RunOutput run;
        const char* reason;
    } cases[] = {
        {"built-ins/Iterator/prototype/map/length.js", plain, exited(1, "TypeError: x"),
         "refused: the engine has no lazy iterator methods (map, filter, take, drop, flatMap)"},
        // The eager methods are offered: their faults stay faults.
        {"built-ins/Iterator/prototype/every/length.js", plain, exited(1, "TypeError: x"),
         "fault: TypeError"},
        {"built-ins/Iterator/from/proto.js", plain, exited(1, "TypeError: x"),
         "refused: the engine has no Iterator.from"},
        {"built-ins/Array/isArray/proxy-revoked.js", proxy,
         exited(1, "Error: Proxy.revocable not implemented"),
         "refused: the engine has no revocable proxies"},
        {"built-ins/Promise/all/ctx-ctor.js", async,
         exited(0, {}, "Test262:AsyncTestFailure:Error: Promise subclassing is not supported\n"),
         "refused: the engine's Promise statics take no subclass"},
        // A call of a Proxy through Function.prototype.call is refused only
        // in a test that uses proxies.
        {"built-ins/Proxy/apply/call-result.js", proxy,
         exited(1, "TypeError: Not a callable value"),
         "refused: the engine calls no Proxy through Function.prototype or Reflect and constructs "
         "none"},
        {"built-ins/Function/prototype/call/a.js", plain,
         exited(1, "TypeError: Not a callable value"), "fault: TypeError"},
        {"built-ins/RegExp/prototype/exec/d.js", indices, exited(1, "TypeError: x"),
         "refused: the engine's RegExp matches carry no indices"},
        {"built-ins/Promise/any/invoke-then-error-close.js", async, timed_out,
         "refused: the engine's Promise combinators call no then of their inputs"},
        // "*" stands for one folder, not for a part of a name.
        {"built-ins/Promise/invoke-then.js", plain, exited(1, "Test262Error: x"),
         "fault: Test262Error"},
        {"built-ins/Proxy/get/a.js", proxy, exited(1, "Test262Error: Expected SameValue(1, 2)"),
         "fault: Test262Error"},
        // The Error a proxy's private element gives is refused in class
        // element tests only.
        {"language/statements/class/elements/private-fields-proxy-default-handler-throws.js", plain,
         exited(1, "Test262Error: Expected a TypeError but got a Error"),
         "refused: the engine keeps no private elements on a proxy"},
        {"language/expressions/object/method.js", plain,
         exited(1, "Test262Error: Expected a TypeError but got a Error"), "fault: Test262Error"},
        {"language/literals/regexp/S7.8.5_A1.1_T2.js", plain,
         exited(1, "Test262Error: Code unit: 9 Expected x"),
         "refused: the engine's RegExp source writes a tab as \\t"},
        {"language/literals/regexp/S7.8.5_A1.1_T2.js", plain,
         exited(1, "Test262Error: Code unit: 8 Expected x"), "fault: Test262Error"},
    };
    // The path is printed on a mismatch because it is part of what selects the reason. Two cases
    // share the S7.8.5 path, and only the reported code unit tells them apart.
    for (const Case& c : cases)
        EXPECT_EQ(failure_reason(c.path, c.metadata, c.run, judge(c.metadata, c.run)), c.reason)
            << c.path;
}

// Formatting and then parsing must give back the same map, so a list that is rewritten by the tool
// loses no path and changes no reason.
TEST(FailureList, ReadWriteAndCompare) {
    FailureList list;
    list.reasons = {{"built-ins/Array/a.js", "needs the builtin push"},
                    {"built-ins/Array/b.js", "needs the builtin push"},
                    {"language/x.js", "fault: Test262Error"}};
    const std::string text = format_failure_list(list);
    const FailureListResult again = parse_failure_list(text);
    ASSERT_EQ(again.error, "");
    EXPECT_EQ(again.list.reasons, list.reasons);
    // One heading per reason, in order.
    EXPECT_NE(text.find("[fault: Test262Error]\nlanguage/x.js\n"), std::string::npos);
    // Both paths must follow a single heading directly; a heading repeated for b.js would break
    // this match.
    EXPECT_NE(text.find("[needs the builtin push]\nbuilt-ins/Array/a.js\nbuilt-ins/Array/b.js\n"),
              std::string::npos);

    // Four outcomes meet the list. a.js is listed and failed, and z.js is unlisted and passed, so
    // both agree with it. b.js is listed but passed, and y.js failed unlisted, so each is
    // reported. language/x.js is listed but has no result, and must not show up as a new pass.
    const ListComparison c = compare_with_list(list, {{"built-ins/Array/a.js", false},
                                                      {"built-ins/Array/b.js", true},
                                                      {"language/y.js", false},
                                                      {"language/z.js", true}});
    EXPECT_EQ(c.new_failures, std::vector<std::string>{"language/y.js"});
    EXPECT_EQ(c.new_passes, std::vector<std::string>{"built-ins/Array/b.js"});
}

TEST(FailureList, MalformedListsAreRefused) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"# comment\na.js\n", "line 2: a test before the first reason"},
        {"[r]\na.js\n[s]\na.js\n", "line 4: a.js is listed twice"},
        {"[r\na.js\n", "line 1: a reason heading must be \"[reason]\""},
        {"[]\n", "line 1: a reason heading must be \"[reason]\""},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_failure_list(c.text).error, c.error) << c.text;
}

// With depth 2 the file in built-ins/Array/from counts for built-ins/Array, which makes 1 of 2 or
// 50.0%. top.js lies in no folder and goes under ".". The last row counts tests over all folders,
// here 2 of 4.
TEST(PassFigures, ByFolderWithATotal) {
    const std::string table = pass_figures({{"built-ins/Array/from/a.js", true},
                                            {"built-ins/Array/b.js", false},
                                            {"built-ins/Map/c.js", true},
                                            {"top.js", false}},
                                           2);
    EXPECT_EQ(table,
              "| folder | passed | tests | share |\n|---|---:|---:|---:|\n"
              "| . | 0 | 1 | 0.0% |\n"
              "| built-ins/Array | 1 | 2 | 50.0% |\n"
              "| built-ins/Map | 1 | 1 | 100.0% |\n"
              "| all | 2 | 4 | 50.0% |\n");
}

TEST(RunProcess, ExitCodesSignalsOutputAndTheTimeLimit) {
    ProcessLimits limits;
    // Twenty seconds keeps the short commands below well away from the limit, so a slow machine
    // does not turn them into time-outs.
    limits.timeout_ms = 20000;
    RunOutput r = run_process({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, limits);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");

    // The shell kills itself, so the result carries the signal number and exit_code keeps its
    // default of 0.
    r = run_process({"/bin/sh", "-c", "kill -9 $$"}, limits);
    EXPECT_EQ(r.signal, 9);

    // The fork succeeds here and only execv fails; the 127 is the child's own exit status and
    // arrives through the ordinary wait.
    r = run_process({"/no/such/program"}, limits);
    EXPECT_EQ(r.exit_code, 127);

    // The loop writes 100 lines of 11 bytes, 1100 in all, of which the first 10 are kept. The
    // newline is the eleventh byte and is already cut.
    limits.output_bytes = 10;
    r = run_process(
        {"/bin/sh", "-c", "i=0; while [ $i -lt 100 ]; do echo 0123456789; i=$((i+1)); done"},
        limits);
    EXPECT_EQ(r.out, "0123456789");

    // A program that outlives its limit is killed with what it started,
    // also when it closed its output first.
    limits.timeout_ms = 300;
    // The background sleep inherits the pipes, so they would stay open even if the shell alone
    // were killed. The read loop is what runs into the limit here.
    r = run_process({"/bin/sh", "-c", "sleep 30 & wait"}, limits);
    EXPECT_TRUE(r.timed_out);
    // Redirecting both streams closes the pipes at once, so the read loop ends early and the
    // time-out has to come from the waitpid loop after it.
    r = run_process({"/bin/sh", "-c", "exec >/dev/null 2>&1; sleep 30"}, limits);
    EXPECT_TRUE(r.timed_out);
}

}  // namespace
}  // namespace korva::test262
