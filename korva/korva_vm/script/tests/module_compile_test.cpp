// Module texts compiled into records: the requests in their order, import
// and export entries, declarations, top-level await, and failures; and
// module texts run end to end through loading, linking and evaluation.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/compiler/tests/bytecode_tools.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/module_namespace.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/script/module.h"
#include "korva/korva_vm/script/module_compile.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {
namespace {

using Status = CyclicModuleRecordStatus;

// Returns a copy of an engine string's text, so the result outlives the NoGc scope that the view
// is read under. An empty value gives "<empty>", which keeps it apart from a string of length
// zero. The export tests rely on this for `export * as all`, whose import name is empty.
std::string text(Agent& agent, Value s) {
    if (s.is_empty()) return "<empty>";
    NoGc scope(agent);
    StringText t(scope, s);
    return std::string(t.view());
}

// Compiles module texts and inspects the records; nothing is loaded, linked or evaluated here. The
// fixture creates no realm itself, so the options carry the plain number 1, and the code generator
// gets its callbacks from TestServices.
struct ModuleCompileTest : ::testing::Test {
    Agent agent;
    bytecode::testing::TestServices services;
    bytecode::CompileServices table = services.table();

    // Returns the handle of the new module record, or the diagnostics. Tests of bad texts call
    // this directly; tests of good texts go through compiled(), which turns a diagnostic into a
    // test failure.
    std::expected<uint32_t, std::vector<JsDiagnostic>> compile(std::string_view source) {
        ModuleOptions options;
        options.realm = 1;
        options.services = &table;
        return compile_module(agent, String::from_str(agent, source), options);
    }
    // Compiles a text that is expected to be good and also checks the executable it produced, so
    // each table of sources below tests the bytecode as well as the record. The result is a
    // reference to the agent's record, and the tests finish with one record before they compile
    // the next.
    const SourceTextModuleRecord& compiled(std::string_view source) {
        auto m = compile(source);
        if (!m) {
            ADD_FAILURE() << source << ": " << m.error().front().message();
            // The function must return a reference even after a failure. A static blank record
            // lets the test go on and report its other mismatches, with the failure already
            // recorded.
            static SourceTextModuleRecord empty;
            return empty;
        }
        const uint32_t executable = source_text_module(agent, *m).executable;
        // Executable handles count from 1: the checker takes the handle itself, while the
        // disassembler is given the element at handle - 1. Handle 1 is therefore element 0 of
        // agent.executables.
        if (auto err = bytecode::testing::check_executable_tree(agent, executable))
            ADD_FAILURE() << source << ": " << *err << "\n"
                          << bytecode::testing::disassemble(agent,
                                                            agent.executables[executable - 1]);
        return source_text_module(agent, *m);
    }
    // A request is named by its index in the agent's module heap, the same number that
    // requested_modules, star_exports and the entries' request fields hold.
    const ModuleRequestRecord& request(uint32_t r) {
        return agent.heap.modules.requests[HeapIndex<ModuleRequestKind>{r}];
    }
    std::string specifier(uint32_t r) { return text(agent, request(r).specifier); }
    std::vector<std::string> specifiers(const std::vector<uint32_t>& requests) {
        std::vector<std::string> out;
        for (uint32_t r : requests) out.push_back(specifier(r));
        return out;
    }
    // Writes each entry as "exported=local", so `export { x as y }` reads "y=x". Plain strings let
    // a whole list be compared at once, order included.
    std::vector<std::string> local_exports(const SourceTextModuleRecord& m) {
        std::vector<std::string> out;
        for (const LocalExportEntry& e : m.local_exports)
            out.push_back(text(agent, e.export_name) + "=" + text(agent, e.local_name));
        return out;
    }
    // Writes each entry as "exported=imported@specifier": `export { a as b } from 'm'` reads
    // "b=a@m".
    std::vector<std::string> indirect_exports(const SourceTextModuleRecord& m) {
        std::vector<std::string> out;
        for (const IndirectExportEntry& e : m.indirect_exports)
            out.push_back(text(agent, e.export_name) + "=" + text(agent, e.import_name) + "@" +
                          specifier(e.request));
        return out;
    }
    // Writes each entry as "local=imported@specifier": `import x from 'b'` reads "x=default@b",
    // since a default import asks for the name "default".
    std::vector<std::string> imports(const SourceTextModuleRecord& m) {
        std::vector<std::string> out;
        for (const ModuleImportEntry& e : m.import_entries)
            out.push_back(text(agent, e.local_name) + "=" + text(agent, e.import_name) + "@" +
                          specifier(e.request));
        return out;
    }
    // Writes the bound name followed by its flags, such as "c const" or "f function". The name is
    // appended as it is, without text(), because this entry does not hold an engine string.
    std::vector<std::string> lexical(const SourceTextModuleRecord& m) {
        std::vector<std::string> out;
        for (const ModuleLexicalDeclaration& d : m.lexical_declarations)
            out.push_back(d.bound_name + (d.is_constant ? " const" : "") +
                          (d.has_function ? " function" : ""));
        return out;
    }
};

using Texts = std::vector<std::string>;

TEST_F(ModuleCompileTest, RequestsListImportsBeforeReExportsAndAreNeverMerged) {
    // The re-export from 'a' stands first in the text but fourth in the list: the three imports b,
    // b and d come before it, each group in source order.
    const SourceTextModuleRecord& m = compiled(
        "export { a } from 'a'; import x from 'b'; import { y } from 'b'; export * from 'c'; "
        "import 'd';");
    EXPECT_EQ(specifiers(m.requested_modules), (Texts{"b", "b", "d", "a", "c"}));
    const ModuleRequestRecord& first = request(m.requested_modules[0]);
    const ModuleRequestRecord& second = request(m.requested_modules[1]);
    // Both imports name 'b', yet each has a request of its own. Their hashes are equal, so the two
    // can still be recognised as the same request.
    EXPECT_NE(m.requested_modules[0], m.requested_modules[1]);
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(specifiers(m.star_exports), (Texts{"c"}));
    EXPECT_EQ(imports(m), (Texts{"x=default@b", "y=y@b"}));
}

TEST_F(ModuleCompileTest, AttributesAreSortedByKey) {
    // The two imports give the same attributes in opposite orders, and one writes its key as a
    // string literal. Neither difference may show in the records.
    const SourceTextModuleRecord& m = compiled(
        "import a from 'm' with { type: 'json', mode: 'x' }; import b from 'm' with { 'mode': 'x', "
        "type: 'json' };");
    ASSERT_EQ(m.requested_modules.size(), 2u);
    const ModuleRequestRecord& r = request(m.requested_modules[0]);
    ASSERT_EQ(r.attributes.size(), 2u);
    // The first import wrote `type` before `mode`, so finding "mode" at index 0 shows that the
    // list was sorted and not kept in source order.
    EXPECT_EQ(text(agent, r.attributes[0].first), "mode");
    EXPECT_EQ(text(agent, r.attributes[1].second), "json");
    EXPECT_EQ(r.hash, request(m.requested_modules[1]).hash);
    // The handles differ, so equality here must come from comparing the specifier and the
    // attributes, not from the handles being the same.
    EXPECT_TRUE(module_requests_equal(agent, m.requested_modules[0], m.requested_modules[1]));
}

TEST_F(ModuleCompileTest, ExportEntriesFollowTheImportsTheyName) {
    struct Case {
        const char* source;
        Texts local;
        Texts indirect;
    };
    // Exporting an imported name gives an indirect entry that points past the local alias: with `a
    // as b` imported and `b as c` exported, the entry is "c=a@m" and b does not appear. A
    // namespace import is the exception and stays a local export. Default exports without a name
    // of their own use the binding "*default*", while `class C` keeps C.
    const Case cases[] = {
        {"import { a as b } from 'm'; export { b as c };", {}, {"c=a@m"}},
        {"import * as ns from 'm'; export { ns };", {"ns=ns"}, {}},
        {"let x; export { x as y, x };", {"y=x", "x=x"}, {}},
        {"export { a as b, c } from 'm'; export * as all from 'n';",
         {},
         {"b=a@m", "c=c@m", "all=<empty>@n"}},
        {"export var v = 1, w; export function f() {} export class K {}",
         {"v=v", "w=w", "f=f", "K=K"},
         {}},
        {"export default class C {}", {"default=C"}, {}},
        {"export default class {}", {"default=*default*"}, {}},
        {"export default function () {}", {"default=*default*"}, {}},
        {"export default 1 + 1;", {"default=*default*"}, {}},
        {"export { 'a b' as 'c d' } from 'm';", {}, {"c d=a b@m"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const SourceTextModuleRecord& m = compiled(c.source);
        EXPECT_EQ(local_exports(m), c.local);
        EXPECT_EQ(indirect_exports(m), c.indirect);
    }
}

// Var names are gathered from nested blocks, loop heads and patterns but not from inner functions,
// and a repeated `var a` is listed twice. Code that creates bindings from this list has to cope
// with such duplicates.
TEST_F(ModuleCompileTest, DeclarationsAreSplitIntoVarNamesAndLexicalEntries) {
    struct Case {
        const char* source;
        Texts vars;
        Texts lexical;
        bool has_default;
    };
    // has_default is true for the two named default functions, whose lexical entry carries just
    // their own name. The anonymous default function has it false, because its lexical entry is
    // already "*default*".
    const Case cases[] = {
        {"var a; if (a) { var b; } else { for (var [c, d] of []) ; } export var e; try {} catch { "
         "var f; }",
         {"a", "b", "c", "d", "e", "f"},
         {},
         false},
        {"var a; var a;", {"a", "a"}, {}, false},
        {"let a, { b } = {}; const c = 1; export const d = 2; class K {} function f() {}",
         {},
         {"a", "b", "c const", "d const", "K", "f function"},
         false},
        // An anonymous default function is hoisted like a named one.
        {"export default function () {}", {}, {"*default* function"}, false},
        {"export default function named() {}", {}, {"named function"}, true},
        {"export default async function* gen() {}", {}, {"gen function"}, true},
        {"function outer() { var inner; }", {}, {"outer function"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const SourceTextModuleRecord& m = compiled(c.source);
        EXPECT_EQ(m.var_declared_names, c.vars);
        // The order matters as well: in the third case f is declared last in the text and is also
        // last in the list.
        EXPECT_EQ(lexical(m), c.lexical);
        EXPECT_EQ(m.has_default_binding, c.has_default);
    }
    // A function's lexical entry carries what is needed to create the function at hoisting time:
    // its executable, parameter count, kind and name.
    const SourceTextModuleRecord& m = compiled("function f(a, b) {} async function g() {}");
    ASSERT_EQ(m.lexical_declarations.size(), 2u);
    // Handle 0 stands for no executable, so a nonzero handle shows that the declaration was given
    // one.
    EXPECT_NE(m.lexical_declarations[0].function.executable, 0u);
    EXPECT_EQ(m.lexical_declarations[0].function.expected_argument_count, 2u);
    EXPECT_EQ(m.lexical_declarations[1].function.kind, bytecode::FunctionKind::AsyncFunction);
    EXPECT_EQ(text(agent, m.lexical_declarations[1].function.name), "g");
    const SourceTextModuleRecord& d = compiled("export default function* () {}");
    ASSERT_EQ(d.lexical_declarations.size(), 1u);
    // The binding is called "*default*", but the function object's own name must be "default",
    // which is what scripts see in its name property.
    EXPECT_EQ(text(agent, d.lexical_declarations[0].function.name), "default");
}

TEST_F(ModuleCompileTest, TopLevelAwaitIsFoundOnlyOutsideFunctions) {
    struct Case {
        const char* source;
        bool tla;
    };
    // `for await` counts even when its body has no await. An await inside an async function or
    // async arrow belongs to that function and leaves the module synchronous.
    const Case cases[] = {
        {"await 1;", true},
        {"export const x = await 1;", true},
        {"for await (const x of []) ;", true},
        {"for await (const x of []) { x; }", true},
        {"let s = 0; for await (s of [1]) s; export { s };", true},
        {"lbl: for await (var v of [1]) { if (v) continue lbl; else break; }", true},
        {"if (true) { await 0; }", true},
        {"async function f() { await 1; }", false},
        {"const f = async () => await 1;", false},
        {"let x = 1;", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(compiled(c.source).has_tla, c.tla);
    }
}

TEST_F(ModuleCompileTest, BadTextsGiveDiagnosticsAndNoRecord) {
    // The count is taken first, so the check at the end shows that neither the seven bad texts nor
    // the deep one left a record behind.
    const size_t before = agent.heap.modules.modules.size();
    // Several of these would be accepted in a sloppy script: `with` is refused because module code
    // is strict, and `await` cannot be a label because it is reserved in modules.
    for (const char* source :
         {"import", "export { x };", "let a; let a;", "export default 1; export default 2;",
          "with (x) {}", "return 1;", "await: 1;"}) {
        SCOPED_TRACE(source);
        auto m = compile(source);
        ASSERT_FALSE(m);
        EXPECT_FALSE(m.error().empty());
    }
    // The brackets are balanced, so the text is well formed and its nesting depth is the one
    // reason to refuse it. The message must be the parser's own, with no prefix.
    auto deep = compile("x = " + std::string(3000, '[') + std::string(3000, ']') + ";");
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().front().message(), "Source text nests too deeply to be parsed");
    EXPECT_EQ(agent.heap.modules.modules.size(), before);
}

TEST_F(ModuleCompileTest, AnInterruptedParseStopsTheAgent) {
    // The hook asks for a stop at every poll. The text has 20000 declarations so that the parse
    // lasts long enough to poll, and each name is different so that no redeclaration error can
    // come first.
    agent.host_hooks.interrupt_requested = [](void*) { return true; };
    std::string big;
    for (int i = 0; i < 20000; ++i)
        big += "let v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    auto m = compile(big);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().front().message(), "Script terminated: interrupted");
    // The stop is recorded on the agent as well as reported as a diagnostic, which tells it apart
    // from an ordinary syntax error.
    EXPECT_EQ(agent.termination_state, kTerminationInterrupted);
}

TEST_F(ModuleCompileTest, TheTraceOptionPrintsTheCompileBanner) {
    // The two halves differ in this flag: the banner, with its leading and trailing blank lines,
    // must match exactly when it is on, and stderr must stay empty when it is off.
    agent.trace = true;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(compile("let x = 1;"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\n=== Compiling Module ===\n\n");
    agent.trace = false;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(compile("let y = 1;"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// --- module texts run end to end ------------------------------------------------------------

struct ModuleRunTest : ::testing::Test {
    Agent agent;
    // Promise jobs wait here until a test calls run_jobs(), so a test can look at a promise both
    // before and after its reactions have run.
    std::vector<Job> jobs;
    uint32_t realm = 0;
    bytecode::CompileServices services;

    // Module texts by specifier, compiled when first asked for, as a host
    // that reads files would.
    std::map<std::string, std::string> sources;
    // Holds the handle of each module already compiled, by specifier. A second request for './dep'
    // gets the same record, so its body is not evaluated again as a separate module.
    std::map<std::string, uint32_t> loaded;
    ModuleLoaderHooks loader;

    // Sets up the hooks, the object model and the interpreter before the realm is created. The
    // loader and the job hook each get the fixture through a data pointer, since their lambdas
    // capture nothing.
    ModuleRunTest() {
        loader.data = this;
        loader.load_imported_module = [](void* data, Agent& a, ModuleReferrer referrer,
                                         uint32_t request, const ModuleHostDefined&,
                                         ModuleLoadPayload payload) {
            auto& t = *static_cast<ModuleRunTest*>(data);
            std::string specifier =
                text(a, a.heap.modules.requests[HeapIndex<ModuleRequestKind>{request}].specifier);
            // A known text is compiled on its first request. A specifier without a text stays out
            // of the map and falls through to the failure below.
            if (!t.loaded.contains(specifier) && t.sources.contains(specifier))
                t.loaded[specifier] = t.compile(t.sources[specifier]);
            // A missing module is still finished, with a TypeError as its result, so the load or
            // import that waits for it is rejected instead of staying pending.
            if (!t.loaded.contains(specifier)) {
                finish_loading_imported_module(a, referrer, request, payload,
                                               fail(throw_exception_with_static_message(
                                                   a, ExceptionType::TypeError, "no such module")));
                return;
            }
            // Loading finishes inside the hook, before it returns. That is why run() can expect
            // the promise of load_requested_modules to be fulfilled without running a job.
            finish_loading_imported_module(a, referrer, request, payload, t.loaded[specifier]);
        };
        agent.host_hooks.module_loader = &loader;
        install_object_model(agent);
        install_interpreter(agent);
        agent.host_hooks.data = this;
        agent.host_hooks.enqueue_promise_job = [](void* data, const Job& job) {
            static_cast<ModuleRunTest*>(data)->jobs.push_back(job);
        };
        services.lookup_cache_for_key = [](void*, Agent& a, PropertyKey key) {
            return a.heap.lookup_caches.cache_for_key(a, key);
        };
        // A context is on the stack while the realm is created. Its realm field can be filled in
        // only afterwards, once create_realm has returned the handle.
        push_execution_context(agent, ExecutionContext{});
        realm = create_realm(agent);
        agent.execution_context_stack.back().realm = realm;
    }

    // Unlike the compile-only fixture, this one uses the real realm and the interpreter's property
    // caches, because the code is going to run. A failure is recorded here, and the returned 0
    // merely lets the caller continue.
    uint32_t compile(std::string_view source) {
        ModuleOptions options;
        options.realm = realm;
        options.services = &services;
        auto m = compile_module(agent, String::from_str(agent, source), options);
        if (!m) {
            ADD_FAILURE() << source << ": " << m.error().front().message();
            return 0;
        }
        return *m;
    }
    PromiseStateView state(uint32_t p) { return promise_get_state(agent, p); }
    // Runs jobs first in, first out until none is left, including those that jobs add. Each job is
    // copied and erased before it runs: running it may push onto the vector, which would
    // invalidate a reference to its front element.
    void run_jobs() {
        while (!jobs.empty()) {
            Job job = jobs.front();
            jobs.erase(jobs.begin());
            (void)run_job(agent, job);
        }
    }
    // Compile, load, link and evaluate, as the embedding runs a module text.
    uint32_t run(std::string_view source) {
        // The order is fixed: linking needs the requested modules loaded, and evaluation needs the
        // module linked. The result is the handle of the evaluation's promise, which may still be
        // pending if the module awaits.
        uint32_t m = compile(source);
        EXPECT_EQ(state(load_requested_modules(agent, m)).kind, PromiseStateView::Kind::Fulfilled);
        EXPECT_TRUE(link_module(agent, m));
        return evaluate_module(agent, m);
    }
};

TEST_F(ModuleRunTest, AnAwaitAsTheWholeBodyLeavesThePromisePendingUntilJobsRun) {
    uint32_t p = run("await 1;");
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Pending);
    // The text imports nothing, so its record is the last one made. Tests whose module has
    // dependencies must take the index before the run instead.
    const uint32_t m = uint32_t(agent.heap.modules.modules.size() - 1);
    // The body is suspended at its await, so the module is neither finished nor failed. Resuming
    // it takes a job, and none has run yet.
    EXPECT_EQ(source_text_module(agent, m).status, Status::EvaluatingAsync);
    run_jobs();
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Fulfilled);
    EXPECT_EQ(source_text_module(agent, m).status, Status::Evaluated);
    EXPECT_EQ(source_text_module(agent, m).async_evaluation_order, kAsyncEvaluationDone);
}

// The body's loops collect at every safepoint, and dead promises below the
// evaluation's own move it down: the answer and the settled promise are the
// one the module record holds.
TEST_F(ModuleRunTest, AnEvaluationThatCollectsSettlesAndAnswersItsPromiseWhereItMoved) {
    heap_gc::install_collector_at_every_safepoint(agent);
    // These promises are unreachable from the start. They lie below the evaluation's promise, so
    // freeing them shifts its index during the run.
    for (int i = 0; i < 5; ++i) Promise::create(agent);
    // The loop adds 0 + 1 + 2 + 3 = 6, so the module throws if a collection damaged its locals.
    // The second run below throws the same sum on purpose, to check the rejected path.
    const uint32_t p = run("let x = 0; for (let i = 0; i < 4; i++) x += i; if (x !== 6) throw x;");
    const uint32_t m = uint32_t(agent.heap.modules.modules.size() - 1);
    // The handle that evaluation returned must be the index after the move. An index remembered
    // from before the body ran would differ from the one in the record.
    EXPECT_EQ(p, source_text_module(agent, m).top_level_promise);
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Fulfilled);
    for (int i = 0; i < 5; ++i) Promise::create(agent);
    const uint32_t q = run("let y = 0; for (let i = 0; i < 4; i++) y += i; throw y;");
    ASSERT_EQ(state(q).kind, PromiseStateView::Kind::Rejected);
    EXPECT_EQ(state(q).value.signed_payload(), 6);
}

// Awaits of a module body and of an async function resume through jobs
// that collect at every safepoint: each resumption settles the promise of
// its own run where that promise moved.
TEST_F(ModuleRunTest, ResumedAwaitsThatCollectSettleTheirOwnPromises) {
    heap_gc::install_collector_at_every_safepoint(agent);
    for (int i = 0; i < 5; ++i) Promise::create(agent);
    (void)run(
        "let t = 0; async function f(n) { let s = 0; for (let i = 0; i < n; i++) { await i; s += "
        "i; } return s; }"
        "for (let i = 0; i < 3; i++) { await i; t += i; } t += await f(4); if (t !== 9) throw t;");
    // The promise can move again while the jobs run, so the handle returned by run() is dropped
    // and the current one is read from the module record afterwards. The expected total is 0 + 1 +
    // 2 from the module's loop plus 6 from f(4), which makes 9.
    const uint32_t m = uint32_t(agent.heap.modules.modules.size() - 1);
    run_jobs();
    const PromiseStateView settled = state(source_text_module(agent, m).top_level_promise);
    EXPECT_EQ(settled.kind, PromiseStateView::Kind::Fulfilled)
        << error_message(agent, settled.value);
    EXPECT_EQ(source_text_module(agent, m).status, Status::Evaluated);
}

TEST_F(ModuleRunTest, AThrowingBodyRejectsWithItsValue) {
    // Without an await the promise is already rejected when run() returns. In the second text the
    // throw comes after an await, so the same rejection needs the jobs to run first.
    uint32_t p = run("let x = 1; throw x + 1;");
    ASSERT_EQ(state(p).kind, PromiseStateView::Kind::Rejected);
    EXPECT_EQ(state(p).value.signed_payload(), 2);
    uint32_t q = run("await 0; throw 3;");
    EXPECT_EQ(state(q).kind, PromiseStateView::Kind::Pending);
    run_jobs();
    ASSERT_EQ(state(q).kind, PromiseStateView::Kind::Rejected);
    EXPECT_EQ(state(q).value.signed_payload(), 3);
}

TEST_F(ModuleRunTest, TopLevelBindingsLiveInTheModuleEnvironment) {
    // b is 1 + 1 = 2 and c is 2 * 3 = 6. The value is read from the module's environment, where c
    // lives under its local name.
    uint32_t p = run("var a = 1; let b = a + 1; const c = b * 3; export { c };");
    ASSERT_EQ(state(p).kind, PromiseStateView::Kind::Fulfilled)
        << error_message(agent, state(p).value);
    const uint32_t m = uint32_t(agent.heap.modules.modules.size() - 1);
    uint32_t env = source_text_module(agent, m).environment;
    auto c = ModuleEnvironment::lookup(agent, env, String::from_str(agent, "c"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->signed_payload(), 6);
    // Nothing went to the global object.
    const RealmRecord& r = agent.heap.realms[RealmIndex{realm}];
    // In a script, `var a` would become a property of the global object, so a is the name that
    // shows the difference.
    EXPECT_FALSE(OrdinaryObject::get_own_property(agent, r.global_object.heap_index(),
                                                  PropertyKey{String::from_str(agent, "a")}));
}

TEST_F(ModuleRunTest, FunctionDeclarationsAreHoistedConstructors) {
    // f is called above its declaration, so it must be bound before the body starts. Module code
    // is strict: in f(2) `this` is undefined, the assignment is skipped and the result is 6. In
    // new f(1) the returned 3 is not an object, so the new object with x === 1 is the result.
    uint32_t p =
        run("export const r = f(2); export const proto = f.prototype.constructor === f;"
            "export const made = new f(1).x === 1; function f(x) { if (this) this.x = x; return x "
            "* 3; }");
    ASSERT_EQ(state(p).kind, PromiseStateView::Kind::Fulfilled)
        << error_message(agent, state(p).value);
    const uint32_t m = uint32_t(agent.heap.modules.modules.size() - 1);
    const uint32_t env = source_text_module(agent, m).environment;
    // A missing binding is recorded as a failure and read as undefined, so the checks below fail
    // cleanly instead of dereferencing an empty result.
    auto binding = [&](const char* name) {
        auto v = ModuleEnvironment::lookup(agent, env, String::from_str(agent, name));
        EXPECT_TRUE(v) << name;
        return v ? *v : Value::undefined();
    };
    EXPECT_EQ(binding("r").signed_payload(), 6);
    EXPECT_TRUE(binding("proto").is_boolean() && binding("proto").as_boolean());
    EXPECT_TRUE(binding("made").is_boolean() && binding("made").as_boolean());
}

TEST_F(ModuleRunTest, StaticAndDynamicImportsOfCompiledModules) {
    sources["./dep"] = "export const x = 40; export let y = 2;";
    sources["./throws"] = "throw 7;";
    // Taken before the run, this is the index the main module will get. Its dependencies are
    // compiled later, during loading, so size() - 1 after the run would name one of them.
    const uint32_t m = uint32_t(agent.heap.modules.modules.size());
    uint32_t p = run(
        "import { x, y } from './dep'; export const sum = x + y; export const meta = import.meta;"
        "export const ok = import('./dep'); export const bad = import('./throws');"
        "export const gone = import('./nowhere');");
    // The dynamic imports do not hold up the module: its body stores their promises and ends. The
    // failures of './throws' and './nowhere' reach those promises, not the evaluation's own.
    ASSERT_EQ(state(p).kind, PromiseStateView::Kind::Fulfilled)
        << error_message(agent, state(p).value);
    auto read = [&](std::string_view name) {
        auto v = ModuleEnvironment::lookup(agent, source_text_module(agent, m).environment,
                                           String::from_str(agent, name));
        EXPECT_TRUE(v) << name;
        return v.value_or(Value::undefined());
    };
    EXPECT_EQ(read("sum").signed_payload(), 42);
    EXPECT_EQ(read("meta").tag(), Tag::Object);
    // The object that the script saw as import.meta is the one cached in the record.
    EXPECT_EQ(read("meta").heap_index(), source_text_module(agent, m).import_meta);
    // The promises of the three dynamic imports are checked after this, since they settle through
    // jobs.
    run_jobs();
    Value ok = read("ok");
    ASSERT_EQ(ok.tag(), Tag::Promise);
    ASSERT_EQ(state(ok.heap_index()).kind, PromiseStateView::Kind::Fulfilled);
    // A dynamic import is fulfilled with the module's namespace object, which has a value tag of
    // its own.
    EXPECT_EQ(state(ok.heap_index()).value.tag(), Tag::Module);
    ASSERT_EQ(state(read("bad").heap_index()).kind, PromiseStateView::Kind::Rejected);
    EXPECT_EQ(state(read("bad").heap_index()).value.signed_payload(), 7);
    ASSERT_EQ(state(read("gone").heap_index()).kind, PromiseStateView::Kind::Rejected);
    // The text is the loader hook's own, so the error it raised reached the import's promise
    // unchanged.
    EXPECT_EQ(error_message(agent, state(read("gone").heap_index()).value), "no such module");
}

// A host that keeps no context between jobs: the import's reactions go on
// in its module's realm, so promises that follow the import through their
// resolving functions settle too.
TEST_F(ModuleRunTest, DynamicImportsSettleInJobsRunWithoutAContext) {
    sources["./dep"] = "export const x = 40;";
    sources["./throws"] = "throw 7;";
    const uint32_t m = uint32_t(agent.heap.modules.modules.size());
    // Each outer promise is resolved with an import's promise, so it settles only after further
    // jobs have passed the result on. This makes the chain longer than in the test above.
    uint32_t p =
        run("export const ok = new Promise(function(r) { r(import('./dep')); });"
            "export const bad = new Promise(function(r) { r(import('./throws')); });");
    ASSERT_EQ(state(p).kind, PromiseStateView::Kind::Fulfilled)
        << error_message(agent, state(p).value);
    ExecutionContextStack kept;
    // Swapping in an empty stack makes the jobs run with no context below them. The second swap
    // puts the fixture's context back before the results are read.
    std::swap(kept, agent.execution_context_stack);
    run_jobs();
    std::swap(kept, agent.execution_context_stack);
    auto read = [&](std::string_view name) {
        auto v = ModuleEnvironment::lookup(agent, source_text_module(agent, m).environment,
                                           String::from_str(agent, name));
        EXPECT_TRUE(v) << name;
        return v.value_or(Value::undefined());
    };
    // The outer promise takes over the import's outcome: it holds the namespace itself, not the
    // inner promise, and the rejection below likewise carries the thrown 7.
    ASSERT_EQ(state(read("ok").heap_index()).kind, PromiseStateView::Kind::Fulfilled);
    EXPECT_EQ(state(read("ok").heap_index()).value.tag(), Tag::Module);
    ASSERT_EQ(state(read("bad").heap_index()).kind, PromiseStateView::Kind::Rejected);
    EXPECT_EQ(state(read("bad").heap_index()).value.signed_payload(), 7);
}

}  // namespace
}  // namespace korva
