/*
 * Builds heap records whose handles sit inside suspended VM state, execution contexts and a realm,
 * runs a collection that moves rows down, and checks that the handles still lead to the same
 * contents. The fixture pairs builders with checkers through labels: a builder stores who plus a
 * role, such as "await key", and the checker compares that text with what the moved handle
 * reaches. A handle sent to a neighbouring row thus shows up as wrong text. Builders return plain
 * C++ values, so a test must attach them to a rooted record or the Agent before collecting, and
 * read indices back from there afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"

namespace korva::heap_gc {
namespace {

// The tag expectation is not fatal: a wrong tag is reported and the row lookup still runs. The
// bytes are copied out by stored length, so the result does not depend on the string row staying
// where it is.
std::string record_rows_text_of(Agent& agent, Value v) {
    EXPECT_EQ(v.tag(), Tag::String);
    Text t = agent.heap.strings[StringIndex{v.heap_index()}].as_text();
    return std::string(reinterpret_cast<const char*>(t.data), t.length);
}

// A suspended run, a context and a function, each holding handles of the
// kinds they name, all made after garbage of those kinds so that every
// handle moves. The same suspension is kept by a generator, by an await
// reaction and (as a parked frame) on the Agent.
struct SuspendedRuns : ::testing::Test {
    // Must be declared before scope: members are destroyed in reverse order, and the RootScope has
    // to end while its Agent still exists.
    Agent agent;
    RootScope scope{agent};

    Value text(const std::string& s) { return String::from_str(agent, s); }
    // Wraps v in an environment with no outer one and a single binding, which is why held can read
    // position 0. The binding has to be created before it is initialized. Its name is an inline
    // small string, so v is the handle under test. Reading the value back through held covers two
    // rewrites at once: the environment index and the value inside the row.
    uint32_t environment_holding(Value v) {
        uint32_t env = push_declarative_environment(agent, EnvironmentIndex::none());
        Value name = Value::small_string("held");
        DeclarativeEnvironment::create_mutable_binding(agent, env, name, false);
        DeclarativeEnvironment::initialize_binding(agent, env, name, v);
        return env;
    }
    Value held(uint32_t env) { return declarative_record(agent, env).bindings.at(0).value; }
    // Gives an object an identity that outlasts a move. Its property m holds the label as a
    // string, so mark_of has to follow the object handle and then the string handle to get the
    // text back.
    Value object_marked(const std::string& s) {
        uint32_t o = create_empty_object(agent, kNoObject);
        EXPECT_TRUE(PropertyStorage::push(agent, o, OrdinaryObject::value_of(o),
                                          PropertyKey{Value::small_string("m")}, text(s), {}));
        return OrdinaryObject::value_of(o);
    }
    std::string mark_of(Value object) {
        EXPECT_EQ(object.tag(), Tag::Object);
        std::optional<StoredProperty> p = OrdinaryObject::get_own_property(
            agent, object.heap_index(), PropertyKey{Value::small_string("m")});
        // A missing property gives empty text, which matches none of the labels, so a handle that
        // lands on an unmarked object fails the comparison instead of dereferencing an empty
        // optional.
        return p ? record_rows_text_of(agent, p->value) : "";
    }
    // Leaves five unreferenced rows in each table it pushes to. Rows made later get higher numbers
    // and must come down once these are dropped: after one round the next generator is number 6,
    // and as the sole survivor it ends up as number 1.
    void garbage() {
        for (int i = 0; i < 5; ++i) {
            text("garbage " + std::to_string(i));
            create_empty_object(agent, kNoObject);
            environment_holding(Value::integer(i));
            agent.heap.functions.builtin.push(BuiltinFunctionRecord{});
            agent.heap.functions.ecmascript.push(ECMAScriptFunctionRecord{});
            agent.heap.generators.generators.push(GeneratorRecord{});
            agent.heap.promises.await_reactions.push(AwaitReactionRecord{});
            Promise::create(agent);
            agent.heap.environments.private_environments.push(PrivateEnvironmentRecord{});
        }
    }

    // Holds handles in ordinary C++ members that no root list knows about. The parts must be moved
    // or copied into a heap record or onto the Agent before a collection; whatever stays behind in
    // a Made is not updated.
    struct Made {
        std::unique_ptr<SuspendedVmState> vm;
        ExecutionContext context;
    };
    // Fills each stack of a suspended run with labelled handles. The round of garbage comes first
    // so that the rows made here lie above dead ones. The two references differ on purpose: one
    // reaches its target through a base object, the other through an environment index.
    Made make(const std::string& who) {
        garbage();
        Made m;
        m.vm = std::make_unique<SuspendedVmState>();
        m.vm->stack = {text(who + " stack"), object_marked(who + " stack object")};
        m.vm->reference_stack = {
            Reference::property(object_marked(who + " base"),
                                PropertyKey::from_string(text(who + " key")), false),
            Reference::variable(
                EnvironmentIndex::declarative(environment_holding(text(who + " variable env"))),
                text(who + " name"), 0, true)};
        // The function is recognized later by its name, so the label goes into the record before
        // the record is pushed and turned into a tagged value by its row number.
        BuiltinFunctionRecord next;
        next.name = text(who + " next");
        m.vm->iterator_stack.push_back(VmIteratorRecord::generic(
            object_marked(who + " iterator"),
            Value::heap(Tag::BuiltinFunction, agent.heap.functions.builtin.push(next).one_based)));
        // A property walk keeps its keys in three separate lists, and each gets its own label, so
        // that a collector pass that skipped one list would be noticed.
        VmIteratorRecord walk =
            VmIteratorRecord::object_properties(object_marked(who + " walk object"));
        walk.properties->visited_list = {PropertyKey::from_string(text(who + " visited key"))};
        walk.properties->pending_keys = {PropertyKey::from_string(text(who + " pending key"))};
        // check reads this list through the arrow operator, so it has to be emplaced here, not
        // left unset.
        walk.properties->remaining_keys.emplace(
            {PropertyKey::from_string(text(who + " remaining key"))});
        m.vm->iterator_stack.push_back(std::move(walk));
        // The second handler has no environments. It covers the case where an index of none must
        // stay none and not be shifted as if it named a row.
        m.vm->exception_handler_stack = {
            ExceptionHandler{
                ExceptionHandlerKind::CatchBlock, 0,
                EnvironmentIndex::declarative(environment_holding(text(who + " catch lexical"))),
                EnvironmentIndex::declarative(environment_holding(text(who + " catch variable")))},
            ExceptionHandler{ExceptionHandlerKind::IgnoreErrorAndNextInstruction, 0, {}, {}}};
        m.context = context(who);
        return m;
    }
    // Builds a context whose handles take several forms: tagged values, environment indices and a
    // bare row number for the private environment. It makes no garbage itself; in the running
    // context's case the rows already dead from earlier rounds are enough to make its rows move.
    ExecutionContext context(const std::string& who) {
        ExecutionContext c;
        c.strict = 1;
        // Row 1 is the realm the test pushes before it builds any context. No realm row precedes
        // it, so the number must be unchanged after the collection.
        c.realm = 1;
        c.lexical_environment =
            EnvironmentIndex::declarative(environment_holding(text(who + " lexical")));
        c.variable_environment =
            EnvironmentIndex::declarative(environment_holding(text(who + " variable")));
        c.this_override = ThisOverride{
            EnvironmentIndex::declarative(environment_holding(text(who + " override env"))),
            text(who + " this")};
        PrivateEnvironmentRecord names;
        names.names = {text(who + " private name")};
        c.private_environment = agent.heap.environments.private_environments.push(names).one_based;
        // The function's closure environment and home object are reachable only by way of
        // c.function, so their labels show that the collector goes on into the function row and
        // does not stop at the context.
        ECMAScriptFunctionRecord f;
        f.name = text(who + " function");
        f.realm = 1;
        f.environment = EnvironmentIndex::declarative(environment_holding(text(who + " closure")));
        f.home_object = object_marked(who + " home");
        c.function =
            Value::heap(Tag::ECMAScriptFunction, agent.heap.functions.ecmascript.push(f).one_based);
        return c;
    }

    // A failed ASSERT leaves only this helper, not the calling test, which goes on to its next
    // check. The size assertions come before the indexing because the fixed positions below rely
    // on them.
    void check(const SuspendedVmState& vm, const std::string& who) {
        ASSERT_EQ(vm.stack.size(), 2u);
        EXPECT_EQ(record_rows_text_of(agent, vm.stack[0]), who + " stack");
        EXPECT_EQ(mark_of(vm.stack[1]), who + " stack object");
        ASSERT_EQ(vm.reference_stack.size(), 2u);
        EXPECT_EQ(mark_of(vm.reference_stack[0].base), who + " base");
        EXPECT_EQ(record_rows_text_of(agent, vm.reference_stack[0].name), who + " key");
        EXPECT_EQ(record_rows_text_of(agent, held(vm.reference_stack[1].environment.index)),
                  who + " variable env");
        EXPECT_EQ(record_rows_text_of(agent, vm.reference_stack[1].name), who + " name");
        ASSERT_EQ(vm.iterator_stack.size(), 2u);
        EXPECT_EQ(mark_of(vm.iterator_stack[0].iterator), who + " iterator");
        Value next = vm.iterator_stack[0].next_method;
        EXPECT_EQ(record_rows_text_of(
                      agent, agent.heap.functions
                                 .builtin[HeapIndex<BuiltinFunctionKind>{next.heap_index()}]
                                 .name),
                  who + " next");
        const ObjectPropertiesIteratorRecord& walk = *vm.iterator_stack[1].properties;
        EXPECT_EQ(mark_of(walk.object), who + " walk object");
        EXPECT_EQ(record_rows_text_of(agent, walk.visited_list.at(0).value), who + " visited key");
        EXPECT_EQ(record_rows_text_of(agent, walk.pending_keys.at(0).value), who + " pending key");
        EXPECT_EQ(record_rows_text_of(agent, walk.remaining_keys->at(0).value),
                  who + " remaining key");
        EXPECT_EQ(record_rows_text_of(
                      agent, held(vm.exception_handler_stack[0].lexical_environment.index)),
                  who + " catch lexical");
        EXPECT_EQ(record_rows_text_of(
                      agent, held(vm.exception_handler_stack[0].variable_environment.index)),
                  who + " catch variable");
        EXPECT_TRUE(vm.exception_handler_stack[1].lexical_environment.is_none());
    }
    // Follows each index to its row, so a number that was changed but now names the wrong row
    // still fails. The override is asserted first because the lines after it dereference the
    // optional.
    void check(const ExecutionContext& c, const std::string& who) {
        EXPECT_EQ(c.realm, 1u);
        EXPECT_EQ(record_rows_text_of(agent, held(c.lexical_environment.index)), who + " lexical");
        EXPECT_EQ(record_rows_text_of(agent, held(c.variable_environment.index)),
                  who + " variable");
        ASSERT_TRUE(c.this_override);
        EXPECT_EQ(record_rows_text_of(agent, held(c.this_override->environment.index)),
                  who + " override env");
        EXPECT_EQ(record_rows_text_of(agent, c.this_override->value), who + " this");
        EXPECT_EQ(
            record_rows_text_of(
                agent,
                agent.heap.environments
                    .private_environments[HeapIndex<PrivateEnvironmentKind>{c.private_environment}]
                    .names.at(0)),
            who + " private name");
        ASSERT_EQ(c.function.tag(), Tag::ECMAScriptFunction);
        const ECMAScriptFunctionRecord& f =
            agent.heap.functions
                .ecmascript[HeapIndex<ECMAScriptFunctionKind>{c.function.heap_index()}];
        EXPECT_EQ(record_rows_text_of(agent, f.name), who + " function");
        EXPECT_EQ(record_rows_text_of(agent, held(f.environment.index)), who + " closure");
        EXPECT_EQ(mark_of(f.home_object), who + " home");
    }
};

// Hands one labelled state to each kind of holder, collects once, and then reads them back
// starting from the roots. Indices taken before the collection, such as await_index and promise,
// are not used after it.
TEST_F(SuspendedRuns, GeneratorsAwaitReactionsContextsAndParkedFramesAreRewritten) {
    agent.heap.realms.push(RealmRecord{});
    // A generator, rooted by its value.
    Made g = make("generator");
    GeneratorRecord generator;
    generator.vm = std::move(g.vm);
    generator.context = g.context;
    // The generator must be in its table before it can be rooted: the scoped value holds only the
    // row number, and the run and context are kept alive through that row.
    ScopedValue generator_root = ScopedValue::scope(
        agent, Value::heap(Tag::Generator,
                           agent.heap.generators.generators.push(std::move(generator)).one_based));
    // An await reaction, reached from a pending promise's reaction.
    Made w = make("await");
    AwaitReactionRecord reaction;
    reaction.vm = std::move(w.vm);
    reaction.context = w.context;
    // The same function is now held in two fields. Both must be rewritten to the same new row,
    // which the same_handle expectation checks later.
    reaction.async_function = w.context.function;
    garbage();
    reaction.promise = Promise::create(agent);
    uint32_t await_index = agent.heap.promises.await_reactions.push(std::move(reaction)).one_based;
    garbage();
    uint32_t promise = Promise::create(agent);
    // The await reaction has no root of its own. The path to it runs from the rooted promise
    // through its fulfill list and a promise reaction to the await index, so a break at any of
    // these steps would lose the suspended run.
    Promise::record(agent, promise)
        .fulfill_reactions.append(create_promise_reaction(
            agent,
            PromiseReactionRecord{std::nullopt, PromiseReactionHandler::of_await(await_index),
                                  PromiseReactionType::Fulfill}));
    ScopedValue promise_root = ScopedValue::scope(agent, Promise::value_of(promise));
    // The running context and a parked frame.
    agent.execution_context_stack.push_back(context("running"));
    Made p = make("parked");
    Vm parked;
    // Only the four stacks are taken over. The context in p is left out and, being unrooted, its
    // function and private environment die in the collection.
    parked.stack = std::move(p.vm->stack);
    parked.reference_stack = std::move(p.vm->reference_stack);
    parked.iterator_stack = std::move(p.vm->iterator_stack);
    parked.exception_handler_stack = std::move(p.vm->exception_handler_stack);
    parked.result = text("parked result");
    parked.reference = Reference::property(object_marked("parked register base"),
                                           PropertyKey::from_string(text("k")), false);
    park_vm(agent, parked);
    garbage();

    ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
    // The handles have to be taken back from the Agent before parked is read, since it was the
    // parked state that the collection could reach.
    unpark_vm(agent, parked);

    const GeneratorRecord& gr =
        agent.heap.generators
            .generators[HeapIndex<GeneratorKind>{generator_root.get(agent).heap_index()}];
    // The record stores its run through a base type. Casting to a reference throws std::bad_cast
    // if the run has another type, so a mismatch cannot end in a null dereference.
    check(dynamic_cast<const SuspendedVmState&>(*gr.vm), "generator");
    check(*gr.context, "generator");
    EXPECT_EQ(agent.heap.generators.generators.size(), 1u);

    const PromiseRecord& pr = Promise::record(agent, promise_root.get(agent).heap_index());
    const PromiseReactionRecord& rr =
        agent.heap.promises.reactions[HeapIndex<PromiseReactionKind>{pr.fulfill_reactions.one}];
    const AwaitReactionRecord& ar =
        agent.heap.promises.await_reactions[HeapIndex<AwaitReactionKind>{rr.handler.index}];
    check(dynamic_cast<const SuspendedVmState&>(*ar.vm), "await");
    check(*ar.context, "await");
    EXPECT_TRUE(ar.async_function.same_handle(ar.context->function));
    EXPECT_EQ(Promise::record(agent, ar.promise).state, PromiseState::Pending);
    EXPECT_EQ(agent.heap.promises.await_reactions.size(), 1u);
    // Six rounds of garbage made 30 promises and the test made two more. The two left are the
    // awaited one, held by the await reaction, and the rooted one.
    EXPECT_EQ(agent.heap.promises.promises.size(), 2u);

    check(agent.execution_context_stack.back(), "running");
    // Repacks the frame so that the checker for suspended runs can be used on it. The result and
    // reference registers have no place in that type and are compared separately.
    SuspendedVmState parked_state;
    parked_state.stack = parked.stack;
    parked_state.reference_stack = parked.reference_stack;
    parked_state.iterator_stack = std::move(parked.iterator_stack);
    parked_state.exception_handler_stack = parked.exception_handler_stack;
    check(parked_state, "parked");
    EXPECT_EQ(record_rows_text_of(agent, *parked.result), "parked result");
    EXPECT_EQ(mark_of(parked.reference->base), "parked register base");
    // Only the contexts' functions and private environments are left (the
    // parked frame's context was not kept).
    EXPECT_EQ(agent.heap.functions.ecmascript.size(), 3u);
    EXPECT_EQ(agent.heap.environments.private_environments.size(), 3u);
}

// Arrays and wrappers without backing objects find their root shapes by
// offset from the realm's first one: the run must follow its shapes when
// shapes that died before it move them down, and stay adjacent.
TEST(RealmRow, TheIntrinsicRootShapesFollowTheirShapes) {
    Agent agent;
    install_object_model(agent);
    RootScope scope(agent);
    // Each object gets a property name of its own, g0 to g19, and is then dropped. This leaves
    // dead shapes ahead of those the realm creates next.
    for (int i = 0; i < 20; ++i) {
        uint32_t o = create_empty_object(agent, kNoObject);
        ASSERT_TRUE(PropertyStorage::push(agent, o, OrdinaryObject::value_of(o),
                                          PropertyKey{Value::small_string("g" + std::to_string(i))},
                                          Value::integer(i), {}));
    }
    const uint32_t realm = create_realm(agent);
    // Copied by value before the collection, because the record itself is rewritten. The later
    // less-than check shows that the run really moved; without it the adjacency loop could pass
    // with nothing shifted.
    const uint32_t before = realm_record(agent, realm).intrinsic_shapes;
    ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
    const RealmRecord& r = realm_record(agent, realm);
    EXPECT_LT(r.intrinsic_shapes, before);
    // The order matters: entry k must be the prototype of the shape at offset k, so number is at 2
    // and string at 3.
    const Value prototypes[4] = {r.object_prototype, r.array_prototype, r.number_prototype,
                                 r.string_prototype};
    for (uint32_t k = 0; k < 4; ++k) {
        // Row numbers start at 1, so an index equal to the table's size is still the last valid
        // row.
        ASSERT_LE(r.intrinsic_shapes + k, agent.heap.shapes.size());
        EXPECT_TRUE(agent.heap.shapes[r.intrinsic_shapes + k].prototype.same_handle(prototypes[k]))
            << k;
    }
}

}  // namespace
}  // namespace korva::heap_gc
