/*
 * Builds an agent whose hooks point back to the host, gives its realms their globals, and runs
 * module files and queued jobs to an outcome. The engine calls back through plain functions that
 * get the host as their data pointer: jobs go into a queue that run_jobs empties, and module
 * requests go to module_for_path, which remembers compiled files by path. A realm has to be
 * created first, because jobs and error texts that start with no execution context borrow it. Code
 * that pushes a context pops it before returning, so the caller finds the stack level.
 */
#include "tools/korva_shell/shell_host.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/script/compile_services.h"
#include "korva/korva_vm/script/module_compile.h"
#include "korva/korva_vm/script/script.h"
#include "korva/korva_vm/string/strings.h"

namespace korva::shell {

namespace {

// A missing argument reads as undefined, as in a script function, so the builtins below need no
// check of the argument count.
Value argument(std::span<Value> arguments, size_t i) {
    return i < arguments.size() ? arguments[i] : Value::undefined();
}

// The realm of the running builtin.
uint32_t running_realm(Agent& agent) {
    // The stack must not be empty. While a builtin runs, the top context has the realm the builtin
    // was created in, which is how evalScript of another realm's host object runs its source
    // there.
    return agent.execution_context_stack.back().realm;
}

// Every argument's string, joined by one space, as one line.
JsResult<Value> print_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    std::string line;
    // At least one round is made, so print() converts the missing first argument and writes
    // "undefined" instead of an empty line.
    for (size_t i = 0; i < std::max<size_t>(arguments.size(), 1); ++i) {
        auto s = to_string(agent, argument(arguments, i));
        // The line is handed over only after the last conversion, so print('a', Symbol()) throws
        // and prints nothing, not even the "a".
        if (!s) return fail(s.error());
        if (i > 0) line += ' ';
        line += text_for_message(agent, *s);
    }
    host_of(agent).print_line(line);
    return Value::undefined();
}

JsResult<Value> create_realm_behaviour(Agent& agent, Value, std::span<Value>, Value) {
    ShellHost& host = host_of(agent);
    // The caller's realm stays the running one; the new realm is reached through the "$262" object
    // answered here, whose "global" leads to its global object.
    return host.host_object(host.create_shell_realm());
}

JsResult<Value> eval_script_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    auto s = to_string(agent, argument(arguments, 0));
    if (!s) return fail(s.error());
    const std::string source = script::text_of_string(agent, *s);
    // The script's completion value or thrown error becomes the result of the call, so source that
    // does not parse reaches the caller as a SyntaxError it can catch.
    return script::run_script(agent, running_realm(agent), source);
}

JsResult<Value> detach_array_buffer_behaviour(Agent& agent, Value, std::span<Value> arguments,
                                              Value) {
    const Value buffer = argument(arguments, 0);
    // The tag is checked first because the heap index is then used as an index of array buffers;
    // another kind of value would name an unrelated record.
    if (buffer.tag() != Tag::ArrayBuffer)
        return fail(throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                                        "detachArrayBuffer needs an ArrayBuffer"));
    detach_array_buffer(agent, buffer.heap_index());
    return Value::null();
}

// A collection at the interpreter's next safe point, where every value the
// running code holds is parked where the collector sees it.
JsResult<Value> gc_behaviour(Agent& agent, Value, std::span<Value>, Value) {
    agent.collection_threshold = 0;
    return Value::undefined();
}

// One function serves both the promise hook and the finalization cleanup hook, so the two kinds of
// job share one queue and run in the order they were queued.
void enqueue_job(void* data, const Job& job) {
    static_cast<ShellHost*>(data)->enqueue(job);
}

// The file a module's host value names.
const std::string* module_path(Agent& agent, uint32_t module) {
    // The cast relies on module_for_path, which stores a std::string as the host value of the
    // modules it compiles. Another kind of host value on a module would break it.
    return static_cast<const std::string*>(source_text_module(agent, module).host_defined.get());
}

// HostLoadImportedModule: "./x" and "../x" name a file beside the
// importing module's file (a script's or realm's import looks beside the
// file being run); the answer comes at once.
void load_imported_module(void* data, Agent& agent, ModuleReferrer referrer, uint32_t request,
                          const ModuleHostDefined&, ModuleLoadPayload payload) {
    ShellHost& host = *static_cast<ShellHost*>(data);
    const std::string specifier = text_for_message(
        agent, agent.heap.modules.requests[HeapIndex<ModuleRequestKind>{request}].specifier);
    // This folder and realm serve a script's or realm's import; a module as referrer replaces the
    // realm, and the folder too when it has a path.
    std::filesystem::path folder = host.script_folder();
    uint32_t realm = running_realm(agent);
    if (referrer.kind == ModuleReferrerKind::Module) {
        if (const std::string* path = module_path(agent, referrer.handle))
            folder = std::filesystem::path(*path).parent_path();
        realm = source_text_module(agent, referrer.handle).realm;
    }
    if (!specifier.starts_with("./") && !specifier.starts_with("../")) {
        // Failures are handed to the engine as the result of the load and not returned, so they
        // reject the import. Each path through this function finishes the request exactly once.
        finish_loading_imported_module(
            agent, referrer, request, payload,
            fail(throw_exception_with_message(
                agent, ExceptionType::TypeError,
                "Cannot find module '" + specifier + "': only ./ and ../ names load")));
        return;
    }
    // A module sub/middle.js that imports "./leaf.js" asks for sub/./leaf.js; module_for_path
    // reduces that to the same key as "./sub/leaf.js" asked for from the folder above.
    const ShellHost::ModuleFile file = host.module_for_path((folder / specifier).string(), realm);
    if (!file.error.is_empty()) {
        finish_loading_imported_module(agent, referrer, request, payload,
                                       fail(JsError{file.error}));
        return;
    }
    finish_loading_imported_module(agent, referrer, request, payload, file.module);
}

JsResult<> define_method(Agent& agent, uint32_t realm, Value object, std::string_view name,
                         uint32_t length, BuiltinBehaviour behaviour) {
    const Value f = create_builtin_function(
        agent, behaviour, {.name = name, .length = length, .realm = realm, .prefix = {}});
    // The three flags are writable, enumerable and configurable, so scripts can replace or delete
    // these functions but do not meet them when they enumerate the object.
    auto r = Object::internal_define_own_property(agent, object, intrinsic_key(agent, name),
                                                  PropertyDescriptor::data(f, true, false, true));
    if (!r) return fail(r.error());
    return {};
}

}  // namespace

ShellHost& host_of(Agent& agent) {
    // Valid only for an agent made by the ShellHost constructor, which stores its own address in
    // the hooks.
    return *static_cast<ShellHost*>(agent.host_hooks.data);
}

// The hooks are filled in before the agent is made from them, and the object model, interpreter
// and collector are installed before a realm can be created. The agent gets the addresses of this
// host and of its loader_ member, so the host has to stay at one place in memory, and copying it
// is deleted.
ShellHost::ShellHost(std::function<void(std::string_view)> out) : out_(std::move(out)) {
    AgentOptions options;
    options.host_hooks.data = this;
    options.host_hooks.enqueue_promise_job = enqueue_job;
    options.host_hooks.enqueue_finalization_cleanup_job = enqueue_job;
    loader_.data = this;
    loader_.load_imported_module = load_imported_module;
    options.host_hooks.module_loader = &loader_;
    agent_ = std::make_unique<Agent>(options);
    install_object_model(*agent_);
    install_interpreter(*agent_);
    heap_gc::install_collector(*agent_);
}

void ShellHost::collect_at_every_safepoint() {
    heap_gc::install_collector_at_every_safepoint(*agent_);
}

uint32_t ShellHost::create_shell_realm() {
    Agent& agent = *agent_;
    const uint32_t realm = create_realm(agent);
    // Zero stands for "no realm yet". The first realm is kept for jobs and error texts that begin
    // outside a run; later calls, such as those from createRealm, leave it unchanged.
    if (first_realm_ == 0) first_realm_ = realm;
    // The new realm is made the running one while its globals are defined. The caller may have no
    // context at all, as in main, or be a script of another realm, so the pop below restores what
    // was there.
    ExecutionContext context;
    context.realm = realm;
    agent.execution_context_stack.push_back(context);
    const Value global = realm_record(agent, realm).global_object;
    const Value host = OrdinaryObject::value_of(
        create_empty_object(agent, realm_record(agent, realm).object_prototype));
    // Fixed tables on fresh objects: a refusal breaks an invariant.
    auto check = [](const JsResult<>& r) {
        // The check panics instead of returning an error, so a realm handle that is answered has
        // its full set of globals.
        if (!r) panic("the shell's globals could not be defined");
    };
    check(define_method(agent, realm, global, "print", 1, print_behaviour));
    check(define_method(agent, realm, host, "createRealm", 0, create_realm_behaviour));
    check(define_method(agent, realm, host, "detachArrayBuffer", 1, detach_array_buffer_behaviour));
    check(define_method(agent, realm, host, "evalScript", 1, eval_script_behaviour));
    check(define_method(agent, realm, host, "gc", 0, gc_behaviour));
    // The global object and "$262" refer to each other, so a script holding either one of a
    // foreign realm can reach the other.
    auto g =
        Object::internal_define_own_property(agent, host, intrinsic_key(agent, "global"),
                                             PropertyDescriptor::data(global, true, false, true));
    check(g ? JsResult<>() : fail(g.error()));
    auto d =
        Object::internal_define_own_property(agent, global, intrinsic_key(agent, "$262"),
                                             PropertyDescriptor::data(host, true, false, true));
    check(d ? JsResult<>() : fail(d.error()));
    agent.execution_context_stack.pop_back();
    return realm;
}

Value ShellHost::host_object(uint32_t realm) {
    const Value global = realm_record(*agent_, realm).global_object;
    auto d = Object::try_get_own_property(*agent_, global, intrinsic_key(*agent_, "$262"));
    // Scripts can overwrite or delete "$262", so this answers the value it has now. A failed read,
    // a missing property and a property without a value all give undefined.
    if (!d || !*d || !**d || (**d)->value.is_empty()) return Value::undefined();
    return (**d)->value;
}

JsResult<> ShellHost::run_jobs() {
    Agent& agent = *agent_;
    while (!jobs_.empty()) {
        // The job is copied and taken off the queue before it runs, because running it may add
        // jobs to the same queue, and a job that throws must not be met again by the next call.
        // With a and b queued, and a queueing c, the order is a, b, c.
        const Job job = jobs_.front();
        jobs_.pop_front();
        // A job runs with a realm entered: outside any run the first one (a
        // job with a realm of its own enters that one on top).
        const bool outside = agent.execution_context_stack.empty();
        if (outside) {
            ExecutionContext context;
            context.realm = first_realm_;
            agent.execution_context_stack.push_back(context);
        }
        auto r = run_job(agent, job);
        // The pop comes before the error check, so the stack is level again whether the job threw
        // or not.
        if (outside) agent.execution_context_stack.pop_back();
        if (!r) return r;
    }
    return {};
}

ShellHost::ModuleFile ShellHost::module_for_path(const std::string& path, uint32_t realm) {
    Agent& agent = *agent_;
    std::error_code ec;
    // Paths that spell the same file differently, with "./", ".." or symbolic links, give one key.
    // The file is thus compiled once, and its importers share one module and its state.
    const std::string key = std::filesystem::weakly_canonical(path, ec).string();
    if (auto found = modules_by_path_.find(key); found != modules_by_path_.end())
        return {found->second, {}, {}};
    std::ifstream in(key, std::ios::binary);
    if (ec || !in) {
        // The message has the path as it was asked for, not the canonical key. A failure to form
        // the key and a failure to open the file are answered alike.
        const std::string message = "Cannot find module '" + path + "'";
        // The start of the text matters: run_module_file looks for "TypeError" there to tell a
        // file that could not be read from one that did not compile.
        return {0, throw_exception_with_message(agent, ExceptionType::TypeError, message).value,
                "TypeError: " + message};
    }
    std::ostringstream text;
    text << in.rdbuf();
    ModuleOptions options;
    options.realm = realm;
    // The canonical path travels with the module, so that load_imported_module can find the folder
    // its own imports start from.
    options.host_defined = std::make_shared<std::string>(key);
    options.services = &script::engine_compile_services();
    auto compiled = compile_module(agent, String::from_str(agent, text.str()), options);
    if (!compiled) {
        // Only the first of the compile errors is reported, with a general text for an empty list.
        const std::string message = compiled.error().empty()
                                        ? std::string("invalid module")
                                        : std::string(compiled.error()[0].message());
        return {0, throw_exception_with_message(agent, ExceptionType::SyntaxError, message).value,
                "SyntaxError: " + message};
    }
    // Only compiled modules are remembered. A file that failed is read and compiled again at the
    // next request and gives a new error object.
    modules_by_path_.emplace(key, *compiled);
    return {*compiled, {}, {}};
}

// The phases run in a fixed order: compile the file, load its imports, link, evaluate, with the
// queue emptied after loading and after evaluation. The phase that fails decides the outcome, and
// main turns that into the exit status.
ShellHost::ModuleRun ShellHost::run_module_file(const std::string& path, uint32_t realm) {
    Agent& agent = *agent_;
    ExecutionContext context;
    context.realm = realm;
    agent.execution_context_stack.push_back(context);
    // Each return below has to go through this, since it takes off the context pushed above.
    const auto finish = [&](ModuleOutcome outcome, Value error, std::string text) {
        agent.execution_context_stack.pop_back();
        return ModuleRun{outcome, error, std::move(text)};
    };
    const ModuleFile file = module_for_path(path, realm);
    // Parse is the outcome only for the file named by the caller. A syntax error in an imported
    // file rejects the loading promise further down and counts as Resolution.
    if (!file.error.is_empty()) {
        const bool unreadable = file.text.starts_with("TypeError");
        return finish(unreadable ? ModuleOutcome::Resolution : ModuleOutcome::Parse, Value::empty(),
                      file.text);
    }
    const uint32_t module = file.module;
    // The promises are rooted: the jobs run script, and so collections.
    RootScope roots(agent);
    const ScopedValue loading = ScopedValue::scope(
        agent, Promise::value_of(load_requested_modules(
                   agent, module, source_text_module(agent, module).host_defined)));
    // The promise's state is read only after the queue is empty, since reactions that settle it
    // may still be waiting there.
    if (auto jobs = run_jobs(); !jobs)
        return finish(ModuleOutcome::Uncaught, jobs.error().value, {});
    const PromiseStateView loaded = promise_get_state(agent, loading.get(agent).heap_index());
    if (loaded.kind == PromiseStateView::Kind::Rejected)
        return finish(ModuleOutcome::Resolution, loaded.value, {});
    // With no jobs left, nothing queued can settle the promise any more, so a pending one is
    // reported as a failure instead of being waited for.
    if (loaded.kind == PromiseStateView::Kind::Pending)
        return finish(ModuleOutcome::Resolution, Value::empty(),
                      "Error: the module graph never finished loading");
    // Linking finds what loading cannot, such as an import of a name that the other module does
    // not export.
    if (auto linked = link_module(agent, module); !linked)
        return finish(ModuleOutcome::Resolution, linked.error().value, {});
    const ScopedValue evaluation =
        ScopedValue::scope(agent, Promise::value_of(evaluate_module(agent, module)));
    // A module with a top-level await goes on in these jobs: "await 1; throw 'x'" rejects the
    // evaluation promise only while they run.
    if (auto jobs = run_jobs(); !jobs)
        return finish(ModuleOutcome::Uncaught, jobs.error().value, {});
    const PromiseStateView evaluated = promise_get_state(agent, evaluation.get(agent).heap_index());
    if (evaluated.kind == PromiseStateView::Kind::Rejected)
        return finish(ModuleOutcome::Uncaught, evaluated.value, {});
    // This is reached by a module such as "await new Promise(() => {})", whose promise nobody
    // settles.
    if (evaluated.kind == PromiseStateView::Kind::Pending)
        return finish(ModuleOutcome::Uncaught, Value::empty(),
                      "Error: the module never finished evaluating");
    return finish(ModuleOutcome::Completed, Value::empty(), {});
}

std::string one_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Bytes are looked at one by one, so CR LF becomes two escapes: "a", CR, LF, "b" is
        // written as a\r\nb.
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
                   (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            // In UTF-8 the two separators are E2 80 A8 and E2 80 A9. The length test above keeps a
            // text that ends in E2 80 from being read past its end; those bytes are copied as they
            // are.
            out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            // Two bytes are skipped here and the loop's own step passes the third.
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ShellHost::uncaught_error_text(Value thrown) {
    Agent& agent = *agent_;
    // Symbols are kept out because their string conversion throws; they get a fixed text below.
    if (!thrown.is_object() && thrown.tag() != Tag::Symbol) {
        auto s = to_string(agent, thrown);
        return s ? text_for_message(agent, *s) : std::string("an uncaught value");
    }
    if (!thrown.is_object()) return "an uncaught symbol";
    // Reads of an error without a backing object ask the running realm
    // for its prototype: outside any run, the first realm answers.
    const bool outside = agent.execution_context_stack.empty();
    if (outside) {
        ExecutionContext context;
        context.realm = first_realm_;
        agent.execution_context_stack.push_back(context);
    }
    // Reading a property can run a getter, and so a collection. The error is therefore rooted and
    // fetched again through the root for each read.
    RootScope roots(agent);
    const ScopedValue error = ScopedValue::scope(agent, thrown);
    // A getter or conversion that throws gives an empty text here, the same as a missing property,
    // so reporting one error does not raise a second.
    const auto text_of = [&](Value object, std::string_view key) -> std::string {
        auto v = get(agent, object, intrinsic_key(agent, key));
        if (!v || v->is_undefined()) return {};
        auto s = to_string(agent, *v);
        return s ? text_for_message(agent, *s) : std::string();
    };
    std::string name = text_of(error.get(agent), "name");
    const std::string message = text_of(error.get(agent), "message");
    // An object without a name (an error class of a script's own, made
    // without Error) is named after its constructor.
    if (name.empty()) {
        auto constructor = get(agent, error.get(agent), intrinsic_key(agent, "constructor"));
        // For an instance of "function Own2(m) { this.message = m; }" made with 'm', the own and
        // inherited "name" are missing, the constructor's name is Own2, and the result is "Own2:
        // m".
        if (constructor && constructor->is_object()) name = text_of(*constructor, "name");
    }
    // The last resort, for instance for {constructor: 5} or an object without a prototype.
    if (name.empty()) name = "Error";
    if (outside) agent.execution_context_stack.pop_back();
    return message.empty() ? name : name + ": " + message;
}

}  // namespace korva::shell
