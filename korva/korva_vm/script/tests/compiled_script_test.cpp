// A compiled script copied out of the agent that compiled it and installed
// into another one, where it runs as if compiled there.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/script/compiled_script.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Engine;

// When script is null, refusal says why; it stays empty after a successful copy and also when the
// source did not compile.
struct Copied {
    std::shared_ptr<const CompiledScript> script;
    std::string refusal;  // "<none>" without a reason text
};

// Compiles without evaluating, because evaluation takes the script's executable and would leave
// nothing to copy. A source that fails to compile records a test failure and gives back an empty
// Copied, so callers check script before they dereference it.
Copied copy_of(Engine& from, std::string_view source) {
    auto compiled = compile_script(from.agent, source, from.realm);
    EXPECT_TRUE(compiled.has_value()) << source;
    if (!compiled) return {};
    auto copy = copy_compiled_script(from.agent, *compiled);
    if (!copy) return {nullptr, copy.error().reason ? std::string(*copy.error().reason) : "<none>"};
    return {*copy, ""};
}

// Each call builds a new engine, so globals declared by one installation cannot collide with those
// of the next. The result is worded as Engine::run words it, with "throws " before a thrown value,
// so the two texts can be compared directly. The value is described while its engine is still
// alive, since it may refer to that engine's heap.
std::string installed_run(const CompiledScript& copy) {
    Engine into;
    JsResult<Value> r = install_compiled_script(into.agent, into.realm, copy);
    if (!r) return "throws " + into.describe(r.error().value);
    return into.describe(*r);
}

TEST(CompiledScript, RunsTheSameInAnotherAgent) {
    // Each source puts something different into the compiled form: fractional numbers, a BigInt,
    // strings, a switch, a tagged template's strings, a thrown value, a lone surrogate. In the one
    // that declares f twice, just the last declaration is kept for initialization, so the
    // completion is 2 both directly and from the copy.
    const char* sources[] = {
        "1 + 2",
        "'use strict'",
        "var x = 5; let y = 'a text longer than seven'; y + x",
        "function f(a) { return a * 3 } function g() { return f(4) + 1 } g()",
        "function f() { return 1 } function f() { return 2 } f()",
        "var n = 0; for (var i = 0; i < 10; i++) n += i; n",
        "1.5 * 2.25 + 0.1",
        "10n ** 30n === 1000000000000000000000000000000n",
        "typeof globalThis",
        "function s(x) { switch (x) { case 'one': return 1; case 'two': return 2; } return 0 } "
        "s('two')",
        "function tag(strings) { return strings.raw[0] + strings[0] } tag`a\\u0041`",
        "throw 'a thrown value from the copy'",
        "let lone = '\\uD800 with a lone surrogate'; lone.length",
    };
    for (const char* source : sources) {
        // The expected text comes from running the source directly in an engine that takes no part
        // in the copying, so compiling and copying in the other engine cannot influence it.
        Engine original;
        const std::string expected = original.run(source);
        Engine from;
        Copied c = copy_of(from, source);
        ASSERT_TRUE(c.script) << source << ": " << c.refusal;
        EXPECT_EQ(installed_run(*c.script), expected) << source;
        // One copy installs into any number of agents.
        EXPECT_EQ(installed_run(*c.script), expected) << source;
    }
}

// The conflict exists only in the receiving realm: the compiling engine has no property called
// shared, so the copy succeeds. Declarations are therefore checked against the target's globals at
// each installation, and the error comes back as a thrown value.
TEST(CompiledScript, GlobalDeclarationsOfTheCopyAreChecked) {
    Engine from;
    Copied c = copy_of(from, "let shared = 1;");
    ASSERT_TRUE(c.script);
    Engine into;
    // A var at script level makes a global property that cannot be deleted, and a later let of the
    // same name may not shadow it.
    ASSERT_EQ(into.run("var shared;"), "undefined");
    JsResult<Value> r = install_compiled_script(into.agent, into.realm, *c.script);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(into.describe(r.error().value),
              "SyntaxError: Redeclaration of restricted global property 'shared'.");
}

TEST(CompiledScript, ExecutablesAreListedInCompletionOrderWithTheBodyLast) {
    Engine from;
    Copied none = copy_of(from, "1");
    ASSERT_TRUE(none.script);
    EXPECT_EQ(none.script->executables.size(), 1u);
    EXPECT_TRUE(none.script->functions_to_initialize.empty());

    Engine two;
    // The functions complete first, in source order, and the body last: a is entry 0, b is entry
    // 1, the body is entry 2. In the copy, function.body is a 0-based index into executables,
    // whereas the agent's own handles start at 1.
    Copied c = copy_of(two, "function a() { return 1 } function b() { return 2 } a() + b()");
    ASSERT_TRUE(c.script);
    ASSERT_EQ(c.script->executables.size(), 3u);
    ASSERT_EQ(c.script->functions_to_initialize.size(), 2u);
    EXPECT_EQ(c.script->functions_to_initialize[0].name, "a");
    EXPECT_EQ(c.script->functions_to_initialize[0].function.body, 0u);
    EXPECT_EQ(c.script->functions_to_initialize[1].function.body, 1u);
    // The instruction bytes are shared, never copied.
    const ScriptRecord& s = script_record(two.agent, 1);
    // The script has not been evaluated, so its executable handle is still present; subtracting 1
    // turns the handle into a vector index. Comparing the pointers, not the bytes, is what proves
    // the sharing.
    EXPECT_EQ(c.script->executables[2].instructions.get(),
              two.agent.executables[*s.executable - 1].instructions.get());
}

// The limit is seven bytes: 'short' has five and must not appear in the table, while 'exactly8'
// has eight and must. That text serves as a variable name and as two literals, yet it gets one
// entry.
TEST(CompiledScript, StringsAreCopiedOnceAndShortOnesStayInline) {
    Engine from;
    Copied c = copy_of(
        from, "var exactly8 = 'exactly8'; var again = 'exactly8'; var s = 'short'; exactly8");
    ASSERT_TRUE(c.script);
    size_t found = 0;
    for (const CompiledStringText& t : c.script->strings) {
        EXPECT_GT(t.bytes.size(), 7u);
        if (t.bytes == "exactly8") ++found;
    }
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(installed_run(*c.script), "'exactly8'");
}

// Copying leaves the script as it was, so it can be repeated with equal results. Evaluation takes
// the executable out of the record, and a copy after that fails with an error whose reason is
// empty, unlike the refusals that name an unsupported item.
TEST(CompiledScript, AnEvaluatedScriptIsRefusedWithoutAReason) {
    Engine from;
    auto compiled = compile_script(from.agent, "1", from.realm);
    ASSERT_TRUE(compiled.has_value());
    auto first = copy_compiled_script(from.agent, *compiled);
    auto second = copy_compiled_script(from.agent, *compiled);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ((*first)->executables.size(), (*second)->executables.size());
    EXPECT_EQ((*first)->source_text, (*second)->source_text);
    ASSERT_TRUE(script_evaluation(from.agent, *compiled).has_value());
    auto after = copy_compiled_script(from.agent, *compiled);
    ASSERT_FALSE(after.has_value());
    EXPECT_FALSE(after.error().reason.has_value());
}

// Tampers with the constants of the body of a compiled script, then copies.
std::string refusal_with_constant(Engine& from, std::string_view source, Value planted) {
    // Every call compiles a script of its own, so a constant planted by an earlier call in the
    // same engine is not seen by a later one.
    auto compiled = compile_script(from.agent, source, from.realm);
    EXPECT_TRUE(compiled.has_value());
    bytecode::Executable& body =
        from.agent.executables[*script_record(from.agent, *compiled).executable - 1];
    // The code is held through a shared pointer, so the constant goes into a duplicate that then
    // replaces the body's code; other holders of the old code see no change.
    auto code = std::make_shared<bytecode::ExecutableCode>(*body.code);
    code->constants.push_back(planted);
    body.code = code;
    auto copy = copy_compiled_script(from.agent, *compiled);
    if (copy) return "<copied>";
    return copy.error().reason ? std::string(*copy.error().reason) : "<none>";
}

TEST(CompiledScript, ItemsWithoutAnAgentIndependentFormAreRefused) {
    {
        Engine from;
        const Value other_object = realm_record(from.agent, from.realm).global_object;
        EXPECT_EQ(refusal_with_constant(from, "1", other_object),
                  "an object constant that is not a RegExp or template literal's");
        EXPECT_EQ(refusal_with_constant(from, "1", Value::heap(Tag::Symbol, 1)),
                  "an object constant that is not a RegExp or template literal's");
    }
    {
        Engine from;
        RegExpRecord touched;
        // A last_index other than 0 marks the RegExp as already run. The default record further
        // down has no such state and is accepted.
        touched.last_index = 3;
        const Value used =
            Value::heap(Tag::RegExp, from.agent.heap.exotics.regexps.push(touched).one_based);
        EXPECT_EQ(refusal_with_constant(from, "1", used), "a RegExp literal that was used");
        const Value fresh = Value::heap(
            Tag::RegExp, from.agent.heap.exotics.regexps.push(RegExpRecord{}).one_based);
        EXPECT_EQ(refusal_with_constant(from, "1", fresh), "<copied>");
    }
    {
        Engine from;
        // The context supplies a realm while array_create runs and is popped at once, so compiling
        // and copying begin with the stack as it was.
        from.agent.execution_context_stack.push_back(ExecutionContext{});
        from.agent.execution_context_stack.back().realm = from.realm;
        const Value array = *array_create(from.agent, 0, 0, std::nullopt);
        from.agent.execution_context_stack.pop_back();
        EXPECT_EQ(refusal_with_constant(from, "1", array),
                  "an array constant that is not a template object");
    }
    {
        Engine from;
        // A string constant is accepted although it lives in this agent's heap, because its text
        // can be carried over; this one is well over seven bytes, so it is not inline.
        EXPECT_EQ(
            refusal_with_constant(from, "1", String::from_str(from.agent, "long enough text")),
            "<copied>");
    }
}

// Tampers with the body's tables through `change`, then copies.
template <class Change>
std::string refusal_after(Engine& from, Change change) {
    // The change receives the body's executable itself and edits it in place after compilation,
    // before anything has run.
    auto compiled = compile_script(from.agent, "1", from.realm);
    EXPECT_TRUE(compiled.has_value());
    bytecode::Executable& body =
        from.agent.executables[*script_record(from.agent, *compiled).executable - 1];
    change(body);
    auto copy = copy_compiled_script(from.agent, *compiled);
    if (copy) return "<copied>";
    return copy.error().reason ? std::string(*copy.error().reason) : "<none>";
}

TEST(CompiledScript, CachesAndShapesNeedKeysOfTheirOwn) {
    {
        Engine from;
        // A cache is copied by way of its key. A symbol belongs to one agent and has no text that
        // another agent could look up, so this key cannot be carried over.
        const uint32_t symbol_cache = from.agent.heap.lookup_caches.cache_for_key(
            from.agent, PropertyKey{Value::heap(Tag::Symbol, 1)});
        EXPECT_EQ(refusal_after(from,
                                [&](bytecode::Executable& body) {
                                    auto code =
                                        std::make_shared<bytecode::ExecutableCode>(*body.code);
                                    code->caches.push_back(symbol_cache);
                                    body.code = code;
                                }),
                  "a symbol or private name property key");
    }
    {
        Engine from;
        EXPECT_EQ(refusal_after(from,
                                [&](bytecode::Executable& body) {
                                    auto code =
                                        std::make_shared<bytecode::ExecutableCode>(*body.code);
                                    // The index lies far beyond any cache this engine has made, so
                                    // no key can be found for it, and the copy reports that as a
                                    // refusal.
                                    code->caches.push_back(0x7FFFFFFF);
                                    body.code = code;
                                }),
                  "a property lookup cache without a key");
    }
    {
        Engine from;
        const Value other = realm_record(from.agent, from.realm).global_object;
        // The shape's prototype is the global object, a particular object of this realm with no
        // counterpart that the copy could name.
        const uint32_t shape = ObjectShape::get_shape_for_prototype(from.agent, other);
        EXPECT_EQ(
            refusal_after(from, [&](bytecode::Executable& body) { body.shapes.push_back(shape); }),
            "an object literal shape with another prototype");
    }
    {
        Engine from;
        // Null is the same value in every agent, so a shape without a prototype can be rebuilt
        // anywhere.
        const uint32_t shape = ObjectShape::get_shape_for_prototype(from.agent, Value::null());
        EXPECT_EQ(
            refusal_after(from, [&](bytecode::Executable& body) { body.shapes.push_back(shape); }),
            "<copied>");
    }
}

TEST(CompiledScript, AnExecutableReachedAgainWhileCopiedIsRefused) {
    Engine from;
    auto compiled = compile_script(from.agent, "function f() { return 1 } f()", from.realm);
    ASSERT_TRUE(compiled.has_value());
    // The function's template names the script body: a cycle.
    const uint32_t body = *script_record(from.agent, *compiled).executable;
    // The entry at body - 1 is the executable whose handle is body, so its executable_word now
    // names itself. Following it while that executable is still being copied would never end; the
    // copy has to notice the repeat and refuse.
    from.agent.executables[body - 1].executable_word = body;
    auto copy = copy_compiled_script(from.agent, *compiled);
    ASSERT_FALSE(copy.has_value());
    EXPECT_EQ(copy.error().reason.value_or("<none>"), "an executable that refers to itself");
}

}  // namespace
}  // namespace korva::script
