#pragma once
// The depth-first walk over a syntax tree, generated from the node table.
//
// Children are visited in the table's field order, which is the source order
// of the constructs; a node is entered before anything inside it, so ids
// handed out on entry are smaller for a node than for all nodes inside it.
//
// A pass derives from Visitor<Pass> and overrides, by name, any of:
//   bool enter_<Kind>(Kind&)   before the children; false skips them
//   void leave_<Kind>(Kind&)   after the children (also after a skip)
//   void visit_<Kind>(Kind&)   the whole visit of one node (enter, walk_<Kind>, leave)
//   void visit_<Enumeration>(Enumeration&)  one enumeration value (default: dispatch on the tag)
//   bool enter_node(AstKind, void*) / void leave_node(AstKind, void*)
//                              the default of every enter_<Kind> / leave_<Kind>
// and calls walk_<Kind>(node) to walk the children of a node in table order,
// or visit(child) for any child value.
#include <type_traits>

#include "korva/js_ast/ast.h"
#include "platform/system/fatal.h"

namespace korva::js_ast_visit {

using namespace js_ast;

// A tag outside its enumeration: no parser builds one.
[[noreturn]] void unknown_tag(const char* enumeration, uint8_t tag);

template <class Derived>
class Visitor {
  public:
    Derived& derived() { return static_cast<Derived&>(*this); }

    // ---- hooks with their defaults -------------------------------------------------

    bool enter_node(AstKind, void*) { return true; }
    void leave_node(AstKind, void*) {}

    bool enter_Program(Program& n) { return derived().enter_node(AstKind::Program, &n); }
    void leave_Program(Program& n) { derived().leave_node(AstKind::Program, &n); }
    void walk_Program(Program& n) {
        if (n.has_hashbang) visit(n.hashbang);
        visit(n.directives);
        visit(n.body);
    }
    void visit_Program(Program& n) {
        if (derived().enter_Program(n)) derived().walk_Program(n);
        derived().leave_Program(n);
    }

#define KORVA_NODE(name, kind)                                   \
    bool enter_##name(name& n) {                                 \
        return derived().enter_node(AstKind::name, &n);          \
    }                                                            \
    void leave_##name(name& n) {                                 \
        derived().leave_node(AstKind::name, &n);                 \
    }                                                            \
    void visit_##name(name& n) {                                 \
        if (derived().enter_##name(n)) derived().walk_##name(n); \
        derived().leave_##name(n);                               \
    }                                                            \
    void visit(name& n) {                                        \
        derived().visit_##name(n);                               \
    }                                                            \
    void walk_##name([[maybe_unused]] name& n) {
#define KORVA_CHILD(type, name) visit(n.name);
#define KORVA_OPTIONAL(type, name, has) \
    if (n.has) visit(n.name);
#define KORVA_END(name) }
#define KORVA_JS_INLINE_CASE(tag_name, value, type, member) \
    case value:                                             \
        visit(e.member);                                    \
        return;
#define KORVA_INLINE_ENUM(name, tag_type, alts, absent)      \
    void visit_##name(name& e) {                             \
        switch (e.raw()) {                                   \
            alts(KORVA_JS_INLINE_CASE) case absent : return; \
            default:                                         \
                unknown_tag(#name, e.raw());                 \
        }                                                    \
    }                                                        \
    void visit(name& e) {                                    \
        derived().visit_##name(e);                           \
    }
#include "korva/js_ast/nodes.def"
#undef KORVA_JS_INLINE_CASE

    // ---- enumerations --------------------------------------------------------------

#define KORVA_JS_BOXED_CASE(tag_name, value, type) \
    case value:                                    \
        visit(*e.as<type>());                      \
        return;
// A value held in a record or a list (packed there) is dispatched where it
// is held while the pass keeps the default visit_<Enumeration>: no copy and
// no frame more per level, so a walk goes as deep as before on the stack it
// has. A pass that replaces the visit gets a value of the enumeration, and
// what it leaves there is stored back.
// The node is read out once: the cases share it, and a sanitizer build
// gives the frame no slot per case.
#define KORVA_JS_HELD_CASE(tag_name, value, type) \
    case value:                                   \
        visit(*static_cast<type*>(node));         \
        return;
#define KORVA_JS_BOXED_ENUM(name, tag, alts, absent)                             \
    void visit_##name(name& e) {                                                 \
        switch (e.raw()) {                                                       \
            alts(KORVA_JS_BOXED_CASE) default : if (e.raw() == (absent)) return; \
            unknown_tag(#name, e.raw());                                         \
        }                                                                        \
    }                                                                            \
    void visit(name& e) {                                                        \
        derived().visit_##name(e);                                               \
    }                                                                            \
    void visit(Field<name>& e) {                                                 \
        if constexpr (std::is_same_v<decltype(&Derived::visit_##name),           \
                                     decltype(&Visitor::visit_##name)>) {        \
            void* const node = e.node.get();                                     \
            const uint8_t raw = e.raw();                                         \
            switch (raw) {                                                       \
                alts(KORVA_JS_HELD_CASE) default : if (raw == (absent)) return;  \
                unknown_tag(#name, raw);                                         \
            }                                                                    \
        } else {                                                                 \
            name value = e;                                                      \
            derived().visit_##name(value);                                       \
            e = value;                                                           \
        }                                                                        \
    }
    KORVA_JS_BOXED_ENUMS(KORVA_JS_BOXED_ENUM)
#undef KORVA_JS_BOXED_ENUM
#undef KORVA_JS_HELD_CASE

    void visit_ArrayExpressionElement(ArrayExpressionElement& e) {
        switch (e.raw()) {
            KORVA_JS_ARGUMENT_ALTS(KORVA_JS_BOXED_CASE)
            case static_cast<uint8_t>(ArrayElementTag::Elision):
                visit(e.elision);
                return;
            default:
                unknown_tag("ArrayExpressionElement", e.raw());
        }
    }
    void visit(ArrayExpressionElement& e) {
        derived().visit_ArrayExpressionElement(e);
    }

    void visit_JSXExpression(JSXExpression& e) {
        switch (e.raw()) {
            KORVA_JS_EXPRESSION_ALTS(KORVA_JS_BOXED_CASE)
            case static_cast<uint8_t>(JSXExpressionTag::EmptyExpression):
                visit(e.empty);
                return;
            default:
                unknown_tag("JSXExpression", e.raw());
        }
    }
    void visit(JSXExpression& e) {
        derived().visit_JSXExpression(e);
    }
#undef KORVA_JS_BOXED_CASE

    // ---- lists and boxed children --------------------------------------------------

    template <class T>
    void visit(List<T>& list) {
        for (auto& item : list) visit(item);
    }
    template <class T>
    void visit(T* boxed) {
        if (boxed != nullptr) visit(*boxed);
    }
    template <class T>
    void visit(LoosePtr<T> boxed) {
        visit(boxed.get());
    }
};

}  // namespace korva::js_ast_visit
