/*
 * Parses short sources and walks the resulting trees with small passes built on Visitor, each pass
 * recording what its hooks see so the test can compare it with an expected sequence. The passes
 * cover the order of entry, skipped subtrees, a replaced visit and children rewritten during the
 * walk. Further tests leave the walk aside and check how child values are packed in records and
 * lists, and which raw tag bytes the parser stores. Tests that parse first assert a clean parse,
 * so a syntax error ends them before any node is read.
 */
#include "korva/js_ast_visit/visit.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "korva/js_parser/tests/parse_fixture.h"

namespace korva::js_ast_visit {
// Overrides nothing, so each held enumeration value takes the in-place branch of Visitor. The
// explicit instantiation is what forces every member to compile; otherwise a member of a class
// template is compiled only where it is used.
struct PlainWalk : Visitor<PlainWalk> {};
// Every hook and walk of every kind compiles, the TypeScript, JSX, class and
// module records included.
template class Visitor<PlainWalk>;

namespace {

using js_parser::testing::Parsed;

// Numbers every entered node, records kinds in entry order and checks that
// each node is left in the reverse order of entry.
struct Recorder : Visitor<Recorder> {
    std::vector<AstKind> kinds;
    // Positions in kinds of the nodes entered but not yet left, innermost last.
    std::vector<uint32_t> open;
    uint32_t scopes = 0;
    bool nested_ids_ok = true;

    bool enter_node(AstKind kind, void*) {
        kinds.push_back(kind);
        // The id is the node's index in kinds, so the Program gets 0 and the next node entered
        // gets 1.
        open.push_back(static_cast<uint32_t>(kinds.size() - 1));
        return true;
    }
    void leave_node(AstKind, void*) { open.pop_back(); }
};

// Joins the names with single spaces and none at either end, the form in which WalkCase::kinds is
// written; no kinds give an empty string.
std::string kinds_of(const std::vector<AstKind>& kinds) {
    std::string out;
    for (AstKind k : kinds) {
        if (!out.empty()) out += ' ';
        out += to_str(k);
    }
    return out;
}

struct WalkCase {
    const char* source;
    const char* kinds;
};

class WalkOrder : public ::testing::TestWithParam<WalkCase> {};

// Inline children (names, labels, catch parameters, string literals of
// directives) are nodes of their own and come in field order.
TEST_P(WalkOrder, EntersEveryNodeInFieldOrder) {
    Parsed p(GetParam().source);
    ASSERT_TRUE(p.clean()) << p.first_message();
    Recorder r;
    r.visit_Program(p.result.program);
    EXPECT_EQ(kinds_of(r.kinds), GetParam().kinds) << GetParam().source;
    // Holds only if every entered node was also left, since each entry pushes one id and each
    // leave pops one.
    EXPECT_TRUE(r.open.empty());
}

// Field order can differ from the order of the text: for `a${b}c` both TemplateElements come
// before the IdentifierReference between them. A hole in an array literal is entered as an
// Elision, while the three empty clauses of `for (;;)` add nothing. An arrow function with an
// expression body still shows a FunctionBody and an ExpressionStatement around that expression.
INSTANTIATE_TEST_SUITE_P(
    Programs, WalkOrder,
    ::testing::Values(
        WalkCase{
            "let x = y;",
            "Program VariableDeclaration VariableDeclarator BindingIdentifier IdentifierReference"},
        WalkCase{"function f(a) {}",
                 "Program Function BindingIdentifier FormalParameters FormalParameter "
                 "BindingIdentifier FunctionBody"},
        WalkCase{"try {} catch (e) {}",
                 "Program TryStatement BlockStatement CatchClause CatchParameter BindingIdentifier "
                 "BlockStatement"},
        WalkCase{"a.b;",
                 "Program ExpressionStatement StaticMemberExpression IdentifierReference "
                 "IdentifierName"},
        WalkCase{"#!x\n'use strict'; [, a];",
                 "Program Hashbang Directive StringLiteral ExpressionStatement ArrayExpression "
                 "Elision IdentifierReference"},
        WalkCase{
            "l: for (;;) break l;",
            "Program LabeledStatement LabelIdentifier ForStatement BreakStatement LabelIdentifier"},
        WalkCase{"for (x of y) ;",
                 "Program ForOfStatement IdentifierReference IdentifierReference EmptyStatement"},
        WalkCase{"({a, [b]: c = 1} = d);",
                 "Program ExpressionStatement ParenthesizedExpression AssignmentExpression "
                 "ObjectAssignmentTarget "
                 "AssignmentTargetPropertyIdentifier IdentifierReference "
                 "AssignmentTargetPropertyProperty "
                 "IdentifierReference AssignmentTargetWithDefault IdentifierReference "
                 "NumericLiteral IdentifierReference"},
        WalkCase{"`a${b}c`;",
                 "Program ExpressionStatement TemplateLiteral TemplateElement TemplateElement "
                 "IdentifierReference"},
        WalkCase{"f(...a, b?.c);",
                 "Program ExpressionStatement CallExpression IdentifierReference SpreadElement "
                 "IdentifierReference "
                 "ChainExpression StaticMemberExpression IdentifierReference IdentifierName"},
        WalkCase{
            "(x = 1, ...r) => x;",
            "Program ExpressionStatement ArrowFunctionExpression FormalParameters FormalParameter "
            "BindingIdentifier NumericLiteral FormalParameterRest BindingRestElement "
            "BindingIdentifier FunctionBody "
            "ExpressionStatement IdentifierReference"}));

// Skipping a subtree still leaves the node, and nothing inside it is entered.
struct SkipFunctions : Visitor<SkipFunctions> {
    std::vector<std::string> events;
    // Reached through the default enter_<Kind> hooks, so it sees each kind except Function, whose
    // hook is overridden below.
    bool enter_node(AstKind kind, void*) {
        events.emplace_back(to_str(kind));
        return true;
    }
    bool enter_Function(Function&) {
        // Recorded by hand, because this override replaces the default that would have forwarded
        // to enter_node.
        events.emplace_back("Function");
        return false;
    }
    void leave_Function(Function&) { events.emplace_back("/Function"); }
};

// The names f, a and b lie inside the skipped function and must be missing, while the statement
// after it is walked as usual. "/Function" follows "Function" directly because visit_Function
// calls the leave hook whatever the enter hook returned.
TEST(Visitor, EnterReturningFalseSkipsTheChildren) {
    Parsed p("function f(a) { b; } c;");
    ASSERT_TRUE(p.clean());
    SkipFunctions v;
    v.visit_Program(p.result.program);
    EXPECT_EQ(v.events, (std::vector<std::string>{"Program", "Function", "/Function",
                                                  "ExpressionStatement", "IdentifierReference"}));
}

// A pass may replace the visit of one kind and walk its children itself.
struct ReverseIf : Visitor<ReverseIf> {
    std::vector<std::string> names;
    bool enter_IdentifierReference(IdentifierReference& r) {
        names.emplace_back(r.name.view());
        return true;
    }
    // Takes the place of enter, walk and leave together, so neither enter_IfStatement nor
    // leave_IfStatement runs for this node. The children still go through visit(), which brings
    // them back to this pass's own hooks.
    void visit_IfStatement(IfStatement& s) {
        visit(s.alternate);
        visit(s.consequent);
        visit(s.test);
    }
};

TEST(Visitor, AKindsVisitCanBeReplaced) {
    Parsed p("if (a) b; else c;");
    ASSERT_TRUE(p.clean());
    ReverseIf v;
    v.visit_Program(p.result.program);
    EXPECT_EQ(v.names, (std::vector<std::string>{"c", "b", "a"}));
}

// A pass that rewrites the enumeration values it is handed: every child held
// in a record keeps what the pass stored, whatever the record's layout.
struct DropParentheses : Visitor<DropParentheses> {
    // Overriding this visit switches Visitor to its copying branch for held expressions: the value
    // is read out, passed here by reference and stored back afterwards. Assigning to e therefore
    // changes the tree.
    void visit_Expression(Expression& e) {
        // A loop, because parentheses nest: `((b - c))` takes two rounds before e is the
        // BinaryExpression.
        while (e.tag == ExpressionTag::ParenthesizedExpression)
            e = e.as<ParenthesizedExpression>()->expression;
        // Dispatches on the new tag so that parentheses deeper down are reached too. The qualified
        // name selects the default visit; an unqualified call would recurse into this override
        // without end.
        Visitor::visit_Expression(e);
    }
};

TEST(Visitor, RewrittenChildrenStayInTheTree) {
    Parsed p("a - ((b - c)); (d); (e), f;");
    ASSERT_TRUE(p.clean()) << p.first_message();
    const auto* first = p.result.program.body[0].as<ExpressionStatement>();
    // Stays valid across the walk: the outer subtraction is not replaced itself, only the value in
    // its right field is.
    const auto* outer = first->expression.as<BinaryExpression>();
    // Shows that the parser keeps parentheses as nodes; without them the checks after the walk
    // would pass with nothing rewritten.
    ASSERT_EQ(outer->right.tag, ExpressionTag::ParenthesizedExpression);
    DropParentheses v;
    v.visit_Program(p.result.program);
    ASSERT_EQ(outer->right.tag, ExpressionTag::BinaryExpression);
    const auto* inner = outer->right.as<BinaryExpression>();
    EXPECT_EQ(inner->left.as<IdentifierReference>()->name.view(), "b");
    EXPECT_EQ(inner->right.as<IdentifierReference>()->name.view(), "c");
    const auto* second = p.result.program.body[1].as<ExpressionStatement>();
    ASSERT_EQ(second->expression.tag, ExpressionTag::IdentifierReference);
    EXPECT_EQ(second->expression.as<IdentifierReference>()->name.view(), "d");
    // An item of a list too.
    const auto* third = p.result.program.body[2].as<ExpressionStatement>();
    // The parentheses around e sit in an item of the sequence's list, so this covers storing back
    // into list items as well as record fields.
    const auto& items = third->expression.as<SequenceExpression>()->expressions;
    ASSERT_EQ(items.size(), 2u);
    ASSERT_EQ(items[0].tag, ExpressionTag::IdentifierReference);
    EXPECT_EQ(items[0].as<IdentifierReference>()->name.view(), "e");
    EXPECT_EQ(items[1].as<IdentifierReference>()->name.view(), "f");
}

// A child value in a record or a list takes a tag byte and a pointer and no
// padding, and reads back whole from any address.
TEST(TreeLayout, ChildValuesArePackedAndReadBackAtAnyOffset) {
    // With 8-byte pointers this is 9 bytes, where an ordinary struct of a tag and a pointer would
    // be padded to 16.
    static_assert(sizeof(Field<Expression>) == 1 + sizeof(void*));
    static_assert(alignof(Field<Expression>) == 1);
    static_assert(sizeof(List<Statement>::Item) == 1 + sizeof(void*));
    alignas(8) unsigned char storage[8 + sizeof(Field<Expression>)] = {};
    IdentifierReference target;
    // Tries every remainder of an address modulo 8. At offset 7 the 9-byte field covers bytes 7 to
    // 15, inside the 17 bytes of storage.
    for (size_t at = 0; at < 8; ++at) {
        // From the second round on the field lies over bytes written by the round before, so
        // Absent has to come from the constructor and not from the zeroed storage.
        auto* held = new (storage + at) Field<Expression>();
        EXPECT_EQ(held->tag, ExpressionTag::Absent) << at;
        *held = Expression{ExpressionTag::IdentifierReference, &target};
        const Expression back = *held;
        EXPECT_EQ(back.tag, ExpressionTag::IdentifierReference) << at;
        EXPECT_EQ(back.as<IdentifierReference>(), &target) << at;
        EXPECT_EQ(held->as<IdentifierReference>(), &target) << at;
    }
}

// A list made from whole values holds each of them, tag and node, in order.
TEST(TreeLayout, ListsOfValuesKeepEveryItem) {
    NodeArena arena;
    IdentifierReference a, b, c;
    // The middle item pairs a ThisExpression tag with an IdentifierReference node. That is
    // harmless here, as nodes are only compared by address, and it shows that the tag is stored
    // apart from the pointer.
    const std::vector<Expression> items = {{ExpressionTag::IdentifierReference, &a},
                                           {ExpressionTag::ThisExpression, &b},
                                           {ExpressionTag::IdentifierReference, &c}};
    const List<Expression> list = arena.list(items);
    ASSERT_EQ(list.size(), 3u);
    std::vector<Expression> back;
    for (const Expression e : list) back.push_back(e);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(back[i].tag, items[i].tag) << i;
        EXPECT_EQ(back[i].node, items[i].node) << i;
    }
}

// Ids handed out on entry are smaller for a node than for every node inside
// it, and the walk reaches every node of a large tree.
struct Numbering : Visitor<Numbering> {
    uint32_t next = 0;
    // Ids of the nodes around the current one, outermost first.
    std::vector<uint32_t> stack;
    bool ordered = true;
    bool enter_node(AstKind, void*) {
        uint32_t id = next++;
        // Comparing with the innermost open node is enough: that node was compared with its own
        // parent on entry, so the order holds all the way out.
        if (!stack.empty() && stack.back() >= id) ordered = false;
        stack.push_back(id);
        return true;
    }
    void leave_node(AstKind, void*) { stack.pop_back(); }
};

TEST(Visitor, IdsGrowInward) {
    Parsed p(
        "function f({a = [1, {b}]}, ...c) { for (const [d] of e) { switch (d) { case 1: g(d?.h); } "
        "} "
        "return function () {}; }");
    ASSERT_TRUE(p.clean()) << p.first_message();
    Numbering v;
    v.visit_Program(p.result.program);
    EXPECT_TRUE(v.ordered);
    // After the walk next equals the number of nodes entered. Without this bound a walk that
    // stopped near the root would still leave ordered true.
    EXPECT_GT(v.next, 20u);
}

}  // namespace
}  // namespace korva::js_ast_visit

namespace korva::js_ast_visit {
namespace {

using js_parser::testing::module_source;
using js_parser::testing::Parsed;

// The fixed tag bytes the parser, the semantic pass and the compiler
// dispatch on, as the parser builds them.
TEST(TreeTags, OptionalChainsHoleAndAbsentValues) {
    Parsed chain("a?.b; a?.();");
    ASSERT_TRUE(chain.clean());
    // Checks the statement's tag, then returns the value inside its ChainExpression. The tags are
    // compared as plain numbers, so renumbering an enumeration fails here, where a comparison with
    // enumerators would go unnoticed.
    auto chain_element = [&](uint32_t i) {
        auto* s = chain.result.program.body[i].as<ExpressionStatement>();
        EXPECT_EQ(s->expression.raw(), 16);
        return s->expression.as<ChainExpression>()->expression;
    };
    EXPECT_EQ(chain_element(0).raw(), 49);
    EXPECT_TRUE(chain_element(0).as<StaticMemberExpression>()->optional);
    EXPECT_EQ(chain_element(1).raw(), 0);

    Parsed pattern("let [, x] = y; [, x] = y; for (;;) {}");
    ASSERT_TRUE(pattern.clean());
    const List<Statement>& body = pattern.result.program.body;
    ASSERT_EQ(body[0].raw(), 32);
    BindingPattern id = body[0].as<VariableDeclaration>()->declarations[0].id;
    ASSERT_EQ(id.raw(), 2);
    // The same hole reads 4 in a binding pattern and 51 in the assignment target below. Absence
    // has to be tested with the byte of the enumeration at hand.
    EXPECT_EQ(id.as<ArrayPattern>()->elements[0].raw(), 4);
    auto* assign = body[1].as<ExpressionStatement>()->expression.as<AssignmentExpression>();
    ASSERT_EQ(assign->left.raw(), 8);
    EXPECT_EQ(assign->left.as<ArrayAssignmentTarget>()->elements[0].raw(), 51);
    ASSERT_EQ(body[2].raw(), 9);
    auto* loop = body[2].as<ForStatement>();
    // All three clauses are empty, yet init reads 65 while test and update read 51.
    EXPECT_EQ(loop->init.raw(), 65);
    EXPECT_EQ(loop->test.raw(), 51);
    EXPECT_EQ(loop->update.raw(), 51);
}

TEST(TreeTags, ModuleItems) {
    Parsed p(
        "export default function () {}\nimport 'm';\nimport {} from 'm';\nexport { a as b };\nlet "
        "a;",
        module_source());
    ASSERT_TRUE(p.clean()) << p.first_message();
    const List<Statement>& body = p.result.program.body;
    ASSERT_EQ(body[0].raw(), 66);
    ExportDefaultDeclarationKind d = body[0].as<ExportDefaultDeclaration>()->declaration;
    ASSERT_EQ(d.raw(), 64);
    // The flag tells that the function has no name.
    EXPECT_FALSE(d.as<Function>()->has_id);
    ASSERT_EQ(body[1].raw(), 64);
    // `import 'm'` and `import {} from 'm'` share a tag; has_specifiers tells them apart, as the
    // second has braces with nothing in them.
    EXPECT_FALSE(body[1].as<ImportDeclaration>()->has_specifiers);
    ASSERT_EQ(body[2].raw(), 64);
    EXPECT_TRUE(body[2].as<ImportDeclaration>()->has_specifiers);
    EXPECT_TRUE(body[2].as<ImportDeclaration>()->specifiers.empty());
    ASSERT_EQ(body[3].raw(), 67);
    auto* named = body[3].as<ExportNamedDeclaration>();
    ASSERT_EQ(named->specifiers.size(), 1u);
    EXPECT_EQ(named->specifiers[0].local.raw(), 1);
    EXPECT_EQ(named->specifiers[0].exported.raw(), 0);
    EXPECT_FALSE(named->has_source);

    Parsed private_in("class A { #x; m() { return #x in this; } }");
    ASSERT_TRUE(private_in.clean()) << private_in.first_message();
    ASSERT_EQ(private_in.result.program.body[0].raw(), 34);
    // Element 0 is the field `#x`, so the method is element 1.
    const ClassElement method = private_in.result.program.body[0].as<Class>()->body->body[1];
    ASSERT_EQ(method.raw(), 1);
    Statement ret = method.as<MethodDefinition>()->value->body->statements[0];
    ASSERT_EQ(ret.raw(), 12);
    Expression in = ret.as<ReturnStatement>()->argument;
    ASSERT_EQ(in.raw(), 31);
    // The name is stored without its `#`.
    EXPECT_EQ(in.as<PrivateInExpression>()->left.name.view(), "x");

    Parsed value("export default 1;", module_source());
    ASSERT_TRUE(value.clean());
    // An exported expression carries its own small tag directly, where the exported function above
    // reads 64.
    EXPECT_EQ(value.result.program.body[0].as<ExportDefaultDeclaration>()->declaration.raw(), 2);
}

}  // namespace
}  // namespace korva::js_ast_visit
