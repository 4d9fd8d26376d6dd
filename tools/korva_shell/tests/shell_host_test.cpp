// The shell's host: its globals on every realm, $262's functions, the job
// queue and the text of uncaught errors.
#include "tools/korva_shell/shell_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/script/script.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"

namespace korva::shell {
namespace {

// A builtin's parameters give no way to reach the fixture, so the handler records into a global,
// which the fixture's constructor clears for each test.
std::vector<std::string> g_handled;

// Records its first argument, which the tests pass as a string. A "?" in the list would show that
// a job called the handler without a value.
JsResult<Value> record_handled(Agent& agent, Value, std::span<Value> arguments, Value) {
    g_handled.push_back(arguments.empty() ? "?" : text_for_message(agent, arguments[0]));
    return Value::undefined();
}

// The order of the members matters, as each is initialised from those above it: the host's
// callback writes to `printed`, the agent belongs to the host, and the realm is made by the host.
// This realm is therefore the host's first one, which the job test below depends on.
struct ShellHostTest : ::testing::Test {
    std::vector<std::string> printed;
    ShellHost host{[this](std::string_view line) { printed.emplace_back(line); }};
    Agent& agent = host.agent();
    uint32_t realm = host.create_shell_realm();

    ShellHostTest() {
        g_handled.clear();
        // Stays on the stack for the body of the test, so that tests can call builtins and create
        // errors directly, as if code of the realm were running. A test of the host outside a run
        // has to pop it.
        ExecutionContext context;
        context.realm = realm;
        agent.execution_context_stack.push_back(context);
    }
    PropertyKey key(std::string_view t) { return intrinsic_key(agent, t); }
    Value global_of(uint32_t r) { return realm_record(agent, r).global_object; }
    // Looks at the object's own properties only and runs no getter. A failed read or a missing
    // property gives a default descriptor, whose empty value the tests use as the sign of absence.
    PropertyDescriptor own(Value object, std::string_view k) {
        auto d = Object::try_get_own_property(agent, object, key(k));
        return d && *d && **d ? ***d : PropertyDescriptor{};
    }
    // The object is also the receiver, as in object.name(...). A missing method is not checked for
    // here, so the tests name only methods they expect to exist.
    JsResult<Value> call_method(Value object, std::string_view name, std::vector<Value> args) {
        return call(agent, own(object, name).value, object, args);
    }
    Value str(std::string_view t) { return String::from_str(agent, t); }
    // A handler of `behaviour` on a new pending promise, fulfilled with
    // `value`: one job for the host.
    void queue_reaction(BuiltinBehaviour behaviour, std::string_view value) {
        // The promise is still pending when the handler is attached, so the job is queued by the
        // fulfilment at the end and not by attaching. The same function is given for fulfilment
        // and rejection, and no promise is derived from the reaction.
        const uint32_t p = Promise::create(agent);
        const Value f = create_builtin_function(
            agent, behaviour, {.name = "h", .length = 1, .realm = realm, .prefix = {}});
        perform_promise_then(agent, p, PromiseReactionHandler::of_function(f),
                             PromiseReactionHandler::of_function(f), std::nullopt);
        promise_fulfill(agent, p, str(value));
    }
};

TEST_F(ShellHostTest, EveryRealmHasPrintAndTheHostObject) {
    for (std::string_view name : {"print", "$262"}) {
        const PropertyDescriptor d = own(global_of(realm), name);
        ASSERT_FALSE(d.value.is_empty()) << name;
        EXPECT_EQ(d.writable, 1) << name;
        EXPECT_FALSE(d.enumerable) << name;
        EXPECT_TRUE(d.configurable) << name;
    }
    const Value host_object = host.host_object(realm);
    // Identity is compared, not content: "global" has to be the realm's own global object.
    EXPECT_TRUE(own(host_object, "global").value.same_handle(global_of(realm)));
    for (std::string_view name : {"createRealm", "detachArrayBuffer", "evalScript", "gc"})
        EXPECT_TRUE(own(host_object, name).value.is_object()) << name;

    // Lists with names are needed because a call takes its arguments as a span over storage that
    // has to exist outside the call.
    std::vector<Value> first = {str("first line")}, second = {Value::integer(42)};
    ASSERT_TRUE(call(agent, own(global_of(realm), "print").value, Value::undefined(), first));
    // An integer is passed as it is, which shows that print does the string conversion itself.
    ASSERT_TRUE(call(agent, own(global_of(realm), "print").value, Value::undefined(), second));
    EXPECT_EQ(printed, (std::vector<std::string>{"first line", "42"}));
}

TEST_F(ShellHostTest, PrintJoinsItsArgumentsWithOneSpace) {
    // The cases cover the edges of joining: no argument counts as one undefined, an array brings
    // its own commas, and two empty strings still have the one space between them.
    const struct {
        const char* source;
        const char* line;
    } cases[] = {
        {"print('cost', 21)", "cost 21"},
        {"print()", "undefined"},
        {"print(1, undefined, null, [2, 3])", "1 undefined null 2,3"},
        {"print('', '')", " "},
    };
    for (const auto& c : cases) {
        // Lines gather over the whole test, so each case starts from an empty list.
        printed.clear();
        ASSERT_TRUE(script::run_script(agent, realm, c.source)) << c.source;
        EXPECT_EQ(printed, (std::vector<std::string>{c.line})) << c.source;
    }
    printed.clear();
    auto r = script::run_script(agent, realm, "print('a', Symbol())");
    ASSERT_FALSE(r);
    // The 'a' was converted before the symbol failed, yet no part of the line may come out.
    EXPECT_TRUE(printed.empty());
}

TEST_F(ShellHostTest, CreateRealmAnswersTheNewRealmsHostObject) {
    auto other = call_method(host.host_object(realm), "createRealm", {});
    ASSERT_TRUE(other);
    const Value other_global = own(*other, "global").value;
    ASSERT_TRUE(other_global.is_object());
    // Three things tell the realms apart: another global object, a "$262" that is the very object
    // createRealm answered, and a print function of its own.
    EXPECT_FALSE(other_global.same_handle(global_of(realm)));
    EXPECT_TRUE(own(other_global, "$262").value.same_handle(*other));
    EXPECT_FALSE(
        own(other_global, "print").value.same_handle(own(global_of(realm), "print").value));
}

TEST_F(ShellHostTest, EvalScriptRunsInTheRealmOfItsHostObject) {
    auto other = call_method(host.host_object(realm), "createRealm", {});
    ASSERT_TRUE(other);
    // The call is made from the fixture's realm on the other realm's object, so a variable that
    // lands in the other global shows that the function's realm counts and not the caller's.
    ASSERT_TRUE(call_method(*other, "evalScript", {str("var fromEval = 6 * 7;")}));
    const Value other_global = own(*other, "global").value;
    EXPECT_EQ(Number::to_f64(agent, own(other_global, "fromEval").value), 42);
    // The empty value means that the property is absent: the script's var did not leak into the
    // calling realm.
    EXPECT_TRUE(own(global_of(realm), "fromEval").value.is_empty());

    // Source that does not parse must come back as a thrown SyntaxError the caller can handle.
    auto refused = call_method(*other, "evalScript", {str("var = ;")});
    ASSERT_FALSE(refused);
    EXPECT_EQ(error_kind(agent, refused.error().value), ExceptionType::SyntaxError);
}

// The buffer is built straight from a record of 16 bytes, without running script, so that its data
// can be looked up by index afterwards: a detached buffer is one whose record holds no data.
TEST_F(ShellHostTest, DetachArrayBufferDetachesOnlyBuffers) {
    ArrayBufferRecord record;
    record.data.emplace(16);
    record.byte_length = 16;
    const uint32_t buffer = create_array_buffer(agent, std::move(record));
    auto r = call_method(host.host_object(realm), "detachArrayBuffer",
                         {Value::heap(Tag::ArrayBuffer, buffer)});
    ASSERT_TRUE(r);
    EXPECT_FALSE(
        agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{buffer}].data.has_value());
    // A number has no buffer record behind it, so the call has to refuse it with a TypeError
    // before touching the heap.
    auto refused = call_method(host.host_object(realm), "detachArrayBuffer", {Value::integer(1)});
    ASSERT_FALSE(refused);
    EXPECT_EQ(error_kind(agent, refused.error().value), ExceptionType::TypeError);
}

TEST_F(ShellHostTest, GcAsksForACollectionAtTheNextSafePoint) {
    // The threshold is first set far from zero, so the zero found afterwards can only come from
    // the call. The test checks the request and not a collection.
    agent.collection_threshold = 1u << 30;
    ASSERT_TRUE(call_method(host.host_object(realm), "gc", {}));
    EXPECT_EQ(agent.collection_threshold, 0u);
}

// The stress mode collects at every safepoint of a loop, and what the loop
// built survives every one of those collections.
TEST_F(ShellHostTest, StressModeCollectsAtEverySafepoint) {
    host.collect_at_every_safepoint();
    // Only the difference is checked at the end, since collections may have been counted before
    // the script starts.
    const uint64_t before = agent.collection_counter;
    auto r = script::run_script(
        agent, realm,
        "var a = []; for (var i = 0; i < 40; i++) a[i] = {v: 'k' + i, n: i * 0.5};"
        "var s = ''; for (var j = 0; j < 40; j += 13) s += a[j].v + ':' + a[j].n + ';'; s");
    ASSERT_TRUE(r);
    // The second loop visits 0, 13, 26 and 39, and n is half the index, which gives 6.5 for 13 and
    // 19.5 for 39. An object lost or damaged by a collection would change this text.
    EXPECT_EQ(text_for_message(agent, *r), "k0:0;k13:6.5;k26:13;k39:19.5;");
    // The two loops make 40 and 4 rounds, so 80 collections are more than one for each round on
    // average.
    EXPECT_GE(agent.collection_counter - before, 80u);
    EXPECT_EQ(agent.collection_threshold, 0u);
}

TEST_F(ShellHostTest, JobsRunInOrderUntilNoneIsLeft) {
    // Each call leaves exactly one job, and nothing runs until run_jobs is called, so the count of
    // two shows that attaching and fulfilling only queue.
    queue_reaction(record_handled, "a");
    queue_reaction(record_handled, "b");
    EXPECT_EQ(host.queued_jobs(), 2u);
    ASSERT_TRUE(host.run_jobs());
    EXPECT_EQ(g_handled, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(host.queued_jobs(), 0u);
}

TEST_F(ShellHostTest, AJobWithoutARealmOfItsOwnRunsInTheFirstRealm) {
    // As the shell runs a script file: no context outside the run. An async
    // generator's step result whose "then" is a getter is read in a job of
    // no realm; the class it answers is queued in the running realm.
    agent.execution_context_stack.pop_back();
    // The getter removes itself on its first read, so later promise steps do not meet it again. It
    // answers a class as the "then" function, and calling a class without new throws a TypeError;
    // the script prints the name of that error's constructor.
    auto compiled = script::compile_script(
        agent,
        "async function* g() { yield 1; }"
        "Object.defineProperty(Object.prototype, 'then', {configurable: true,"
        " get() { delete Object.prototype.then; return class {}; }});"
        "g().next().then(() => print('no error'), (e) => print(e.constructor.name));",
        realm);
    ASSERT_TRUE(compiled);
    ASSERT_TRUE(script::script_evaluation(agent, *compiled));
    ASSERT_TRUE(host.run_jobs());
    // The host borrowed its first realm for the jobs and has to have taken the context off again
    // after the last one.
    EXPECT_TRUE(agent.execution_context_stack.empty());
    EXPECT_EQ(printed, (std::vector<std::string>{"TypeError"}));
}

TEST_F(ShellHostTest, UncaughtErrorTexts) {
    EXPECT_EQ(host.uncaught_error_text(
                  create_exception_with_static_message(agent, ExceptionType::TypeError, "bad")),
              "TypeError: bad");
    // With an empty message the name stands alone, without a colon or space after it.
    EXPECT_EQ(host.uncaught_error_text(
                  create_exception_with_static_message(agent, ExceptionType::SyntaxError, "")),
              "SyntaxError");
    EXPECT_EQ(host.uncaught_error_text(str("a thrown string")), "a thrown string");
    // Primitive values are converted to strings and get no "Error" in front.
    EXPECT_EQ(host.uncaught_error_text(Value::integer(7)), "7");
    // An object with its own name and message, like the harness's error.
    const Value object = OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
    ASSERT_TRUE(Object::internal_define_own_property(
        agent, object, key("name"),
        PropertyDescriptor::data(str("Test262Error"), true, false, true)));
    ASSERT_TRUE(Object::internal_define_own_property(
        agent, object, key("message"),
        PropertyDescriptor::data(str("Expected true"), true, false, true)));
    EXPECT_EQ(host.uncaught_error_text(object), "Test262Error: Expected true");
    // Nothing to read at all: no name, no message and no constructor, which leaves the fallback
    // name.
    const Value bare = OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
    EXPECT_EQ(host.uncaught_error_text(bare), "Error");
    // Without a name of its own: the constructor's name, as the harness's
    // error class has no "name".
    const auto thrown = [&](std::string_view source) {
        auto r = script::run_script(agent, realm, source);
        EXPECT_FALSE(r) << source;
        return r ? Value::undefined() : r.error().value;
    };
    // Here the message is an own but empty string, so the constructor's name appears alone; the
    // next case has a message and gets both parts.
    EXPECT_EQ(host.uncaught_error_text(
                  thrown("function Own(m) { this.message = m || ''; } throw new Own();")),
              "Own");
    EXPECT_EQ(host.uncaught_error_text(
                  thrown("function Own2(m) { this.message = m; } throw new Own2('m');")),
              "Own2: m");
    // Without a prototype there is no constructor to ask, but the message is still shown after the
    // fallback name.
    EXPECT_EQ(
        host.uncaught_error_text(thrown("var o = Object.create(null); o.message = 'x'; throw o;")),
        "Error: x");
    // A constructor that is not an object is not asked for a name.
    EXPECT_EQ(host.uncaught_error_text(thrown("throw {constructor: 5};")), "Error");
}

// Error texts are written on one line, so the line a reader takes last is
// the whole text.
TEST(ShellErrorLines, LineTerminatorsAreEscaped) {
    // The fourth case holds the near misses: E2 80 A7 differs from the separators only in its last
    // byte, and the text ends after E2 80, where a third byte must not be read.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"SyntaxError: Invalid Character `\n`", "SyntaxError: Invalid Character `\\n`"},
        {"a\r\nb", "a\\r\\nb"},
        {"x\xE2\x80\xA8y\xE2\x80\xA9z", "x\\u2028y\\u2029z"},
        {"\xE2\x80\xA7 stays, and so does \xE2\x80", "\xE2\x80\xA7 stays, and so does \xE2\x80"},
        {"", ""},
    };
    for (const auto& [text, written] : cases) EXPECT_EQ(one_line(text), written) << text;
}

// A folder of module files, removed at the end.
struct ModuleFiles {
    // Made on the stack of a test, so the destructor removes the files even when an ASSERT leaves
    // the test early. The test's name is part of the folder's name, which keeps the folders of
    // different tests apart.
    std::filesystem::path folder;
    ModuleFiles() {
        folder = std::filesystem::temp_directory_path() /
                 ("korva_shell_modules_" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The inner folder is made here because opening a file for writing does not create the
        // folders on its path.
        std::filesystem::create_directories(folder / "sub");
    }
    ~ModuleFiles() { std::filesystem::remove_all(folder); }
    std::string write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is answered.
        std::ofstream(folder / name) << text;
        return (folder / name).string();
    }
};

// The leaf is imported from two folders under two spellings, "./leaf.js" and "./sub/leaf.js", and
// each must be looked up beside the file that imports it, not beside main.js. Two printed lines
// show that both imports got their value.
TEST_F(ShellHostTest, ModulesLoadTheirImportsFromBesideTheirFile) {
    ModuleFiles files;
    files.write("sub/leaf.js", "export const leaf = 'leaf';\n");
    files.write("sub/middle.js",
                "import { leaf } from './leaf.js';\nexport const both = leaf + ' and middle';\n");
    const std::string main = files.write("main.js",
                                         "import { both } from './sub/middle.js';\n"
                                         "import { leaf } from './sub/leaf.js';\n"
                                         "print(both); print(leaf);\n");
    const ShellHost::ModuleRun run = host.run_module_file(main, realm);
    EXPECT_EQ(run.outcome, ShellHost::ModuleOutcome::Completed) << run.text;
    EXPECT_EQ(printed, (std::vector<std::string>{"leaf and middle", "leaf"}));
}

TEST_F(ShellHostTest, ModuleFailuresByPhase) {
    ModuleFiles files;
    // These three are only imported by the cases and never run as the main file. Each one fails,
    // or makes its importer fail, in another phase: compiling, evaluating, linking.
    files.write("bad_syntax.js", "export let = ;\n");
    files.write("throws.js", "throw 'thrown at evaluation';\n");
    files.write("exports_nothing.js", "export const other = 1;\n");
    // The phase decides the outcome, not the type of the error: the same bad syntax is Parse in
    // the file being run and Resolution in a file it imports. A throw counts as Uncaught both
    // directly and after an await, when it happens in a job.
    struct Case {
        const char* text;
        ShellHost::ModuleOutcome outcome;
        const char* error;  // the start of the error's text
    } cases[] = {
        {"export let = ;", ShellHost::ModuleOutcome::Parse, "SyntaxError"},
        {"import './bad_syntax.js';", ShellHost::ModuleOutcome::Resolution, "SyntaxError"},
        {"import './missing.js';", ShellHost::ModuleOutcome::Resolution,
         "TypeError: Cannot find module"},
        {"import 'bare-name';", ShellHost::ModuleOutcome::Resolution,
         "TypeError: Cannot find module 'bare-name'"},
        {"import { absent } from './exports_nothing.js';", ShellHost::ModuleOutcome::Resolution,
         "SyntaxError"},
        {"import './throws.js';", ShellHost::ModuleOutcome::Uncaught, "thrown at evaluation"},
        {"await 1; throw 'thrown after await';", ShellHost::ModuleOutcome::Uncaught,
         "thrown after await"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a file name of its own, because the host is shared by the cases and
        // remembers compiled modules by path; a reused name would answer an earlier case's module.
        const std::string path = files.write("case" + std::to_string(n++) + ".js", c.text);
        const ShellHost::ModuleRun run = host.run_module_file(path, realm);
        EXPECT_EQ(run.outcome, c.outcome) << c.text;
        // A run reports its failure in one of two ways: the Parse case leaves the error empty and
        // fills in the text, while the other cases here carry a thrown value.
        const std::string text =
            run.error.is_empty() ? run.text : host.uncaught_error_text(run.error);
        EXPECT_TRUE(text.starts_with(c.error)) << c.text << " gave " << text;
    }
}

}  // namespace
}  // namespace korva::shell
