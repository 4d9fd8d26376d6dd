// Iteration run as scripts: for-of over arrays, strings and user iterators,
// closing on break and on throw, for-in walks, and spread.
#include <gtest/gtest.h>

#include <string>
#include <optional>
#include <span>
#include <string_view>

#include "korva/js_allocator/arena.h"
#include "korva/js_parser/parser.h"
#include "korva/js_semantic/semantic.h"
#include "korva/korva_vm/compiler/compile_context.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/iterator_results.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {
namespace {

// The object model's answers to the compiler, for scripts of these tests.
uint32_t cache_for(void*, Agent& agent, PropertyKey key) {
    // The key's lookup cache comes from the agent's heap, so the opaque first argument of the
    // callback goes unused, as it does in the two callbacks below.
    return agent.heap.lookup_caches.cache_for_key(agent, key);
}
// Builds the shape of an object literal by starting from the empty shape for its prototype and
// adding one key at a time. The order of keys is the order of properties: { b: 1, a: 2 } passes
// through the shape with b alone before it reaches the one with b and a.
uint32_t literal_shape(void*, Agent& agent, bool null_prototype, const PropertyKey* keys,
                       uint32_t count) {
    // The prototype comes from the realm of the running context, so a context has to be pushed
    // before a script with a literal is compiled.
    Value prototype =
        null_prototype ? Value::null() : realm_record(agent, current_realm(agent)).object_prototype;
    uint32_t shape = ObjectShape::get_shape_for_prototype(agent, prototype);
    for (uint32_t i = 0; i < count; ++i)
        shape = ObjectShape::add_property(agent, shape, keys[i]).value();
    return shape;
}
Value function_prototype(void*, Agent& agent) {
    return realm_record(agent, current_realm(agent)).function_prototype;
}

// A realm with its intrinsics and globals, and a running script context.
struct ScriptTest : ::testing::Test {
    Agent agent;
    uint32_t realm = 0;

    // The order matters: the object model, interpreter and collector are installed before the
    // realm is created, and the realm has to exist before a context can name it. The context is
    // pushed before the globals are bound and stays for the whole test, since the callbacks and
    // behaviours here ask for the current realm.
    ScriptTest() {
        install_object_model(agent);
        install_interpreter(agent);
        heap_gc::install_collector(agent);
        realm = create_realm(agent);
        ExecutionContext context;
        context.realm = realm;
        // Lexical and variable environment are both the realm's global environment, so scripts run
        // as top-level code and their var declarations outlive a single run.
        context.lexical_environment =
            EnvironmentIndex::global(realm_record(agent, realm).global_environment);
        context.variable_environment = context.lexical_environment;
        context.strict = 0;
        push_execution_context(agent, context);
        EXPECT_TRUE(set_default_global_bindings(agent, realm));
        // The counters and answers are static and outlive a fixture, so every test has to put them
        // back to their defaults here.
        closed = 0;
        steps = 0;
        return_answer = Answer::Object;
        next_answer = Answer::Object;
    }

    Value object(Value prototype) {
        return OrdinaryObject::value_of(create_empty_object(agent, prototype));
    }
    Value object() { return object(realm_record(agent, realm).object_prototype); }
    PropertyKey key(std::string_view text) {
        return PropertyKey::from_string(String::from_str(agent, text));
    }
    // Properties are writable and configurable; enumerability is the one attribute a test can turn
    // off. A failed ASSERT_TRUE leaves this helper but not the test that called it.
    void define(Value o, PropertyKey k, Value v, bool enumerable = true) {
        ASSERT_TRUE(PropertyStorage::set(agent, o.heap_index(), o, k,
                                         PropertyDescriptor::data(v, true, enumerable, true)));
    }
    Value builtin(BuiltinBehaviour behaviour) {
        return create_builtin_function(agent, behaviour,
                                       BuiltinFunctionArgs{Value::empty(), "", 0, realm, ""});
    }
    void global(std::string_view name, Value v) {
        define(realm_record(agent, realm).global_object, key(name), v);
    }

    // What the test iterator's next and return answer.
    enum class Answer : uint8_t { Object, Primitive, Throw };
    // Builtin behaviours are plain functions with no pointer to the fixture, so what they count
    // and what they should answer is kept in static members. The answers are read at call time,
    // which lets a test change them between runs without building a new iterable.
    static inline int closed = 0;
    static inline int steps = 0;
    static inline Answer return_answer = Answer::Object;
    static inline Answer next_answer = Answer::Object;

    // Counts the call before choosing the answer, so a failing step is counted too. Calls 1 to 3
    // give the values 1, 2, 3 with done false; call 4 gives the value 4 with done true, and a
    // consumer that wrongly used the value of a finished result would show that 4.
    static JsResult<Value> next_of_three(Agent& agent, Value, std::span<Value>, Value) {
        ++steps;
        if (next_answer == Answer::Primitive) return Value::integer(1);
        if (next_answer == Answer::Throw)
            return fail(
                throw_exception_with_static_message(agent, ExceptionType::Error, "from next"));
        // The value is the shared counter, not a position held by the iterator. A test that starts
        // a second loop sets steps to 0 first, or the new loop goes on from where the last one
        // stopped.
        return create_iter_result_object(agent, current_realm(agent), Value::integer(steps),
                                         steps > 3);
    }
    // Counts before it answers, so closed also includes calls that throw or return a primitive.
    // The object it returns on success is empty: being an object is what matters.
    static JsResult<Value> counted_return(Agent& agent, Value, std::span<Value>, Value) {
        ++closed;
        if (return_answer == Answer::Primitive) return Value::integer(5);
        if (return_answer == Answer::Throw)
            return fail(
                throw_exception_with_static_message(agent, ExceptionType::Error, "from return"));
        return OrdinaryObject::value_of(
            create_empty_object(agent, realm_record(agent, current_realm(agent)).object_prototype));
    }
    // Used as Symbol.iterator, this makes an object its own iterator, so next and return are
    // looked up on the object itself.
    static JsResult<Value> this_value_behaviour(Agent&, Value this_value, std::span<Value>, Value) {
        return this_value;
    }

    // The global `iterable`: its Symbol.iterator answers the object itself,
    // whose next yields 1, 2, 3 and whose return (unless `with_return` is
    // false) counts its calls; `next` may be given as a plain value.
    void make_iterable(bool with_return = true, std::optional<Value> next = std::nullopt) {
        Value it = object();
        define(it, well_known_key(WellKnownSymbol::Iterator), builtin(this_value_behaviour));
        define(it, key("next"), next.value_or(builtin(next_of_three)));
        if (with_return) define(it, key("return"), builtin(counted_return));
        global("iterable", it);
    }

    // The completion value of the script as text, or "throws <message>".
    std::string run(std::string_view source) {
        Arena arena;
        // The parser is given this copy and the arena, and both live until the function returns,
        // so the syntax tree stays valid while it is analysed and compiled.
        std::string text(source);
        js_parser::ParseResult parsed =
            js_parser::Parser::parse(js_parser::ParseRequest{{}, {}, arena, text, std::nullopt});
        EXPECT_TRUE(parsed.errors.empty()) << source;
        js_semantic::SemanticResult semantic =
            js_semantic::SemanticBuilder::build({}, parsed.program);
        bytecode::CompileServices services;
        services.lookup_cache_for_key = cache_for;
        services.shape_for_object_literal = literal_shape;
        services.function_prototype = function_prototype;
        const uint32_t exe = bytecode::compile_script(agent, services, parsed.program, semantic);
        Vm vm = Vm::create(agent);
        ExecutionResult result = Vm::run(agent, vm, exe);
        Vm::release_buffers(agent, vm);
        const bool thrown = result.kind == ExecutionResultKind::Throw;
        Value value = result.value;
        // Only a thrown object is asked for its message. A thrown primitive is shown as it is, so
        // an uncaught throw 'body' would read "throws body". If reading the message fails, the
        // thrown object itself is converted instead.
        if (thrown && value.is_object()) {
            JsResult<Value> message = Object::internal_get(
                agent, value, PropertyKey::from_string(Value::small_string("message")), value);
            if (message) value = *message;
        }
        JsResult<Value> shown = to_string(agent, value);
        std::string out =
            shown ? bytecode::string_value_text(agent, *shown) : std::string("<unprintable>");
        return thrown ? "throws " + out : out;
    }
};

struct Case {
    const char* what;
    const char* source;
    const char* expected;
};

// Cases run in order in one realm, so a case sees the globals and prototype changes of those
// before it. A mismatch is reported with its description and source, and the remaining cases still
// run.
void run_cases(ScriptTest& t, std::initializer_list<Case> cases) {
    for (const Case& c : cases)
        EXPECT_EQ(t.run(c.source), c.expected) << c.what << "\n" << c.source;
}

// The walk compares its index with the current length at each step. For the growing array, 1
// appends 3 and 2 appends 4, then 3 and 4 append nothing, giving "1234". For the emptied one,
// index 1 is no longer below length 0, so the loop ends after the first element.
TEST_F(ScriptTest, ForOfWalksArraysByIndex) {
    run_cases(
        *this,
        {
            {"a hole reads undefined", "var s = ''; for (var x of [1, , 3]) s += x + ','; s",
             "1,undefined,3,"},
            {"an array that grows is walked to its new end",
             "var a = [1, 2]; var s = ''; for (var x of a) { if (x < 3) a[a.length] = x + 2; s += "
             "x; } s",
             "1234"},
            {"an emptied array ends at the next step",
             "var a = [1, 2, 3]; var s = ''; for (var x of a) { s += x; a.length = 0; } s", "1"},
            {"break and continue",
             "var s = ''; for (var x of [1, 2, 3, 4]) { if (x == 2) continue; if (x == 4) break; s "
             "+= x; } s",
             "13"},
            {"a fresh binding per iteration", "var s = ''; { for (let x of [5, 6]) s += x; } s",
             "56"},
            {"nested loops",
             "var s = ''; for (var x of [1, 2]) for (var y of [3, 4]) s += x * y + ','; s",
             "3,4,6,8,"},
            {"an array nested in itself",
             "var a = [0]; a[0] = a; var n = 0; for (var x of a) for (var y of x) n++; n", "1"},
        });
}

TEST_F(ScriptTest, ReplacingTheArrayIteratorMethodIsObserved) {
    make_iterable();
    // The array's own Symbol.iterator answers the array, whose "next" is
    // not callable.
    EXPECT_EQ(
        run("var a = [7, 8]; a[Symbol.iterator] = iterable[Symbol.iterator]; for (var x of a);"),
        "throws not a function");
    // A null method counts as a missing one, so this fails before any iterator exists, with the
    // same message as iterating a number. The case above gets its iterator and fails on calling
    // next.
    EXPECT_EQ(run("var a = [7, 8]; a[Symbol.iterator] = null; for (var x of a);"),
              "throws Iterator method cannot be undefined");
}

TEST_F(ScriptTest, UserIteratorsRunToTheirEnd) {
    make_iterable();
    EXPECT_EQ(run("var s = ''; for (var x of iterable) s += x; s"), "123");
    // Three steps with a value and one that reports done. A loop that runs to the end does not
    // call return, which is why closed stays 0.
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(closed, 0);
}

// The closed count runs on through the three parts: 1 after the break, 2 after the throw, and
// still 2 after the last part, whose iterator has no return method.
TEST_F(ScriptTest, BreakAndThrowCallReturnOnce) {
    make_iterable();
    EXPECT_EQ(run("for (var x of iterable) if (x == 2) break; x"), "2");
    EXPECT_EQ(closed, 1);
    make_iterable();
    steps = 0;
    EXPECT_EQ(run("try { for (var x of iterable) throw 'body'; } catch (e) { e }"), "body");
    EXPECT_EQ(closed, 2);
    make_iterable(false);
    // The throwing loop left steps at 1. Without this reset the next loop would begin with the
    // value 2 and x would not be 1.
    steps = 0;
    EXPECT_EQ(run("for (var x of iterable) break; x"), "1");
    EXPECT_EQ(closed, 2);
}

// When a loop is left by break, a return that throws or answers a primitive turns the exit into an
// error. When it is left by a throw, the body's exception wins and whatever return does is
// dropped. In every row return is called exactly once.
TEST_F(ScriptTest, WhatReturnAnswersDecidesTheExit) {
    struct ReturnCase {
        Answer answer;
        const char* source;
        const char* expected;
    };
    const ReturnCase cases[] = {
        {Answer::Primitive, "for (var x of iterable) break;",
         "throws iterator.return() returned a non-object value"},
        {Answer::Throw, "for (var x of iterable) break;", "throws from return"},
        {Answer::Throw, "try { for (var x of iterable) throw 'body'; } catch (e) { e }", "body"},
        {Answer::Primitive, "try { for (var x of iterable) throw 'body'; } catch (e) { e }",
         "body"},
        {Answer::Object, "for (var x of iterable) break; x", "1"},
    };
    for (const ReturnCase& c : cases) {
        return_answer = c.answer;
        steps = 0;
        closed = 0;
        make_iterable();
        EXPECT_EQ(run(c.source), c.expected) << c.source;
        EXPECT_EQ(closed, 1) << c.source;
    }
}

// Separates failures of the iterator's own steps, after which return is not called, from failures
// to obtain an iterator at all.
TEST_F(ScriptTest, IteratorProtocolErrors) {
    next_answer = Answer::Primitive;
    make_iterable();
    EXPECT_EQ(run("for (var x of iterable);"), "throws Iterator returned a non-object result");
    next_answer = Answer::Throw;
    make_iterable();
    EXPECT_EQ(run("try { for (var x of iterable); } catch (e) { e.message }"), "from next");
    // A failed step finishes the iterator: nothing closes it.
    EXPECT_EQ(closed, 0);
    next_answer = Answer::Object;
    // With next set to the number 1 the iterator is still obtained; the error comes when the loop
    // tries to call it.
    make_iterable(true, Value::integer(1));
    EXPECT_EQ(run("for (var x of iterable);"), "throws not a function");
    EXPECT_EQ(closed, 0);
    // The number 5 can be converted to an object but has no iterator method, while undefined
    // already fails at the conversion, hence the two messages.
    EXPECT_EQ(run("for (var x of 5);"), "throws Iterator method cannot be undefined");
    EXPECT_EQ(run("for (var x of undefined);"),
              "throws Argument cannot be converted into an object");
}

// remove(o, key): [[Delete]] from script, which has no delete operator yet.
JsResult<Value> remove_behaviour(Agent& agent, Value, std::span<Value> args, Value) {
    JsResult<bool> gone =
        Object::internal_delete(agent, args[0], PropertyKey::from_string(args[1]));
    KORVA_RETURN_IF_ERROR(gone);
    return Value::boolean(*gone);
}

// The result tells the possible mistakes apart: if the deleted o.b still hid the inherited one the
// text would be "ac", and if o.c hid nothing it would be "acbc".
TEST_F(ScriptTest, ForInSkipsKeysDeletedBeforeTheyAreReached) {
    global("remove", builtin(remove_behaviour));
    Value prototype = object();
    define(prototype, key("b"), Value::integer(1));
    define(prototype, key("c"), Value::integer(1));
    Value o = object(prototype);
    define(o, key("a"), Value::integer(1));
    define(o, key("b"), Value::integer(2));
    define(o, key("c"), Value::integer(3));
    global("o", o);
    // o.b goes before it is reached: it hides nothing, so the prototype's b
    // is visited; o.c stays and hides the prototype's c.
    EXPECT_EQ(run("var s = ''; for (var k in o) { if (k == 'a') remove(o, 'b'); s += k; } s"),
              "acb");
}

// Integer keys come first in ascending order, then string keys in the order they were added, then
// inherited keys. So { b, a, 1, 0 } walks as 0, 1, b, a, and the last case gives own 0 and q
// before the prototype's p.
TEST_F(ScriptTest, ForInWalksKeysInOrder) {
    run_cases(
        *this,
        {
            {"a literal's integer keys first",
             "var s = ''; for (var k in { b: 1, a: 2, 1: 0, 0: 0 }) s += k + ','; s", "0,1,b,a,"},
            {"integer keys first, as strings",
             "var o = []; o.b = 1; o.a = 2; o[1] = 0; o[0] = 0; var s = ''; for (var k in o) s += "
             "typeof k + k + ','; s",
             "string0,string1,stringb,stringa,"},
            {"a key added during the walk is not visited",
             "var o = []; o.a = 1; var s = ''; for (var k in o) { o.b = 1; s += k; } s", "a"},
            {"symbols are never keys",
             "var o = []; o.a = 1; o[Symbol.iterator] = 1; var s = ''; for (var k in o) s += k; s",
             "a"},
            {"a string's indexes", "var s = ''; for (var k in 'ab') s += k; s", "01"},
            {"undefined and null run no body",
             "var n = 0; for (var k in null) n++; for (var k in undefined) n++; n", "0"},
            {"break leaves the walk",
             "var o = []; o.a = 1; o.b = 2; var s = ''; for (var k in o) { s += k; break; } s",
             "a"},
            // Last: it leaves Array.prototype.p for the cases after it.
            {"inherited keys after own ones",
             "Array.prototype.p = 1; var o = [5]; o.q = 2; var s = ''; for (var k in o) s += k; s",
             "0qp"},
        });
}

// The own x is not enumerable, so it is not visited, yet it still hides the prototype's x. Own z
// comes first and inherited y second; without the hiding the text would be "zxy".
TEST_F(ScriptTest, ForInNonEnumerableOwnKeysHideInheritedOnes) {
    Value prototype = object();
    define(prototype, key("x"), Value::integer(1));
    define(prototype, key("y"), Value::integer(2));
    Value o = object(prototype);
    define(o, key("x"), Value::integer(3), false);
    define(o, key("z"), Value::integer(4));
    global("shadowed", o);
    EXPECT_EQ(run("var s = ''; for (var k in shadowed) s += k; s"), "zy");
}

// Spread turns a hole into a real element holding undefined, which is why 1 in a is true. The user
// iterator is run until done, so nothing is left to close.
TEST_F(ScriptTest, SpreadTakesEveryValue) {
    make_iterable();
    run_cases(*this,
              {
                  {"spread of an array with a hole",
                   "var a = [...[1, , 3]]; a.length + ':' + (1 in a) + ':' + a[2]", "3:true:3"},
                  {"spread of a user iterator",
                   "var a = [...iterable]; a.length + ':' + a[0] + a[2]", "3:13"},
              });
    EXPECT_EQ(closed, 0);
}

// Most cases declare s outside the block, since the let names end with the block and the script's
// last expression still has to read the result.
TEST_F(ScriptTest, ArrayPatternsBindFromTheIterator) {
    run_cases(
        *this,
        {
            {"a missing element is undefined", "var s; { let [a, b] = [1]; s = a + ':' + b; } s",
             "1:undefined"},
            {"elisions skip values", "var s; { let [, , c] = [1, 2, 3]; s = c; } s", "3"},
            {"a rest after the end is empty",
             "var s; { let [a, ...r] = [1]; s = a + ':' + r.length; } s", "1:0"},
            {"a rest takes what is left",
             "var s; { let [a, ...r] = [1, 2, 3]; s = r.length + ':' + r[0] + r[1]; } s", "2:23"},
            {"a nested array pattern", "var s; { let [[x, y], z] = [[1, 2], 3]; s = x + y + z; } s",
             "6"},
            {"var patterns assign", "var [p, q] = [4, 5]; p + q", "9"},
            {"a hole takes the general step", "var s; { let [a, b] = [, 2]; s = a + ':' + b; } s",
             "undefined:2"},
            {"a nested object pattern over undefined", "{ let [{ x }] = [undefined]; }",
             "throws Argument cannot be converted into an object"},
        });
}

// A pattern closes its iterator when it has all its values before seeing done. One name takes one
// step and closes; four names reach the done step, as does a rest element, so closed stays at 1
// through both.
TEST_F(ScriptTest, ArrayPatternsCloseIteratorsTheyDoNotFinish) {
    make_iterable();
    EXPECT_EQ(run("var s; { let [a] = iterable; s = a; } s"), "1");
    EXPECT_EQ(closed, 1);
    make_iterable();
    steps = 0;
    // The fourth step is done and carries the value 4, but d is undefined: the value of a finished
    // result is not bound.
    EXPECT_EQ(run("var s; { let [a, b, c, d] = iterable; s = '' + a + b + c + d; } s"),
              "123undefined");
    EXPECT_EQ(closed, 1);
    make_iterable();
    steps = 0;
    EXPECT_EQ(run("var s; { let [a, ...r] = iterable; s = a + ':' + r.length; } s"), "1:2");
    EXPECT_EQ(closed, 1);
    // Binding a succeeds here; the error comes from closing the iterator afterwards, and there is
    // no earlier exception for it to give way to.
    return_answer = Answer::Primitive;
    make_iterable();
    steps = 0;
    EXPECT_EQ(run("{ let [a] = iterable; }"),
              "throws iterator.return() returned a non-object value");
    next_answer = Answer::Throw;
    // The case before called return once more, so the count has to restart for the check that a
    // throwing next leads to no close. Steps needs no reset, since next throws before using it.
    closed = 0;
    make_iterable();
    EXPECT_EQ(run("{ let [a, b] = iterable; }"), "throws from next");
    EXPECT_EQ(closed, 0);
}

TEST_F(ScriptTest, ObjectPatternsReadKeysAndCollectTheRest) {
    Value source = object();
    define(source, key("a"), Value::integer(1));
    define(source, key("b"), Value::integer(2));
    // The rest must pass over this key because it is not enumerable. If it were copied, the walk
    // over r would show "hidden" between "b" and "list".
    define(source, key("hidden"), Value::integer(3), false);
    const Value seven[] = {Value::integer(7)};
    define(source, key("list"), create_array_from_list(agent, seven));
    global("source", source);
    // In the first case a is taken by name, so the rest holds b and list; the text is "b", "list",
    // ":", then 1 and 2. With the array ['p', 'q'], key 0 is read as an integer key and must be
    // excluded as one, leaving only 1 in the rest.
    run_cases(
        *this,
        {
            {"the rest leaves out the keys read",
             "var s = ''; { let { a, ...r } = source; for (var k in r) s += k; s += ':' + a + r.b; "
             "} s",
             "blist:12"},
            {"the rest of a literal",
             "var s = ''; { let { a, ...r } = { a: 1, b: 2 }; for (var k in r) s += k + r[k]; } s",
             "b2"},
            {"a renamed key", "var s; { let { b: x } = source; s = x; } s", "2"},
            {"a string is converted", "var s; { let { length } = 'abc'; s = length; } s", "3"},
            {"null is refused", "{ const { a } = null; }",
             "throws Argument cannot be converted into an object"},
            {"an integer key is left out of the rest",
             "var s = ''; { let { 0: x, ...r } = ['p', 'q']; for (var k in r) s += k; s += x; } s",
             "1p"},
            {"var patterns assign", "var { a, b } = source; a + b", "3"},
            {"a nested array pattern", "var s; { let { list: [x] } = source; s = x; } s", "7"},
        });
}

}  // namespace
}  // namespace korva
