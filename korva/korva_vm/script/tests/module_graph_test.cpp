// Module graphs built by hand (records, requests and hand-assembled bodies)
// through loading, linking and evaluation: cycles, load failures, link and
// evaluation errors shared by a cycle, import bindings, top-level await and
// the modules waiting for it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/module_namespace.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/script/module.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {
namespace {

using I = bytecode::Instruction;
using Status = CyclicModuleRecordStatus;
using testing_code::Code;

// What the recording builtin was called with, in order.
std::vector<int64_t>& calls() {
    // A function-local static, because record_call receives no pointer to the fixture. It outlives
    // each test, so the fixture constructor clears it, and a test with two phases clears it again
    // before the second.
    static std::vector<int64_t> c;
    return c;
}
JsResult<Value> record_call(Agent&, Value, std::span<Value> arguments, Value) {
    // A call without arguments is logged as -1. Otherwise the raw integer payload is stored with
    // no check of the tag, so bodies have to pass Integers for the log to mean anything.
    calls().push_back(arguments.empty() ? -1 : arguments[0].signed_payload());
    return Value::undefined();
}

// The host: specifiers name modules of the test; an unknown specifier
// fails the load. With `deferred`, answers wait until `answer_deferred`.
struct TestLoader {
    // Maps a specifier to a module handle. The fixture's module() fills it, and a second module
    // under the same name replaces the first, so graphs built within one test need distinct names.
    std::map<std::string, uint32_t> modules;
    // Logged before the answer is chosen or deferred, so it also holds requests that fail and
    // requests that are still waiting.
    std::vector<std::pair<uint32_t, std::string>> asked;  // (referrer, specifier)
    bool deferred = false;
    // Holds the arguments of one host call, which are what finish_loading_imported_module needs to
    // complete that load later and in any order the test picks.
    struct Pending {
        ModuleReferrer referrer;
        uint32_t request;
        ModuleLoadPayload payload;
    };
    std::vector<Pending> pending;
    std::vector<std::string> supported = {"type"};
    ModuleLoaderHooks hooks;
};

// Compares the encoded values, so Integers match by number and objects by identity. No equality of
// the language runs here.
bool same(Value a, Value b) {
    return a.bits_equal(b);
}
// An empty optional equals nothing, not even undefined. A lookup that finds an uninitialised
// binding therefore fails a comparison with undefined instead of passing it.
bool same(std::optional<Value> a, Value b) {
    return a && same(*a, b);
}

std::string text(Agent& agent, Value s) {
    NoGc scope(agent);
    // The view is copied into a std::string before returning, because both the view's owner and
    // the NoGc scope end with this function.
    StringText t(scope, s);
    return std::string(t.view());
}

// Completes one load. The specifier is read back from the request record and looked up now, not
// when the host was asked, so a deferred answer sees the modules registered in the meantime.
// Either branch reports to finish_loading_imported_module once.
void answer(Agent& agent, TestLoader& loader, ModuleReferrer referrer, uint32_t request,
            ModuleLoadPayload payload) {
    std::string specifier =
        text(agent, agent.heap.modules.requests[HeapIndex<ModuleRequestKind>{request}].specifier);
    auto it = loader.modules.find(specifier);
    if (it == loader.modules.end()) {
        finish_loading_imported_module(
            agent, referrer, request, payload,
            fail(throw_exception_with_message(agent, ExceptionType::TypeError,
                                              "no module " + specifier)));
        // Without this return the failed load would be finished a second time, through an iterator
        // that points at no entry.
        return;
    }
    finish_loading_imported_module(agent, referrer, request, payload, it->second);
}

// The agent is given raw pointers to ops, to loader.hooks and to the fixture itself, so these have
// to stay at one address while the agent is in use. Promise jobs collect in `jobs` and run when a
// test calls run_jobs(), which lets a test look at the state between evaluation and the first
// reaction.
struct ModuleGraphTest : ::testing::Test {
    Agent agent;
    ObjectOperations ops;
    TestLoader loader;
    std::vector<Job> jobs;
    uint32_t realm = 0;
    Value recorder;

    ModuleGraphTest() {
        install_object_model(agent);
        install_interpreter(agent);
        // The table is copied after the install calls, since they provide the pointer read here.
        // One entry is then replaced in the copy and the agent is pointed at it, so the other
        // operations stay as installed.
        ops = *agent.object_operations;
        // MakeConstructor: a "prototype" object (enough for the tests).
        ops.make_constructor = [](Agent& a, Value f) {
            Value p = OrdinaryObject::value_of(create_empty_object(a, Value::null()));
            (void)object_operations(a).define_own_property(
                a, f, PropertyKey{String::from_str(a, "prototype")},
                PropertyDescriptor::data(p, true, false, false));
        };
        agent.object_operations = &ops;
        agent.host_hooks.data = this;
        // Jobs are only queued, not run. A promise that depends on a reaction thus stays Pending
        // until run_jobs(), and many tests check exactly that.
        agent.host_hooks.enqueue_promise_job = [](void* data, const Job& job) {
            static_cast<ModuleGraphTest*>(data)->jobs.push_back(job);
        };
        loader.hooks.data = &loader;
        loader.hooks.load_imported_module = [](void* data, Agent& a, ModuleReferrer referrer,
                                               uint32_t request, const ModuleHostDefined&,
                                               ModuleLoadPayload payload) {
            auto& l = *static_cast<TestLoader*>(data);
            std::string specifier =
                text(a, a.heap.modules.requests[HeapIndex<ModuleRequestKind>{request}].specifier);
            l.asked.emplace_back(referrer.handle, specifier);
            // A deferred load returns to the walk with no answer, so the walk has to go on with
            // its other requests and settle later, when the test calls answer().
            if (l.deferred) {
                l.pending.push_back({referrer, request, payload});
                return;
            }
            answer(a, l, referrer, request, payload);
        };
        // The list is read at each call, so a test can change `supported` after the fixture is
        // built and before it imports.
        loader.hooks.supported_import_attributes = [](void* data) {
            return static_cast<TestLoader*>(data)->supported;
        };
        agent.host_hooks.module_loader = &loader.hooks;
        ExecutionContext context;
        // A context has to be on the stack before the realm is created, but the realm handle
        // exists only afterwards. It is therefore written into the top stack entry once
        // create_realm returns.
        push_execution_context(agent, context);
        realm = create_realm(agent);
        agent.execution_context_stack.back().realm = realm;
        BuiltinFunctionRecord r;
        r.behaviour = record_call;
        r.realm = realm;
        // Test bodies reach this function as a constant, usually at index 0 of their constant
        // table.
        recorder = create_builtin_function(agent, r);
        calls().clear();
    }

    Value str(std::string_view t) { return String::from_str(agent, t); }
    // Looks the record up by handle. The tests call this anew each time instead of keeping the
    // reference, which matters wherever modules are added or a collection runs in between.
    SourceTextModuleRecord& record(uint32_t m) { return source_text_module(agent, m); }

    // A module under `name` whose body is `body` with `constants`; without
    // a body it only returns.
    uint32_t module(const std::string& name, Code body = {}, std::vector<Value> constants = {},
                    bool tla = false) {
        // Evaluation runs the body, so even a module used only for its links needs code that ends.
        // An empty Code becomes a single Return.
        if (body.bytes.empty()) body.op(I::Return);
        testing_code::CodeTables tables;
        tables.constants = std::move(constants);
        SourceTextModuleRecord m;
        m.realm = realm;
        // The flag is taken from the caller and not derived from the body, so a body that contains
        // Await has to be passed with tla set to true.
        m.has_tla = tla;
        m.executable = testing_code::install_code(agent, body.bytes, std::move(tables));
        uint32_t handle = alloc_module(agent, std::move(m));
        // Registering the handle is what lets other modules import this one through the loader. A
        // module that is only used as the root is registered too, which is how a cycle finds its
        // way back to it.
        loader.modules[name] = handle;
        return handle;
    }
    // Each call makes a new request, even for a specifier this module already asked for. The order
    // of the calls is the order in which loading and evaluation visit the dependencies.
    uint32_t request(uint32_t from, std::string_view specifier) {
        uint32_t r = create_module_request(agent, str(specifier), {});
        record(from).requested_modules.push_back(r);
        return r;
    }
    // Adds the request as well, so a caller does not call request() for the same import. Two
    // imports from one module make two equal requests. An empty `name` is stored as the empty
    // Value, not as an empty string.
    void import(uint32_t into, std::string_view specifier, std::string_view name,
                std::string_view local) {
        record(into).import_entries.push_back(
            {str(local), name.empty() ? Value::empty() : str(name), request(into, specifier)});
    }
    // An export needs two entries: the export itself and the lexical declaration from which
    // linking creates the binding. The binding stays uninitialised until a body initialises it,
    // and `constant` separates const from let.
    void export_local(uint32_t m, std::string_view name, bool constant = true) {
        record(m).local_exports.push_back({str(name), str(name)});
        record(m).lexical_declarations.push_back({std::string(name), constant, false, {}, {}});
    }
    // Body code that calls the recorder with the Integer `n`.
    static Code& call_recorder(Code& c, uint16_t recorder_constant, uint16_t value_constant) {
        // The callee is loaded first, then the argument goes through StoreConstant and Load, and
        // the operand of EvaluateCall is the number of arguments. The other operands are indices
        // into the constants given to module(), so (0, 1) calls constant 0 with constant 1.
        return c.op(I::LoadConstant)
            .u16(recorder_constant)
            .op(I::StoreConstant)
            .u16(value_constant)
            .op(I::Load)
            .op(I::EvaluateCall)
            .u16(1);
    }
    // A body that records `n` and returns.
    uint32_t recording_module(const std::string& name, int64_t n, bool tla = false) {
        Code c;
        call_recorder(c, 0, 1);
        // The await comes after the recording call, so `n` is already in calls() when the body
        // suspends. It awaits the Integer itself, which is no promise, yet the body still resumes
        // only through a job.
        if (tla) c.op(I::StoreConstant).u16(1).op(I::Await);
        c.op(I::Return);
        return module(name, c, {recorder, Value::integer(n)}, tla);
    }

    PromiseStateView state(uint32_t promise) { return promise_get_state(agent, promise); }
    void run_jobs() {
        while (!jobs.empty()) {
            // The job is copied and removed before it runs, because running it can queue more jobs
            // into the same vector. New jobs go to the end and the loop also runs those, first in,
            // first out.
            Job job = jobs.front();
            jobs.erase(jobs.begin());
            (void)run_job(agent, job);
        }
    }
    // Loads, links and evaluates; answers the evaluation promise.
    uint32_t run(uint32_t m) {
        // The loader has to answer at once here: with `deferred` set, the loading promise would
        // still be Pending and the first check would fail. Linking needs a loaded graph and
        // evaluation a linked one, so the order is fixed. Jobs are not run, so the promise
        // returned may be Pending.
        uint32_t loading = load_requested_modules(agent, m);
        EXPECT_EQ(state(loading).kind, PromiseStateView::Kind::Fulfilled);
        EXPECT_TRUE(link_module(agent, m).has_value());
        return evaluate_module(agent, m);
    }
    std::string message(Value error) { return error_message(agent, error); }
};

// --- loading ------------------------------------------------------------------------------

TEST_F(ModuleGraphTest, AModuleWithoutRequestsLoadsAtOnce) {
    uint32_t m = module("./m");
    EXPECT_EQ(record(m).status, Status::New);
    uint32_t p = load_requested_modules(agent, m);
    // The promise is settled without any job, since there is no request to wait for.
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Fulfilled);
    EXPECT_EQ(record(m).status, Status::Unlinked);
    // A second walk only settles its own promise.
    EXPECT_EQ(state(load_requested_modules(agent, m)).kind, PromiseStateView::Kind::Fulfilled);
    EXPECT_TRUE(loader.asked.empty());
}

TEST_F(ModuleGraphTest, ACycleAsksTheHostOncePerModuleAndRequest) {
    uint32_t a = module("./a");
    uint32_t b = module("./b");
    request(a, "./b");
    request(b, "./a");
    request(b, "./a");  // two declarations, two requests
    uint32_t p = load_requested_modules(agent, a);
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Fulfilled);
    EXPECT_EQ(record(a).status, Status::Unlinked);
    EXPECT_EQ(record(b).status, Status::Unlinked);
    // Each answer arrives inside the host call, so b's requests are walked while a's request is
    // being answered. That gives a to b, then b to a twice. The walk has already visited a when
    // b's answers come, so a's own request is not made again.
    std::vector<std::pair<uint32_t, std::string>> expected = {{a, "./b"}, {b, "./a"}, {b, "./a"}};
    EXPECT_EQ(loader.asked, expected);
    // Equal requests share one entry of the loaded modules.
    EXPECT_EQ(record(b).loaded_modules.size(), 1u);
}

TEST_F(ModuleGraphTest, AFailedLoadRejectsAndStopsAskingForThatWalk) {
    uint32_t m = module("./m");
    request(m, "./missing");
    // This name is not registered either, but the host does not get to see it: the first failure
    // arrives during the first call and ends the walk before the second request is made.
    request(m, "./never");
    uint32_t p = load_requested_modules(agent, m);
    ASSERT_EQ(state(p).kind, PromiseStateView::Kind::Rejected);
    EXPECT_EQ(message(state(p).value), "no module ./missing");
    // A failed walk leaves the module New, not Unlinked, so it does not count as loaded.
    EXPECT_EQ(record(m).status, Status::New);
    EXPECT_EQ(loader.asked.size(), 1u);
}

TEST_F(ModuleGraphTest, WithoutALoaderEveryImportFails) {
    // The fixture installed a loader. Removing it makes the engine itself answer, which shows in a
    // message that the test loader does not produce.
    agent.host_hooks.module_loader = nullptr;
    uint32_t m = module("./m");
    request(m, "./x");
    uint32_t p = load_requested_modules(agent, m);
    ASSERT_EQ(state(p).kind, PromiseStateView::Kind::Rejected);
    EXPECT_EQ(error_kind(agent, state(p).value), ExceptionType::TypeError);
    EXPECT_EQ(message(state(p).value), "modules cannot be imported here");
}

TEST_F(ModuleGraphTest, AnswersThatComeLaterFinishTheWalkAndLateAnswersAfterAFailureAreIgnored) {
    loader.deferred = true;
    uint32_t m = module("./m");
    module("./x");
    request(m, "./x");
    request(m, "./missing");
    uint32_t p = load_requested_modules(agent, m);
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Pending);
    // Both requests are out before either is answered. An immediate loader would have stopped at a
    // failure, but here the walk cannot know of one yet.
    ASSERT_EQ(loader.pending.size(), 2u);
    auto pending = loader.pending;
    // The failing request is answered first although it was made second. The answer for ./x then
    // arrives for a walk that has already been rejected.
    answer(agent, loader, pending[1].referrer, pending[1].request, pending[1].payload);
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Rejected);
    answer(agent, loader, pending[0].referrer, pending[0].request, pending[0].payload);
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Rejected);
    // The late answer names an existing module, yet the finished walk does not go on into it.
    // Otherwise ./x, which has no requests, would now be Unlinked.
    EXPECT_EQ(record(loader.modules["./x"]).status, Status::New);

    // A walk whose answers all succeed settles with the last one.
    loader.pending.clear();
    uint32_t n = module("./n");
    request(n, "./x");
    uint32_t q = load_requested_modules(agent, n);
    EXPECT_EQ(state(q).kind, PromiseStateView::Kind::Pending);
    answer(agent, loader, loader.pending[0].referrer, loader.pending[0].request,
           loader.pending[0].payload);
    EXPECT_EQ(state(q).kind, PromiseStateView::Kind::Fulfilled);
    EXPECT_EQ(record(n).status, Status::Unlinked);
}

TEST_F(ModuleGraphTest, RequestsHashAndCompareByContentWhateverTheAttributeOrder) {
    uint32_t a = create_module_request(agent, str("./m"),
                                       {{str("type"), str("json")}, {str("mode"), str("x")}});
    uint32_t b = create_module_request(agent, str("./m"),
                                       {{str("mode"), str("x")}, {str("type"), str("json")}});
    uint32_t c = create_module_request(agent, str("./m"), {});
    uint32_t d = create_module_request(agent, str("./m"), {});
    auto& rs = agent.heap.modules.requests;
    // The attributes were given as type, mode and are stored as mode, type. Sorting by key when
    // the request is created is what makes the hash and the comparison independent of the source
    // order.
    EXPECT_EQ(text(agent, rs[HeapIndex<ModuleRequestKind>{a}].attributes[0].first), "mode");
    EXPECT_EQ(rs[HeapIndex<ModuleRequestKind>{a}].hash, rs[HeapIndex<ModuleRequestKind>{b}].hash);
    EXPECT_TRUE(module_requests_equal(agent, a, b));
    EXPECT_EQ(rs[HeapIndex<ModuleRequestKind>{c}].hash, rs[HeapIndex<ModuleRequestKind>{d}].hash);
    EXPECT_TRUE(module_requests_equal(agent, c, d));
    // The specifier is the same, so only the attributes separate these two.
    EXPECT_FALSE(module_requests_equal(agent, a, c));
}

// --- linking ------------------------------------------------------------------------------

TEST_F(ModuleGraphTest, LinkingBindsVarNamesOnceAndDeclaresTheDefaultBinding) {
    uint32_t m = module("./m");
    record(m).var_declared_names = {"a", "a", "b"};
    record(m).has_default_binding = true;
    ASSERT_EQ(state(load_requested_modules(agent, m)).kind, PromiseStateView::Kind::Fulfilled);
    ASSERT_TRUE(link_module(agent, m));
    EXPECT_EQ(record(m).status, Status::Linked);
    EXPECT_EQ(record(m).dfs_index, 0u);
    EXPECT_EQ(record(m).dfs_ancestor_index, 0u);
    uint32_t env = record(m).environment;
    // Handle 0 stands for no environment, which is also what a failed link leaves behind.
    ASSERT_NE(env, 0u);
    EXPECT_TRUE(same(ModuleEnvironment::lookup(agent, env, str("a")), Value::undefined()));
    EXPECT_TRUE(same(ModuleEnvironment::lookup(agent, env, str("b")), Value::undefined()));
    EXPECT_TRUE(ModuleEnvironment::has_binding(agent, env, str("*default*")));
    // The binding exists but holds no value yet, so has_binding says yes while lookup answers
    // nothing. Var names differ: they are set to undefined at linking.
    EXPECT_FALSE(ModuleEnvironment::lookup(agent, env, str("*default*")).has_value());
    // A second link returns at once.
    EXPECT_TRUE(link_module(agent, m));
    EXPECT_EQ(record(m).environment, env);
}

TEST_F(ModuleGraphTest, FunctionDeclarationsAreInstantiatedAtLinking) {
    Code body;
    body.op(I::Return);
    uint32_t m = module("./m");
    bytecode::FunctionExpressionRecord t;
    t.executable = testing_code::install_code(agent, body.bytes, {});
    t.expected_argument_count = 2;
    // The third field marks a function declaration; export_local() passes false there for plain
    // lexical names. The record `t` supplies the code and the parameter count that the checks
    // below find in the created function.
    record(m).lexical_declarations.push_back({"f", false, true, "f", t});
    ASSERT_EQ(state(load_requested_modules(agent, m)).kind, PromiseStateView::Kind::Fulfilled);
    ASSERT_TRUE(link_module(agent, m));
    // No body has run at this point, so a value in the binding can only come from linking.
    auto f = ModuleEnvironment::lookup(agent, record(m).environment, str("f"));
    ASSERT_TRUE(f.has_value());
    ASSERT_EQ(f->tag(), Tag::ECMAScriptFunction);
    const ECMAScriptFunctionRecord& r =
        agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{f->heap_index()}];
    EXPECT_EQ(r.executable, t.executable);
    EXPECT_EQ(r.length, 2);
    EXPECT_EQ(r.script_or_module_kind, kScriptOrModuleModule);
    EXPECT_EQ(r.script_or_module, m);
    // The function closes over the module's own environment, so its body sees the module's
    // bindings.
    EXPECT_EQ(r.environment, EnvironmentIndex::module(record(m).environment));
    EXPECT_EQ(r.constructor_status, 1);
}

TEST_F(ModuleGraphTest, InACycleTheSecondModuleBindsTheFirstIndirectly) {
    uint32_t a = module("./a");
    uint32_t b = module("./b");
    export_local(a, "x");
    import(a, "./b", "y", "y");
    export_local(b, "y");
    import(b, "./a", "x", "x");
    ASSERT_EQ(state(load_requested_modules(agent, a)).kind, PromiseStateView::Kind::Fulfilled);
    ASSERT_TRUE(link_module(agent, a));
    EXPECT_EQ(record(a).status, Status::Linked);
    EXPECT_EQ(record(b).status, Status::Linked);
    // The root a has index 0. b is visited after it and reaches back to a through its import, so
    // b's ancestor index drops to 0. That puts both modules in one component, and they become
    // Linked together.
    EXPECT_EQ(record(b).dfs_ancestor_index, 0u);
    // b was initialised first, before a had an environment.
    const auto& b_env = module_record(agent, record(b).environment);
    EXPECT_TRUE(b_env.imports.contains(BindingKey::of(str("x")).bits()));
    // a found b's constant binding: a direct binding in a's own record.
    const auto& a_env = module_record(agent, record(a).environment);
    EXPECT_FALSE(a_env.imports.contains(BindingKey::of(str("y")).bits()));
    EXPECT_TRUE(DeclarativeEnvironment::has_binding(agent, a_env.declarative, str("y")));
}

TEST_F(ModuleGraphTest, UnresolvableImportsFailTheLinkAndLeaveTheStackUnlinked) {
    struct Case {
        const char* what;
        const char* message;
        std::function<uint32_t(ModuleGraphTest&)> build;
    };
    std::vector<Case> cases = {
        {"an import of a name not exported", "resolution is null or ambiguous",
         [](ModuleGraphTest& t) {
             // The root is created first in each case, so its dependencies get higher handles. The
             // status loop further down starts at the root and relies on this. The names carry the
             // case number because the cases share one loader.
             uint32_t a = t.module("./a1");
             t.module("./b1");
             t.import(a, "./b1", "nothing", "x");
             return a;
         }},
        {"an import made ambiguous by two star exports", "resolution is null or ambiguous",
         [](ModuleGraphTest& t) {
             uint32_t a = t.module("./a2");
             uint32_t b = t.module("./b2");
             uint32_t c = t.module("./c2");
             uint32_t d = t.module("./d2");
             t.export_local(c, "x");
             t.export_local(d, "x");
             // ./c2 and ./d2 each declare their own x, so b reaches two different bindings under
             // one name through its star exports. The import of x in a then has no single target.
             t.record(b).star_exports = {t.request(b, "./c2"), t.request(b, "./d2")};
             t.import(a, "./b2", "x", "x");
             return a;
         }},
        {"a re-export of a name not exported", "ambiguous imports",
         [](ModuleGraphTest& t) {
             uint32_t a = t.module("./a3");
             t.module("./b3");
             // No import entry is involved here. The re-export is checked by itself, which is why
             // this case expects a different message.
             t.record(a).indirect_exports.push_back({t.str("y"), t.str("y"), t.request(a, "./b3")});
             return a;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t root = c.build(*this);
        ASSERT_EQ(state(load_requested_modules(agent, root)).kind,
                  PromiseStateView::Kind::Fulfilled);
        auto linked = link_module(agent, root);
        ASSERT_FALSE(linked);
        EXPECT_EQ(error_kind(agent, linked.error().value), ExceptionType::SyntaxError);
        EXPECT_EQ(message(linked.error().value), c.message);
        for (uint32_t m = root; m < agent.heap.modules.modules.size(); ++m)
            EXPECT_NE(record(m).status, Status::Linking);
        // The failed link takes the root back to Unlinked with no environment, so a retry starts
        // from the same state as the first attempt.
        EXPECT_EQ(record(root).status, Status::Unlinked);
        EXPECT_EQ(record(root).environment, 0u);
        // The retry meets the same error, not a broken invariant.
        auto again = link_module(agent, root);
        ASSERT_FALSE(again);
        EXPECT_EQ(message(again.error().value), c.message);
    }
}

// --- evaluation ---------------------------------------------------------------------------

TEST_F(ModuleGraphTest, BodiesRunOnceDependenciesFirst) {
    uint32_t a = recording_module("./a", 1);
    uint32_t b = recording_module("./b", 2);
    uint32_t c = recording_module("./c", 3);
    request(a, "./b");
    request(a, "./c");
    request(b, "./c");
    uint32_t p = run(a);
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Fulfilled);
    // a goes to b, b goes to c, and c has no requests, so 3 is recorded first, then 2. When a
    // reaches its second request, c is already evaluated and does not run again, and a records 1
    // last.
    EXPECT_EQ(calls(), (std::vector<int64_t>{3, 2, 1}));
    for (uint32_t m : {a, b, c}) {
        EXPECT_EQ(record(m).status, Status::Evaluated);
        // There is no cycle in this graph, so each module forms a component of its own and is its
        // own root.
        EXPECT_EQ(record(m).cycle_root, m);
    }
    EXPECT_EQ(evaluate_module(agent, a), p);
    EXPECT_EQ(calls().size(), 3u);
}

TEST_F(ModuleGraphTest, ASelfImportAndACycleRunEachBodyOnce) {
    uint32_t s = recording_module("./s", 1);
    request(s, "./s");
    EXPECT_EQ(state(run(s)).kind, PromiseStateView::Kind::Fulfilled);
    EXPECT_EQ(calls(), (std::vector<int64_t>{1}));

    calls().clear();
    uint32_t a = recording_module("./a", 1);
    uint32_t b = recording_module("./b", 2);
    request(a, "./b");
    request(b, "./a");
    EXPECT_EQ(state(run(a)).kind, PromiseStateView::Kind::Fulfilled);
    // Starting at a, the walk enters b, whose request leads back to a, which is still being
    // evaluated. b therefore does not wait for it and runs first, giving 2, then 1. The first
    // module entered, a, becomes the cycle root of both.
    EXPECT_EQ(calls(), (std::vector<int64_t>{2, 1}));
    EXPECT_EQ(record(b).cycle_root, a);
    EXPECT_EQ(record(a).cycle_root, a);
}

TEST_F(ModuleGraphTest, AThrowInACycleGivesEveryModuleOfItTheSameError) {
    uint32_t a = recording_module("./a", 1);
    Code thrower;
    // StoreConstant provides the value and Throw throws it, so no Return is needed after it.
    thrower.op(I::StoreConstant).u16(0).op(I::Throw);
    uint32_t b = module("./b", thrower, {Value::integer(7)});
    uint32_t c = recording_module("./c", 3);
    request(a, "./b");
    request(b, "./a");
    request(b, "./c");
    uint32_t p = run(a);
    ASSERT_EQ(state(p).kind, PromiseStateView::Kind::Rejected);
    EXPECT_TRUE(same(state(p).value, Value::integer(7)));
    for (uint32_t m : {a, b}) {
        EXPECT_EQ(record(m).status, Status::Evaluated);
        EXPECT_TRUE(same(record(m).evaluation_error, Value::integer(7)));
    }
    // c finished before b threw.
    EXPECT_EQ(record(c).status, Status::Evaluated);
    EXPECT_TRUE(record(c).evaluation_error.is_empty());
    // a's body would have recorded 1, but its dependency threw, so that body did not start.
    EXPECT_EQ(calls(), (std::vector<int64_t>{3}));
    // Evaluating again answers the same promise, or for another module of
    // the cycle one rejected with the stored error, and runs nothing.
    EXPECT_EQ(evaluate_module(agent, a), p);
    uint32_t again = evaluate_module(agent, b);
    ASSERT_EQ(state(again).kind, PromiseStateView::Kind::Rejected);
    EXPECT_TRUE(same(state(again).value, Value::integer(7)));
    // A new importer of the failed module fails with the stored error.
    uint32_t d = recording_module("./d", 4);
    request(d, "./b");
    uint32_t q = run(d);
    ASSERT_EQ(state(q).kind, PromiseStateView::Kind::Rejected);
    EXPECT_TRUE(same(state(q).value, Value::integer(7)));
    EXPECT_EQ(calls(), (std::vector<int64_t>{3}));
}

TEST_F(ModuleGraphTest, ImportedBindingsReadTheExportersValues) {
    // b: export const x = 5; export let y = 6;   a: import {x, y} from "./b"; record(x); record(y)
    Code b_body;
    // InitializeReferencedBinding writes the stored constant to the binding that ResolveBinding
    // found. The constants alternate name and value, so x uses indices 0 and 1 and y uses 2 and 3.
    // Both parts form one body, with Return only at the end.
    b_body.op(I::ResolveBinding)
        .u16(0)
        .op(I::StoreConstant)
        .u16(1)
        .op(I::InitializeReferencedBinding);
    b_body.op(I::ResolveBinding)
        .u16(2)
        .op(I::StoreConstant)
        .u16(3)
        .op(I::InitializeReferencedBinding)
        .op(I::Return);
    uint32_t b = module("./b", b_body, {str("x"), Value::integer(5), str("y"), Value::integer(6)});
    export_local(b, "x", true);
    export_local(b, "y", false);
    Code a_body;
    // These are indices into a's constants, where 0 is the recorder, 1 is "x" and 2 is "y".
    // GetValue reads through the resolved reference, so the value has to come from b's binding,
    // which b's body initialised just before.
    for (uint16_t name : {1, 2}) {
        a_body.op(I::LoadConstant)
            .u16(0)
            .op(I::ResolveBinding)
            .u16(name)
            .op(I::GetValue)
            .op(I::Load);
        a_body.op(I::EvaluateCall).u16(1);
    }
    a_body.op(I::Return);
    uint32_t a = module("./a", a_body, {recorder, str("x"), str("y")});
    import(a, "./b", "x", "x");
    import(a, "./b", "y", "y");
    uint32_t p = run(a);
    // The streamed message is evaluated only when the check fails, so it may assume that the
    // promise holds an error.
    ASSERT_EQ(state(p).kind, PromiseStateView::Kind::Fulfilled) << message(state(p).value);
    EXPECT_EQ(calls(), (std::vector<int64_t>{5, 6}));
    // The namespace object reads the live bindings.
    Value ns = module_get_namespace(agent, b);
    auto x = Object::internal_get(agent, ns, PropertyKey{str("x")}, ns);
    ASSERT_TRUE(x);
    EXPECT_TRUE(same(*x, Value::integer(5)));
}

TEST_F(ModuleGraphTest, ModuleRecordsSurviveACollection) {
    uint32_t b = module("./b-module-name");
    export_local(b, "exported-name");
    uint32_t a = module("./a");
    import(a, "./b-module-name", "exported-name", "local-name");
    ASSERT_EQ(state(load_requested_modules(agent, a)).kind, PromiseStateView::Kind::Fulfilled);
    // Garbage strings created before the names move the names down.
    for (int i = 0; i < 50; ++i) (void)str("garbage string number " + std::to_string(i));
    heap_gc::collect_and_resize(agent.gc());
    // The names are read again through the module records, since a collection can renumber the
    // heap values those records refer to.
    EXPECT_EQ(text(agent, record(a).import_entries[0].local_name), "local-name");
    EXPECT_EQ(text(agent, record(b).local_exports[0].export_name), "exported-name");
    ASSERT_TRUE(link_module(agent, a));
    heap_gc::collect_and_resize(agent.gc());
    // The key is a string made after the collection, so the binding is found only if the stored
    // key still matches by text.
    EXPECT_TRUE(ModuleEnvironment::has_binding(agent, record(a).environment, str("local-name")));
}

// --- top-level await ------------------------------------------------------------------------

TEST_F(ModuleGraphTest, AnAwaitingBodyFinishesThroughJobs) {
    uint32_t m = recording_module("./m", 1, true);
    uint32_t p = run(m);
    // The body has recorded its value and suspended. Its continuation sits in `jobs`, so nothing
    // moves until run_jobs().
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Pending);
    EXPECT_EQ(record(m).status, Status::EvaluatingAsync);
    ASSERT_TRUE(record(m).async_evaluation_order.has_value());
    // While the module is waiting, this field holds its place in the order of asynchronous
    // modules. The special done value replaces that number when the module finishes, as the last
    // check shows.
    EXPECT_NE(*record(m).async_evaluation_order, kAsyncEvaluationDone);
    run_jobs();
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Fulfilled);
    EXPECT_EQ(record(m).status, Status::Evaluated);
    EXPECT_EQ(record(m).async_evaluation_order, kAsyncEvaluationDone);
}

TEST_F(ModuleGraphTest, AModuleWaitingAtAnAwaitSurvivesACollection) {
    uint32_t dep = recording_module("./dep-awaiting", 1, true);
    export_local(dep, "exported-after-the-await");
    uint32_t parent = recording_module("./parent", 2);
    request(parent, "./dep-awaiting");
    for (int i = 0; i < 50; ++i) (void)str("garbage string number " + std::to_string(i));
    uint32_t p = run(parent);
    ASSERT_EQ(state(p).kind, PromiseStateView::Kind::Pending);
    // This collects while dep is suspended at its await and parent waits for it. The 1 was
    // recorded before the collection, and the 2 can follow only if both the suspended code and the
    // link from dep to its parent survived.
    heap_gc::collect_and_resize(agent.gc());
    // The top-level promise and the suspended body were kept and renumbered.
    p = record(parent).top_level_promise;
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Pending);
    run_jobs();
    // The handle is read from the record once more instead of being kept across the jobs.
    EXPECT_EQ(state(record(parent).top_level_promise).kind, PromiseStateView::Kind::Fulfilled);
    EXPECT_EQ(calls(), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(text(agent, record(dep).local_exports[0].export_name), "exported-after-the-await");
}

TEST_F(ModuleGraphTest, AnAwaitResumesThroughTheSameReactionEachTime) {
    Code c;
    for (int i = 0; i < 3; ++i) {
        // The recorded constant changes with each round, from index 1 to 3, while the awaited one
        // is always index 1. The log 1, 2, 3 therefore shows that every resume continued at the
        // right place.
        call_recorder(c, 0, uint16_t(1 + i));
        c.op(I::StoreConstant).u16(1).op(I::Await);
    }
    c.op(I::Return);
    uint32_t m =
        module("./m", c, {recorder, Value::integer(1), Value::integer(2), Value::integer(3)}, true);
    uint32_t reactions_before = agent.heap.promises.await_reactions.size();
    uint32_t p = run(m);
    run_jobs();
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Fulfilled);
    EXPECT_EQ(calls(), (std::vector<int64_t>{1, 2, 3}));
    // Three awaits add one reaction record in total, where a record for each await would have
    // added three.
    EXPECT_EQ(agent.heap.promises.await_reactions.size(), reactions_before + 1);
}

TEST_F(ModuleGraphTest, ARejectedAwaitFailsTheModuleAndItsWaitingParents) {
    // await Promise.reject(2): a rejected promise made by the test.
    uint32_t rejected = Promise::create(agent);
    promise_reject(agent, rejected, Value::integer(2));
    Code c;
    c.op(I::StoreConstant).u16(0).op(I::Await).op(I::Return);
    // The rejected promise is itself constant 0 of the body. It is settled before the await runs,
    // but the body still learns of the rejection through a job, so the evaluation promise starts
    // out Pending.
    uint32_t dep = module("./dep", c, {Promise::value_of(rejected)}, true);
    uint32_t parent = recording_module("./parent", 1);
    request(parent, "./dep");
    uint32_t p = run(parent);
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Pending);
    EXPECT_EQ(record(parent).status, Status::EvaluatingAsync);
    run_jobs();
    ASSERT_EQ(state(p).kind, PromiseStateView::Kind::Rejected);
    EXPECT_TRUE(same(state(p).value, Value::integer(2)));
    for (uint32_t m : {dep, parent}) {
        EXPECT_EQ(record(m).status, Status::Evaluated);
        EXPECT_TRUE(same(record(m).evaluation_error, Value::integer(2)));
    }
    // The parent would have recorded 1. It received dep's error instead of being started.
    EXPECT_TRUE(calls().empty());
}

TEST_F(ModuleGraphTest, AParentThatFailedMeanwhileIsNotStartedByItsAsyncDependency) {
    // root imports an awaiting dependency, then a module that throws at
    // once: root fails while the dependency still waits.
    uint32_t dep = recording_module("./dep", 1, true);
    Code thrower;
    thrower.op(I::StoreConstant).u16(0).op(I::Throw);
    module("./throws", thrower, {Value::integer(4)});
    uint32_t root = recording_module("./root", 2);
    request(root, "./dep");
    request(root, "./throws");
    uint32_t p = run(root);
    // No job has run yet. ./throws fails during the walk, so root is rejected at once even though
    // dep is still suspended.
    ASSERT_EQ(state(p).kind, PromiseStateView::Kind::Rejected);
    EXPECT_TRUE(same(state(p).value, Value::integer(4)));
    run_jobs();
    EXPECT_EQ(record(dep).status, Status::Evaluated);
    EXPECT_TRUE(record(dep).evaluation_error.is_empty());
    EXPECT_EQ(record(root).status, Status::Evaluated);
    EXPECT_TRUE(same(record(root).evaluation_error, Value::integer(4)));
    // dep recorded 1 before its await. When it finishes, root is still registered as waiting for
    // it, but root already holds an error, so its body does not run and 2 is missing.
    EXPECT_EQ(calls(), (std::vector<int64_t>{1}));
}

TEST_F(ModuleGraphTest, ParentsOfAnAsyncDependencyStartInTheOrderTheyBecameAsync) {
    // root imports p1 and p2, both import dep, which awaits: p1 is visited
    // first, so it becomes asynchronous (and later starts) before p2.
    uint32_t dep = recording_module("./dep", 0, true);
    uint32_t p1 = recording_module("./p1", 1);
    uint32_t p2 = recording_module("./p2", 2);
    uint32_t root = recording_module("./root", 3);
    request(root, "./p1");
    request(root, "./p2");
    request(p1, "./dep");
    request(p2, "./dep");
    uint32_t p = run(root);
    // dep records 0 before it awaits, so this entry is there without any job. The bodies of p1, p2
    // and root wait for dep.
    EXPECT_EQ(calls(), (std::vector<int64_t>{0}));
    EXPECT_LT(*record(p1).async_evaluation_order, *record(p2).async_evaluation_order);
    // The order numbers count up as modules become asynchronous. If dep gets k, p1 gets k + 1 on
    // the way back from it, and p2 follows with a higher number. The parents later start in this
    // order, and root starts after both.
    EXPECT_EQ(*record(dep).async_evaluation_order + 1, *record(p1).async_evaluation_order);
    run_jobs();
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Fulfilled);
    EXPECT_EQ(calls(), (std::vector<int64_t>{0, 1, 2, 3}));
    for (uint32_t m : {dep, p1, p2, root}) EXPECT_EQ(record(m).status, Status::Evaluated);
}

// --- import() -------------------------------------------------------------------------------

struct ImportCallTest : ModuleGraphTest {
    // Runs import() from a module context, as its code would.
    uint32_t import_from(uint32_t referrer, Value specifier,
                         std::optional<Value> options = std::nullopt) {
        // evaluate_import_call takes no referrer argument, so the running context has to name the
        // importing module. The context is popped right after the call, so the jobs that finish
        // the import run without it.
        ExecutionContext context;
        context.script_or_module_kind = kScriptOrModuleModule;
        context.script_or_module = referrer;
        context.realm = realm;
        context.strict = 1;
        push_execution_context(agent, context);
        uint32_t p = evaluate_import_call(agent, specifier, options);
        pop_execution_context(agent);
        return p;
    }
    // A null prototype leaves the object with just the properties a test sets, so nothing
    // inherited can be taken for an option or an attribute.
    Value object() { return OrdinaryObject::value_of(create_empty_object(agent, Value::null())); }
    void set(Value o, std::string_view key, Value v) {
        // A failed ASSERT inside a helper leaves only the helper, so the calling test would go on
        // after the failure is reported.
        ASSERT_TRUE(PropertyStorage::set(agent, o.heap_index(), o, PropertyKey{str(key)},
                                         PropertyDescriptor::data(v, true, true, true)));
    }
    // Answers a fixed text for a promise that is not rejected, so a failed comparison shows that
    // case instead of reading an error from a value that is none.
    std::string rejection(uint32_t p) {
        if (state(p).kind != PromiseStateView::Kind::Rejected) return "(not rejected)";
        return message(state(p).value);
    }
};

TEST_F(ImportCallTest, AnImportedModuleIsLoadedLinkedAndEvaluatedThroughJobs) {
    uint32_t main = module("./main");
    uint32_t dep = recording_module("./dep", 9);
    export_local(dep, "x");
    uint32_t p = import_from(main, str("./dep"));
    // The loader answered inside the call, but linking and evaluation are continued by jobs, so
    // the import cannot be settled yet.
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Pending);
    run_jobs();
    ASSERT_EQ(state(p).kind, PromiseStateView::Kind::Fulfilled) << message(state(p).value);
    EXPECT_EQ(state(p).value.tag(), Tag::Module);
    EXPECT_EQ(calls(), (std::vector<int64_t>{9}));
    EXPECT_EQ(record(dep).status, Status::Evaluated);
    // The referrer recorded the module; a second import answers the same namespace.
    EXPECT_EQ(record(main).loaded_modules.size(), 1u);
    uint32_t q = import_from(main, str("./dep"));
    run_jobs();
    ASSERT_EQ(state(q).kind, PromiseStateView::Kind::Fulfilled);
    // The comparison is by identity, so both imports have to yield one and the same namespace
    // object.
    EXPECT_TRUE(same(state(q).value, state(p).value));
    EXPECT_EQ(calls().size(), 1u);
    // Finished imports have to give their entry back. Either the table holds nothing, or its first
    // entry is marked as free.
    EXPECT_TRUE(agent.heap.modules.dynamic_imports.empty() ||
                !agent.heap.modules.dynamic_imports[0].in_use);
}

TEST_F(ImportCallTest, AnImportOfAModuleThatThrowsRejectsWithTheThrownValue) {
    uint32_t main = module("./main");
    Code thrower;
    thrower.op(I::StoreConstant).u16(0).op(I::Throw);
    module("./throws", thrower, {Value::integer(5)});
    uint32_t p = import_from(main, str("./throws"));
    run_jobs();
    ASSERT_EQ(state(p).kind, PromiseStateView::Kind::Rejected);
    EXPECT_TRUE(same(state(p).value, Value::integer(5)));
    // So does a second import, without running the body again.
    uint32_t q = import_from(main, str("./throws"));
    run_jobs();
    ASSERT_EQ(state(q).kind, PromiseStateView::Kind::Rejected);
    EXPECT_TRUE(same(state(q).value, Value::integer(5)));
}

TEST_F(ImportCallTest, LoadAndLinkFailuresRejectTheImport) {
    uint32_t main = module("./main");
    uint32_t missing = import_from(main, str("./missing"));
    // No job has run here: the loader fails inside the call, and the import promise is already
    // rejected when the call returns.
    EXPECT_EQ(rejection(missing), "no module ./missing");
    uint32_t bad = module("./bad");
    import(bad, "./main", "nothing", "x");
    uint32_t unlinked = import_from(main, str("./bad"));
    run_jobs();
    EXPECT_EQ(rejection(unlinked), "resolution is null or ambiguous");
    uint32_t nested = module("./nested");
    // ./nested itself is found. Its own request is the one that fails, so the import is rejected
    // with the error of a module further down the graph.
    request(nested, "./also-missing");
    uint32_t deep = import_from(main, str("./nested"));
    run_jobs();
    EXPECT_EQ(rejection(deep), "no module ./also-missing");
}

TEST_F(ImportCallTest, OptionsAreCheckedBeforeTheHostIsAsked) {
    uint32_t main = module("./main");
    module("./dep");
    Value with_string = object();
    set(with_string, "with", str("json"));
    // The key "zz" is not in the loader's supported list, which holds just "type". The last case
    // uses "type", so it passes the key check and reaches the check of the value.
    Value unsupported = object();
    Value unsupported_with = object();
    set(unsupported_with, "zz", str("a"));
    set(unsupported, "with", unsupported_with);
    Value not_string = object();
    Value not_string_with = object();
    set(not_string_with, "type", Value::integer(1));
    set(not_string, "with", not_string_with);
    struct Case {
        const char* what;
        Value options;
        const char* message;
    };
    const Case cases[] = {
        {"a number", Value::integer(5), "import: expected object or undefined, got number"},
        {"null", Value::null(), "import: expected object or undefined, got object"},
        {"a string in with", with_string, "import: expected object or undefined, got string"},
        {"a key the host does not read", unsupported, "Unsupported import attributes"},
        {"a value that is not a string", not_string, "Import attribute value must be a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is cleared for each case, so the check at the end of the loop speaks about this
        // import alone.
        loader.asked.clear();
        uint32_t p = import_from(main, str("./dep"), c.options);
        // Read without running jobs, because bad options reject the promise during the call
        // itself. The error is delivered through the promise, not thrown at the caller.
        EXPECT_EQ(rejection(p), c.message);
        EXPECT_EQ(error_kind(agent, state(p).value), ExceptionType::TypeError);
        EXPECT_TRUE(loader.asked.empty());
    }
}

TEST_F(ImportCallTest, TheRequestCarriesTheSpecifierTextAndSortedAttributes) {
    uint32_t main = module("./main");
    module("1");
    // Both attribute keys used below have to be supported. With the default list, the second
    // import would be rejected before the host is asked.
    loader.supported = {"a", "b"};
    // A number specifier goes through ToString; undefined options are none.
    uint32_t p = import_from(main, Value::integer(1), Value::undefined());
    run_jobs();
    EXPECT_EQ(state(p).kind, PromiseStateView::Kind::Fulfilled);
    ASSERT_EQ(loader.asked.size(), 1u);
    EXPECT_EQ(loader.asked[0].second, "1");
    // Options without "with", or with an empty one, carry no attributes.
    Value empty = object();
    Value with_b_a = object();
    Value attributes = object();
    set(attributes, "b", str("2"));
    set(attributes, "a", str("1"));
    set(with_b_a, "with", attributes);
    // Deferring keeps the requests in `pending`, where their records can be inspected. These two
    // imports are left unanswered.
    loader.deferred = true;
    (void)import_from(main, str("1"), empty);
    (void)import_from(main, str("1"), with_b_a);
    // The module "1" was already loaded for this referrer, and the host is still asked for the
    // import without attributes. Each import() call reaches the host.
    ASSERT_EQ(loader.pending.size(), 2u);
    const ModuleRequestRecord& none =
        agent.heap.modules.requests[HeapIndex<ModuleRequestKind>{loader.pending[0].request}];
    EXPECT_TRUE(none.attributes.empty());
    const ModuleRequestRecord& sorted =
        agent.heap.modules.requests[HeapIndex<ModuleRequestKind>{loader.pending[1].request}];
    ASSERT_EQ(sorted.attributes.size(), 2u);
    // The attributes were set as b, then a, and arrive as a, then b. The host thus sees one order
    // whatever the source wrote.
    EXPECT_EQ(text(agent, sorted.attributes[0].first), "a");
    EXPECT_EQ(text(agent, sorted.attributes[1].first), "b");
    EXPECT_EQ(loader.pending[1].referrer.kind, ModuleReferrerKind::Module);
    EXPECT_EQ(loader.pending[1].referrer.handle, main);
}

TEST_F(ImportCallTest, ImportMetaIsOneNullPrototypeObjectPerModule) {
    uint32_t a = module("./a");
    uint32_t b = module("./b");
    Value meta = module_import_meta(agent, a);
    ASSERT_EQ(meta.tag(), Tag::Object);
    // The first call creates the object and later calls for the same module return it, so
    // properties put on it by the module's code would remain visible.
    EXPECT_TRUE(same(module_import_meta(agent, a), meta));
    EXPECT_FALSE(same(module_import_meta(agent, b), meta));
    std::optional<Value> prototype = Object::internal_prototype(agent, meta);
    // Accepts both ways of saying that there is no prototype: no value at all, or an explicit
    // null.
    EXPECT_TRUE(!prototype || prototype->tag() == Tag::Null);
}

}  // namespace
}  // namespace korva
