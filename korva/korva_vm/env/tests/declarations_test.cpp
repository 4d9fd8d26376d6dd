// The var-scoped declarations of a parsed script body and their bound
// names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/js_parser/parser.h"
#include "korva/korva_vm/env/declarations.h"
#include "korva/korva_vm/env/tests/engine_doubles.h"
#include "korva/korva_vm/string/strings.h"

namespace {

using namespace korva;

// The members are initialised in declaration order, and `parsed` is built from `arena` and `text`,
// so both must stay above it. `text` copies the source, so the caller's string need not outlive
// the struct.
struct Parsed {
    Arena arena;
    std::string text;
    js_parser::ParseResult parsed;
    explicit Parsed(std::string_view source)
        : text(source),
          parsed(js_parser::Parser::parse(
              js_parser::ParseRequest{{}, {}, arena, text, std::nullopt})) {}
};

// The characters are read under NoGc and copied into a std::string before that scope ends, so the
// result stays usable after later allocations.
std::string text_of(Agent& agent, Value s) {
    NoGc scope(agent);
    StringText t(scope, s);
    return std::string(reinterpret_cast<const char*>(t.text().data), t.text().length);
}

// The script holds 17 declarations but 19 names, since the single declarator `{b, c: [d, ...e]}`
// binds b, d and e. Left out are `c` (a property key), `inner` (another function's var), `h` (a
// function in a block), `ce` (a catch parameter) and the let, const and class names. The labelled
// function `l` counts as top level.
TEST(VarScopedDeclarations, DeclaratorsAtAnyDepthAndTopLevelFunctionsInSourceOrder) {
    Parsed p(
        "var a, {b, c: [d, ...e]} = x;\n"
        "function f() { var inner; }\n"
        "if (1) { var g; function h() {} } else var g2 = 1;\n"
        "for (var i of y) {} for (var i2 = 0;;) break; for (var i3 in y) {}\n"
        "while (0) { var w; } do { var dw; } while (0);\n"
        "try { var t; } catch ({ ce }) { var j; } finally { var k; }\n"
        "label: function l() {}\n"
        "let m; const n2 = 1; class N {}\n"
        "switch (1) { case 1: var o; default: var o2; }\n"
        "with (z) { var q = 1; }\n");
    ASSERT_TRUE(p.parsed.errors.empty());
    auto declarations = collect_var_scoped_declarations(p.parsed.program.body);
    std::vector<uint32_t> kinds;
    for (const auto& d : declarations) kinds.push_back(uint32_t(d.kind));
    // In this script 0 marks a var declarator and 2 a function. The first three entries are `a`,
    // the destructuring pattern and `f`; the second 2 is `l`, which follows the ten declarators
    // from `g` to `k`.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
    Agent agent;
    std::vector<Value> names;
    collect_declared_names(agent, declarations, names);
    std::vector<std::string> texts;
    for (Value v : names) texts.push_back(text_of(agent, v));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "d", "e", "f", "g", "g2", "i", "i2", "i3",
                                               "w", "dw", "t", "j", "k", "l", "o", "o2", "q"}));
}

// The function here is a parenthesised expression, not a declaration, so neither it nor the var in
// its body is collected.
TEST(VarScopedDeclarations, NothingInsideFunctionsOrLexicalDeclarations) {
    Parsed p("let a = 1; const b = 2; class C {} (function () { var hidden; });");
    ASSERT_TRUE(p.parsed.errors.empty());
    EXPECT_TRUE(collect_var_scoped_declarations(p.parsed.program.body).empty());
}

// Function creation of the double: a plain object stands for the function.
struct FunctionCreation {
    // The function node, the environment and the last argument are ignored. The null prototype
    // ensures that the properties read back later are the object's own.
    static Value create(Agent& agent, const js_ast::Function*, EnvironmentIndex, uint32_t) {
        return OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
    }
    static void name(Agent& agent, Value f, Value n) {
        (void)testing_doubles::define_own_property(agent, f, testing_doubles::key(agent, "name"),
                                                   PropertyDescriptor::data(n, false, false, true));
    }
    // This leaves only a marker property and creates no `prototype`, which is why the plain
    // function below is expected to read `prototype` as undefined.
    static void constructor(Agent& agent, Value f) {
        (void)testing_doubles::define_own_property(
            agent, f, testing_doubles::key(agent, "made_constructor"),
            PropertyDescriptor::data(Value::boolean(true), false, false, true));
    }
};

TEST(InstantiateFunctionObject, ByTheFunctionsKind) {
    testing_doubles::EngineFixture e;
    // This is a copy of the shared table, so replacing three entries here does not affect other
    // tests.
    ObjectOperations ops = testing_doubles::object_model();
    ops.ordinary_function_create = FunctionCreation::create;
    ops.set_function_name = FunctionCreation::name;
    ops.make_constructor = FunctionCreation::constructor;
    e.agent.object_operations = &ops;
    Parsed p(
        "function plain() {} function* gen() {} async function as() {} async function* agen() {}");
    ASSERT_TRUE(p.parsed.errors.empty());
    auto declarations = collect_var_scoped_declarations(p.parsed.program.body);
    ASSERT_EQ(declarations.size(), 4u);
    RealmRecord& realm = e.agent.heap.realms[RealmIndex{e.realm}];
    // There is one row per function, in source order. An empty `prototype_of_prototype` means that
    // no `prototype` property is expected, as for the plain and the async function.
    struct Expect {
        bool constructor;
        Value prototype_of_prototype;
    } expected[] = {{true, Value::empty()},
                    {false, realm.generator_prototype},
                    {false, Value::empty()},
                    {false, realm.async_generator_prototype}};
    for (size_t i = 0; i < 4; ++i) {
        Value n = testing_doubles::name(e.agent, "f" + std::to_string(i));
        Value f = instantiate_function_object(e.agent, declarations[i].function(), n,
                                              EnvironmentIndex::global(e.global_env), 0);
        auto get = [&](std::string_view k) {
            return *testing_doubles::get(e.agent, f, testing_doubles::key(e.agent, k), f);
        };
        EXPECT_TRUE(get("name").same_handle(n)) << i;
        // A missing marker reads as undefined, so `is_boolean` is true only where make_constructor
        // was called.
        EXPECT_EQ(get("made_constructor").is_boolean(), expected[i].constructor) << i;
        Value prototype = get("prototype");
        if (expected[i].prototype_of_prototype.is_empty()) {
            EXPECT_TRUE(prototype.is_undefined()) << i;
        } else {
            ASSERT_TRUE(prototype.is_object()) << i;
            // The realm's prototype objects are separate objects, so comparing handles tells a
            // generator's prototype from an async generator's.
            EXPECT_TRUE(testing_doubles::prototype_of(e.agent, prototype)
                            ->same_handle(expected[i].prototype_of_prototype))
                << i;
            auto own = *testing_doubles::get_own_property(
                e.agent, f, testing_doubles::key(e.agent, "prototype"));
            EXPECT_TRUE(own->writable == 1 && !own->enumerable && !own->configurable) << i;
        }
    }
}

}  // namespace
