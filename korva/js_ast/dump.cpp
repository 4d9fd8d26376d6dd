/*
 * Turns a syntax tree into one line of parenthesised text by appending to a single string. The
 * dump functions create a Dumper and pass the root to child(), which picks an overload by type:
 * switches on a tag for enumerations, a loop for lists, an unwrap for pointers. These lead to
 * node(), which opens a group, writes the record's values, recurses through children() and closes
 * the group. Most of that code is expanded from the node table, included twice with different
 * macros: first for the values, then for the children. Recursion goes as deep as the tree.
 */
#include "korva/js_ast/dump.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/system/fatal.h"

namespace korva::js_ast {
namespace {

template <class E>
constexpr uint8_t byte_of(E e) {
    return static_cast<uint8_t>(e);
}

// The enumerator's value is the index into the table and nothing checks its range, so the texts
// here and in the overloads below must stay in enumerator order. PropertyKind value 1 gives "get".
// Keep these overloads above Dumper: a kind_text declared after it is not found by the test in
// data(), and the kind would print as a number.
std::string_view kind_text(PropertyKind k) {
    static constexpr std::string_view kText[] = {"init", "get", "set"};
    return kText[byte_of(k)];
}
std::string_view kind_text(MethodDefinitionKind k) {
    static constexpr std::string_view kText[] = {"constructor", "method", "get", "set"};
    return kText[byte_of(k)];
}
std::string_view kind_text(TSMethodSignatureKind k) {
    static constexpr std::string_view kText[] = {"method", "get", "set"};
    return kText[byte_of(k)];
}
std::string_view kind_text(FunctionType k) {
    static constexpr std::string_view kText[] = {"declaration", "expression", "declare",
                                                 "empty-body"};
    return kText[byte_of(k)];
}
std::string_view kind_text(VariableDeclarationKind k) {
    return to_str(k);
}
std::string_view kind_text(FormalParameterKind k) {
    static constexpr std::string_view kText[] = {"formal", "unique", "arrow", "signature"};
    return kText[byte_of(k)];
}

class Dumper {
  public:
    std::string out;

    // ---- text helpers ---------------------------------------------------------------

    void open(std::string_view name) {
        // The very first group gets no leading space; later ones are parted from what precedes
        // them.
        if (!out.empty() && out.back() != '(') out += ' ';
        out += '(';
        out += name;
    }
    void close() { out += ')'; }
    // Adds its own leading space, so it is meant to follow open() or another word.
    void word(std::string_view w) {
        out += ' ';
        out += w;
    }
    // Writes a text bare if it can be read back as one word, else in quotes: ab stays ab, while
    // a"b becomes "a\"b". The cast to unsigned char matters where char is signed: UTF-8 bytes from
    // 0x80 up would be negative there, count as below 0x20 and force quotes.
    void text(std::string_view t) {
        bool plain = !t.empty();
        for (char c : t)
            if (c == ' ' || c == '(' || c == ')' || c == '"' || c == '\\' ||
                static_cast<unsigned char>(c) < 0x20)
                plain = false;
        if (plain) return word(t);
        std::string q = "\"";
        for (char c : t) {
            if (c == '"' || c == '\\') {
                q += '\\';
                q += c;
            } else if (c == '\n') {
                // A newline is spelled out so that the text stays on one line. Other control
                // characters force the quotes but are copied as they are.
                q += "\\n";
            } else {
                q += c;
            }
        }
        q += '"';
        word(q);
    }
    void none() { word("_"); }

    // ---- values that are no children -------------------------------------------------

    void data(const char*, Atom a) { text(a.view()); }
    void data(const char* name, bool b) {
        if (b) word(name);
    }
    void data(const char*, double v) {
        char buf[40];
        // Without a format argument to_chars gives the shortest text that reads back as the same
        // double, so 0.1 prints as 0.1 and 100000 as 1e+05. That takes at most 24 characters,
        // which the buffer holds. No terminator is written, hence the length from res.ptr.
        auto res = std::to_chars(buf, buf + sizeof buf, v);
        word(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
    }
    void data(const char*, BinaryOperator op) { word(to_str(op)); }
    void data(const char*, LogicalOperator op) { word(to_str(op)); }
    void data(const char*, AssignmentOperator op) { word(to_str(op)); }
    void data(const char*, UnaryOperator op) { word(to_str(op)); }
    void data(const char*, UpdateOperator op) { word(to_str(op)); }
    void data(const char*, RegExpFlags flags) {
        if (flags.bits != 0) word(flags.to_inline_string().view());
    }
    void data(const char*, const RegExpPattern* pattern) {
        if (pattern != nullptr) word("checked");
    }
    // Small kinds: by name where they have one, else by number, and only when
    // they differ from the record's default.
    template <class E>
    void data(const char* name, E value, E initial) {
        // With a field named kind, PropertyKind value 1 prints "kind=get" when the default is 0,
        // and nothing when the default is 1.
        if (value == initial) return;
        std::string w = std::string(name) + "=";
        if constexpr (requires { kind_text(value); }) {
            w += kind_text(value);
        } else {
            w += std::to_string(static_cast<unsigned>(byte_of(value)));
        }
        word(w);
    }
    template <class T>
    void data_field(const char* name, const T& value, const T& initial) {
        // Operators are enumerations too, but are sent to their own overloads so that they print
        // on every node, by symbol. Other types also ignore the default: a bool prints whenever it
        // is true, even if true is its default.
        if constexpr (std::is_enum_v<T> && !std::is_same_v<T, BinaryOperator> &&
                      !std::is_same_v<T, LogicalOperator> &&
                      !std::is_same_v<T, AssignmentOperator> && !std::is_same_v<T, UnaryOperator> &&
                      !std::is_same_v<T, UpdateOperator>) {
            data(name, value, initial);
        } else {
            data(name, value);
        }
    }

    // ---- nodes ------------------------------------------------------------------------

    // Literals print the value they stand for; their raw texts are left out.
    void node(const StringLiteral& n) {
        open("StringLiteral");
        std::string q = "\"";
        q += n.value.view();
        q += '"';
        word(q);
        if (n.lone_surrogates) word("lone_surrogates");
        close();
    }
    void node(const NumericLiteral& n) {
        open("NumericLiteral");
        data("value", n.value);
        close();
    }
    void node(const BigIntLiteral& n) {
        open("BigIntLiteral");
        text(n.value.view());
        close();
    }
    void node(const RegExpLiteral& n) {
        open("RegExpLiteral");
        text(n.pattern.view());
        data("flags", n.flags);
        data("parsed_pattern", n.parsed_pattern);
        close();
    }
    // A template element prints its text as written and whether it cooks.
    void node(const TemplateElement& n) {
        open("TemplateElement");
        std::string q = "\"";
        q += n.raw.view();
        q += '"';
        word(q);
        if (!n.has_cooked) word("invalid");
        if (n.tail) word("tail");
        close();
    }

    // Every other kind: its values, then its children.
#define KORVA_NODE(name, kind)                         \
    void generic(const name& n) {                      \
        [[maybe_unused]] static const name kInitial{}; \
        open(#name);
// The default comes from a value-initialised record, kInitial, and not from the table's init
// argument, so the record's own member initialisers decide what is left out.
#define KORVA_DATA(type, name, init) data_field(#name, n.name, kInitial.name);
#define KORVA_END(name) \
    children(n);        \
    close();            \
    }
#include "korva/js_ast/nodes.def"
    // The non-template overloads above win over this template for their exact types, so the
    // literals and template elements never reach generic().
    template <class T>
    void node(const T& n) {
        generic(n);
    }

#define KORVA_NODE(name, kind) void children([[maybe_unused]] const name& n) {
#define KORVA_CHILD(type, name) child(n.name);
// The has flag is tested first, so an unset optional child is not read.
#define KORVA_OPTIONAL(type, name, has) \
    if (n.has) child(n.name);
#define KORVA_END(name) }
#define KORVA_JS_INLINE_CASE(tag_name, value, type, member) \
    case value:                                             \
        child(e.member);                                    \
        return;
// Only the member that the tag selects is touched. The absent value prints a placeholder, which
// keeps the position visible, and a value that is neither stops the program.
#define KORVA_INLINE_ENUM(name, tag_type, alts, absent)      \
    void child(const name& e) {                              \
        switch (e.raw()) {                                   \
            alts(KORVA_JS_INLINE_CASE) case absent : none(); \
            return;                                          \
            default:                                         \
                bad_tag(#name, e.raw());                     \
        }                                                    \
    }
#include "korva/js_ast/nodes.def"
#undef KORVA_JS_INLINE_CASE

    // ---- enumerations, lists and boxed children --------------------------------------

#define KORVA_JS_BOXED_CASE(tag_name, value, type) \
    case value:                                    \
        node(*static_cast<const type*>(e.node));   \
        return;
// The tag alone decides which type the node pointer is cast to, with no further check, so each tag
// value in the table must be paired with the type stored under it. The absent value is looked at
// only after no alternative has matched.
#define KORVA_JS_BOXED_ENUM(name, tag, alts, absent)                                    \
    void child(const name& e) {                                                         \
        switch (e.raw()) {                                                              \
            alts(KORVA_JS_BOXED_CASE) default : if (e.raw() == (absent)) return none(); \
            bad_tag(#name, e.raw());                                                    \
        }                                                                               \
    }
    KORVA_JS_BOXED_ENUMS(KORVA_JS_BOXED_ENUM)
#undef KORVA_JS_BOXED_ENUM

    void child(const ArrayExpressionElement& e) {
        switch (e.raw()) {
            KORVA_JS_ARGUMENT_ALTS(KORVA_JS_BOXED_CASE)
            case byte_of(ArrayElementTag::Elision):
                // An elision is held inside the element itself, not behind the node pointer as the
                // other alternatives are.
                node(e.elision);
                return;
            default:
                bad_tag("ArrayExpressionElement", e.raw());
        }
    }
    void child(const JSXExpression& e) {
        switch (e.raw()) {
            KORVA_JS_EXPRESSION_ALTS(KORVA_JS_BOXED_CASE)
            case byte_of(JSXExpressionTag::EmptyExpression):
                node(e.empty);
                return;
            default:
                bad_tag("JSXExpression", e.raw());
        }
    }
#undef KORVA_JS_BOXED_CASE

    template <class T>
    void child(const List<T>& list) {
        // A list may hold its items in a packed form that differs from T. The cast brings each
        // back to T so that the right child() is chosen; a temporary made by it lives until the
        // call returns. Lists add no brackets of their own, so an empty one leaves no trace and
        // neighbouring lists run together.
        for (const auto& item : list) child(static_cast<const T&>(item));
    }
    template <class T>
    void child(const T* boxed) {
        if (boxed != nullptr) child(*boxed);
    }
    template <class T>
    void child(LoosePtr<T> boxed) {
        // Unwrapped by hand because template deduction does not look through a conversion to const
        // T*.
        child(boxed.get());
    }
    // Accepts only records that carry a kKind. Without this limit a plain T* would match here
    // better than child(const T*), which needs a const conversion, and the pointer itself would be
    // passed to node().
    template <class T>
    requires requires {
        T::kKind;
    }
    void child(const T& n) {
        node(n);
    }

    // Does not return, which is why the default branches that call it need no return of their own.
    [[noreturn]] static void bad_tag(const char* enumeration, uint8_t tag) {
        platform::fatal_stop("internal error: entered unreachable code: ",
                             std::string(enumeration) + " tag " + std::to_string(tag));
    }
};

}  // namespace

// Program is written by hand instead of through node(): the hashbang if present, then directives,
// then body. With none of them the result is "(Program)".
std::string dump(const Program& program) {
    Dumper d;
    d.open("Program");
    if (program.has_hashbang) d.node(program.hashbang);
    d.child(program.directives);
    d.child(program.body);
    d.close();
    return d.out;
}

std::string dump(Statement statement) {
    Dumper d;
    d.child(statement);
    return d.out;
}

std::string dump(Expression expression) {
    Dumper d;
    d.child(expression);
    return d.out;
}

}  // namespace korva::js_ast
