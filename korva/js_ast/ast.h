#pragma once
// The syntax tree of one parse. Every node starts with its span and a node-id
// cell; enumerations are a one-byte tag and a pointer to the node, with tag
// values shared between enumerations so that a value widens without
// re-tagging (an Expression tag means the same expression everywhere).
//
// Nodes live in the tree's NodeArena and are owned by the Program; texts are
// Atoms into the source text or the parse's string Arena.
//
// Classes, decorators, module declarations, TypeScript and JSX nodes keep
// their tags and their slots in the records below; their node records are
// declared here and filled in by the parsers that build them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korva/js_allocator/arena.h"
#include "korva/js_allocator/inline_string.h"
#include "korva/js_ast/node_arena.h"
#include "korva/js_parser/lexer/token.h"
#include "korva/js_span/span.h"

namespace korva::js_regexp_syntax {
struct Pattern;
}

namespace korva::js_ast {

using js_parser::Comment;
using js_parser::SourceType;

inline constexpr uint32_t kUnsetId = 0xFFFFFFFFu;

// ---- enumeration tags --------------------------------------------------------

#include "korva/js_ast/enums.def"

#define KORVA_JS_TAG_ITEM(name, value, ...) name = value,
enum class StatementTag : uint8_t { KORVA_JS_STATEMENT_ALTS(KORVA_JS_TAG_ITEM) Absent = 70 };
enum class DeclarationTag : uint8_t { KORVA_JS_DECLARATION_ALTS(KORVA_JS_TAG_ITEM) Absent = 31 };
enum class ExpressionTag : uint8_t { KORVA_JS_EXPRESSION_ALTS(KORVA_JS_TAG_ITEM) Absent = 51 };
// SimpleAssignmentTarget, AssignmentTarget and AssignmentTargetMaybeDefault
// share one tag space.
enum class TargetTag : uint8_t { KORVA_JS_ASSIGNMENT_TARGET_ALTS(KORVA_JS_TAG_ITEM) Hole = 51 };
enum class PropertyTargetTag : uint8_t {
    KORVA_JS_ASSIGNMENT_TARGET_PROPERTY_ALTS(KORVA_JS_TAG_ITEM)
};
enum class BindingTag : uint8_t { KORVA_JS_BINDING_PATTERN_ALTS(KORVA_JS_TAG_ITEM) Absent = 4 };
enum class ObjectPropertyTag : uint8_t { KORVA_JS_OBJECT_PROPERTY_ALTS(KORVA_JS_TAG_ITEM) };
enum class ChainElementTag : uint8_t { KORVA_JS_CHAIN_ELEMENT_ALTS(KORVA_JS_TAG_ITEM) };
enum class ClassElementTag : uint8_t { KORVA_JS_CLASS_ELEMENT_ALTS(KORVA_JS_TAG_ITEM) };
enum class ImportSpecifierTag : uint8_t { KORVA_JS_IMPORT_SPECIFIER_ALTS(KORVA_JS_TAG_ITEM) };
enum class ExportDefaultKindTag : uint8_t { KORVA_JS_EXPORT_DEFAULT_ALTS(KORVA_JS_TAG_ITEM) };
enum class TSTypeTag : uint8_t { KORVA_JS_TS_TYPE_ALTS(KORVA_JS_TAG_ITEM) Absent = 38 };
enum class TSTupleElementTag : uint8_t { KORVA_JS_TS_TUPLE_ELEMENT_ALTS(KORVA_JS_TAG_ITEM) };
enum class TSSignatureTag : uint8_t { KORVA_JS_TS_SIGNATURE_ALTS(KORVA_JS_TAG_ITEM) };
enum class TSTypeNameTag : uint8_t { KORVA_JS_TS_TYPE_NAME_ALTS(KORVA_JS_TAG_ITEM) };
enum class TSTypeQueryExprNameTag : uint8_t { KORVA_JS_TS_TYPE_QUERY_NAME_ALTS(KORVA_JS_TAG_ITEM) };
enum class TSModuleReferenceTag : uint8_t { KORVA_JS_TS_MODULE_REFERENCE_ALTS(KORVA_JS_TAG_ITEM) };
enum class TSModuleDeclarationBodyTag : uint8_t {
    KORVA_JS_TS_MODULE_BODY_ALTS(KORVA_JS_TAG_ITEM) Absent = 2
};
enum class TSEnumMemberNameTag : uint8_t { KORVA_JS_TS_ENUM_MEMBER_NAME_ALTS(KORVA_JS_TAG_ITEM) };
enum class TSLiteralTag : uint8_t { KORVA_JS_TS_LITERAL_ALTS(KORVA_JS_TAG_ITEM) };
enum class TSImportTypeQualifierTag : uint8_t {
    KORVA_JS_TS_IMPORT_QUALIFIER_ALTS(KORVA_JS_TAG_ITEM) Absent = 2
};
enum class JSXChildTag : uint8_t { KORVA_JS_JSX_CHILD_ALTS(KORVA_JS_TAG_ITEM) };
enum class JSXElementNameTag : uint8_t { KORVA_JS_JSX_ELEMENT_NAME_ALTS(KORVA_JS_TAG_ITEM) };
enum class JSXMemberExpressionObjectTag : uint8_t {
    KORVA_JS_JSX_MEMBER_OBJECT_ALTS(KORVA_JS_TAG_ITEM)
};
enum class JSXAttributeItemTag : uint8_t { KORVA_JS_JSX_ATTRIBUTE_ITEM_ALTS(KORVA_JS_TAG_ITEM) };
enum class JSXAttributeValueTag : uint8_t {
    KORVA_JS_JSX_ATTRIBUTE_VALUE_ALTS(KORVA_JS_TAG_ITEM) Absent = 4
};
enum class ModuleExportNameTag : uint8_t {
    KORVA_JS_MODULE_EXPORT_NAME_ALTS(KORVA_JS_TAG_ITEM) Absent = 3
};
enum class TSModuleDeclarationNameTag : uint8_t { KORVA_JS_TS_MODULE_NAME_ALTS(KORVA_JS_TAG_ITEM) };
enum class JSXAttributeNameTag : uint8_t { KORVA_JS_JSX_ATTRIBUTE_NAME_ALTS(KORVA_JS_TAG_ITEM) };
enum class ImportAttributeKeyTag : uint8_t {
    KORVA_JS_IMPORT_ATTRIBUTE_KEY_ALTS(KORVA_JS_TAG_ITEM)
};
enum class TSTypePredicateNameTag : uint8_t { KORVA_JS_TS_PREDICATE_NAME_ALTS(KORVA_JS_TAG_ITEM) };
#undef KORVA_JS_TAG_ITEM

// Families whose values are held as a raw tag byte: the tags they add to the
// ranges they share (Expression or assignment-target tags).
enum class ForInitTag : uint8_t {
    VariableDeclaration = 64,
    Absent = 65
};                                                                   // else an Expression tag
enum class ForLeftTag : uint8_t { VariableDeclaration = 16 };        // else a TargetTag
enum class ArrayElementTag : uint8_t { Spread = 64, Elision = 65 };  // else an Expression tag
enum class ArgumentTag : uint8_t { Spread = 64 };                    // else an Expression tag
enum class PropertyNameTag : uint8_t {
    StaticIdentifier = 64,
    PrivateIdentifier = 65
};                                                               // else an Expression tag
enum class JSXExpressionTag : uint8_t { EmptyExpression = 64 };  // else an Expression tag

// ---- operators and small kinds -----------------------------------------------

enum class BinaryOperator : uint8_t {
    Equality,
    Inequality,
    StrictEquality,
    StrictInequality,
    LessThan,
    LessEqualThan,
    GreaterThan,
    GreaterEqualThan,
    Addition,
    Subtraction,
    Multiplication,
    Division,
    Remainder,
    Exponential,
    ShiftLeft,
    ShiftRight,
    ShiftRightZeroFill,
    BitwiseOR,
    BitwiseXOR,
    BitwiseAnd,
    In,
    Instanceof
};
enum class LogicalOperator : uint8_t { Or, And, Coalesce };
enum class AssignmentOperator : uint8_t {
    Assign,
    Addition,
    Subtraction,
    Multiplication,
    Division,
    Remainder,
    Exponential,
    ShiftLeft,
    ShiftRight,
    ShiftRightZeroFill,
    BitwiseOR,
    BitwiseXOR,
    BitwiseAnd,
    LogicalOr,
    LogicalAnd,
    LogicalNullish
};
enum class UnaryOperator : uint8_t {
    UnaryPlus,
    UnaryNegation,
    LogicalNot,
    BitwiseNot,
    Typeof,
    Void,
    Delete
};
enum class UpdateOperator : uint8_t { Increment, Decrement };
enum class VariableDeclarationKind : uint8_t { Var, Let, Const, Using, AwaitUsing };
enum class FunctionType : uint8_t {
    FunctionDeclaration,
    FunctionExpression,
    TSDeclareFunction,
    TSEmptyBodyFunctionExpression
};
enum class FormalParameterKind : uint8_t {
    FormalParameter,
    UniqueFormalParameters,
    ArrowFormalParameters,
    Signature
};
enum class PropertyKind : uint8_t { Init, Get, Set };
enum class NumberBase : uint8_t { Float, Decimal, Binary, Octal, Hex };
enum class BigintBase : uint8_t { Decimal, Binary, Octal, Hex };
enum class ImportPhase : uint8_t { Source, Defer, Absent };
enum class ImportOrExportKind : uint8_t { Value, Type };
enum class WithClauseKeyword : uint8_t { With, Assert };
// The accessibility of a class member or parameter property.
enum class TSAccessibility : uint8_t { Private, Protected, Public, None };
// Whether a class is declared as a statement or written as an expression
// (the enclosing tag tells it too; the walk hands the node alone).
enum class ClassType : uint8_t { ClassDeclaration, ClassExpression };
// Class elements are plain or abstract (`abstract m();`).
enum class MethodDefinitionType : uint8_t { MethodDefinition, TSAbstractMethodDefinition };
enum class PropertyDefinitionType : uint8_t { PropertyDefinition, TSAbstractPropertyDefinition };
enum class AccessorPropertyType : uint8_t { AccessorProperty, TSAbstractAccessorProperty };
enum class MethodDefinitionKind : uint8_t { Constructor, Method, Get, Set };
enum class TSMethodSignatureKind : uint8_t { Method, Get, Set };
enum class TSModuleDeclarationKind : uint8_t { Module, Namespace };
enum class TSTypeOperatorKind : uint8_t { Keyof, Unique, Readonly };
// `readonly` / `?` of a mapped type: written plainly, with `+`, with `-`, or not at all.
enum class TSMappedTypeModifier : uint8_t { True, Plus, Minus, Absent };

std::string_view to_str(BinaryOperator op);
std::string_view to_str(LogicalOperator op);
std::string_view to_str(AssignmentOperator op);
std::string_view to_str(UnaryOperator op);
std::string_view to_str(UpdateOperator op);
std::string_view to_str(VariableDeclarationKind kind);

// ---- node-table kinds ------------------------------------------------------------

// One value per node kind that gets an entry in the semantic pass's node
// table; the numbers are fixed.
#define KORVA_NODE(name, kind) name = kind,
enum class AstKind : uint8_t {
    Program = 0,
#include "korva/js_ast/nodes.def"
};
#define KORVA_NODE(name, kind) +1
inline constexpr uint32_t kAstKindCount = 1
#include "korva/js_ast/nodes.def"
    ;
static_assert(kAstKindCount == 188, "every node-table kind has a record");

// The name of a kind as written in the table.
std::string_view to_str(AstKind kind);

// ---- enumeration values --------------------------------------------------------

// A tag and the boxed node it names (null for absent values). `Family` only
// keeps the enumerations that share a tag type apart.
template <class Tag, class Family, uint8_t kDefault>
struct Tagged {
    Tag tag = static_cast<Tag>(kDefault);
    void* node = nullptr;

    template <class T>
    T* as() const {
        return static_cast<T*>(node);
    }
    uint8_t raw() const { return static_cast<uint8_t>(tag); }
};

// A Tagged value as a record or a list holds it: the tag byte and the
// pointer in 9 bytes (5 at 32 bits), with no padding between them or after
// them. Values
// are read out whole into a Tagged and written back whole; the pointer is
// held loosely, so no access goes through a misaligned pointer.
template <class Tag, class Family, uint8_t kDefault>
struct PackedTagged {
    using Value = Tagged<Tag, Family, kDefault>;

    Tag tag = static_cast<Tag>(kDefault);
    LoosePtr<void> node;

    constexpr PackedTagged() = default;
    [[gnu::always_inline]] constexpr PackedTagged(const Value& v) : tag(v.tag), node(v.node) {}
    [[gnu::always_inline]] constexpr PackedTagged& operator=(const Value& v) {
        tag = v.tag;
        node = v.node;
        return *this;
    }
    [[gnu::always_inline]] constexpr operator Value() const { return Value{tag, node.get()}; }
    [[gnu::always_inline]] constexpr Value get() const { return Value{tag, node.get()}; }

    template <class T>
    [[gnu::always_inline]] T* as() const {
        return static_cast<T*>(node.get());
    }
    [[gnu::always_inline]] uint8_t raw() const { return static_cast<uint8_t>(tag); }
};

template <class Tag, class Family, uint8_t kDefault>
struct ListItemOf<Tagged<Tag, Family, kDefault>> {
    using type = PackedTagged<Tag, Family, kDefault>;
};

#define KORVA_JS_BOXED_VALUE(type, tag, alts, absent) \
    using type = Tagged<tag, struct type##Family, absent>;
KORVA_JS_BOXED_VALUE(Statement, StatementTag, _, 70)
KORVA_JS_BOXED_VALUE(Declaration, DeclarationTag, _, 31)
KORVA_JS_BOXED_VALUE(Expression, ExpressionTag, _, 51)
// Covers SimpleAssignmentTarget, AssignmentTarget and
// AssignmentTargetMaybeDefault (the tags tell which one a value is).
KORVA_JS_BOXED_VALUE(AssignmentTarget, TargetTag, _, 51)
KORVA_JS_BOXED_VALUE(AssignmentTargetProperty, PropertyTargetTag, _, 0xFF)
// Expression tags, 64 VariableDeclaration, 65 absent.
KORVA_JS_BOXED_VALUE(ForStatementInit, uint8_t, _, 65)
// Target tags and 16 VariableDeclaration.
KORVA_JS_BOXED_VALUE(ForStatementLeft, uint8_t, _, 0xFF)
KORVA_JS_BOXED_VALUE(BindingPattern, BindingTag, _, 4)
// Expression tags, 64 SpreadElement.
KORVA_JS_BOXED_VALUE(Argument, uint8_t, _, 0xFF)
KORVA_JS_BOXED_VALUE(ObjectPropertyKind, ObjectPropertyTag, _, 0xFF)
// Expression tags, 64 StaticIdentifier (IdentifierName), 65 PrivateIdentifier.
KORVA_JS_BOXED_VALUE(PropertyName, uint8_t, _, 0xFF)
KORVA_JS_BOXED_VALUE(ChainElement, ChainElementTag, _, 0xFF)
KORVA_JS_BOXED_VALUE(ClassElement, ClassElementTag, _, 0xFF)
KORVA_JS_BOXED_VALUE(ImportDeclarationSpecifier, ImportSpecifierTag, _, 0xFF)
KORVA_JS_BOXED_VALUE(ExportDefaultDeclarationKind, ExportDefaultKindTag, _, 0xFF)
KORVA_JS_BOXED_VALUE(TSType, TSTypeTag, _, 38)
KORVA_JS_BOXED_VALUE(TSTupleElement, TSTupleElementTag, _, 0xFF)
KORVA_JS_BOXED_VALUE(TSSignature, TSSignatureTag, _, 0xFF)
KORVA_JS_BOXED_VALUE(TSTypeName, TSTypeNameTag, _, 0xFF)
KORVA_JS_BOXED_VALUE(TSTypeQueryExprName, TSTypeQueryExprNameTag, _, 0xFF)
KORVA_JS_BOXED_VALUE(TSModuleReference, TSModuleReferenceTag, _, 0xFF)
KORVA_JS_BOXED_VALUE(TSModuleDeclarationBody, TSModuleDeclarationBodyTag, _, 2)
KORVA_JS_BOXED_VALUE(TSEnumMemberName, TSEnumMemberNameTag, _, 0xFF)
KORVA_JS_BOXED_VALUE(TSLiteral, TSLiteralTag, _, 0xFF)
KORVA_JS_BOXED_VALUE(TSImportTypeQualifier, TSImportTypeQualifierTag, _, 2)
KORVA_JS_BOXED_VALUE(JSXChild, JSXChildTag, _, 0xFF)
KORVA_JS_BOXED_VALUE(JSXElementName, JSXElementNameTag, _, 0xFF)
KORVA_JS_BOXED_VALUE(JSXMemberExpressionObject, JSXMemberExpressionObjectTag, _, 0xFF)
KORVA_JS_BOXED_VALUE(JSXAttributeItem, JSXAttributeItemTag, _, 0xFF)
KORVA_JS_BOXED_VALUE(JSXAttributeValue, JSXAttributeValueTag, _, 4)
#undef KORVA_JS_BOXED_VALUE

inline constexpr Expression kNoExpression{ExpressionTag::Absent, nullptr};
inline constexpr Statement kNoStatement{StatementTag::Absent, nullptr};

// How many node records, scopes, symbols and references the semantic pass
// makes for (part of) a tree.
struct TreeCounts {
    uint32_t nodes = 0;
    uint32_t scopes = 0;
    uint32_t symbols = 0;
    uint32_t references = 0;
    constexpr TreeCounts& operator+=(const TreeCounts& o) {
        nodes += o.nodes;
        scopes += o.scopes;
        symbols += o.symbols;
        references += o.references;
        return *this;
    }
    constexpr TreeCounts times(uint32_t n) const {
        return {nodes * n, scopes * n, symbols * n, references * n};
    }
    static constexpr TreeCounts larger(const TreeCounts& a, const TreeCounts& b) {
        return {a.nodes > b.nodes ? a.nodes : b.nodes, a.scopes > b.scopes ? a.scopes : b.scopes,
                a.symbols > b.symbols ? a.symbols : b.symbols,
                a.references > b.references ? a.references : b.references};
    }
};

// ---- nodes --------------------------------------------------------------------

// The checked pattern of a RegExp literal, when the parser was asked to check
// patterns; owned by the tree's storage.
using RegExpPattern = js_regexp_syntax::Pattern;

#define KORVA_NODE(name, kind) struct name;
#include "korva/js_ast/nodes.def"

// Expression tags, 64 SpreadElement, 65 Elision (held in place, no pointer).
template <class ElisionNode = Elision>
struct ArrayExpressionElementOf {
    uint8_t tag = 0xFF;
    LoosePtr<void> node;
    ElisionNode elision{};
    template <class T>
    T* as() const {
        return static_cast<T*>(node.get());
    }
    uint8_t raw() const { return tag; }
};
using ArrayExpressionElement = ArrayExpressionElementOf<>;

// Expression tags, 64 JSXEmptyExpression (held in place, no pointer).
template <class EmptyNode = JSXEmptyExpression>
struct JSXExpressionOf {
    uint8_t tag = static_cast<uint8_t>(JSXExpressionTag::EmptyExpression);
    LoosePtr<void> node;
    EmptyNode empty{};
    template <class T>
    T* as() const {
        return static_cast<T*>(node.get());
    }
    uint8_t raw() const { return tag; }
};
using JSXExpression = JSXExpressionOf<>;

// A record's field: a pointer is held as a LoosePtr (no padding beside a
// 32-bit field or a flag byte at 64 bits), any other value as it is.
template <class T>
struct FieldOf {
    using type = T;
};
template <class T>
struct FieldOf<T*> {
    using type = LoosePtr<T>;
};
template <class Tag, class Family, uint8_t kDefault>
struct FieldOf<Tagged<Tag, Family, kDefault>> {
    using type = PackedTagged<Tag, Family, kDefault>;
};
template <class T>
using Field = typename FieldOf<T>::type;

// The node records, generated from the table.
#define KORVA_NODE(name, kind)                          \
    struct name {                                       \
        static constexpr AstKind kKind = AstKind::name; \
        Span span{};                                    \
        uint32_t node_id = kUnsetId;
#define KORVA_SCOPE_CELL uint32_t scope_id = kUnsetId;
#define KORVA_SYMBOL_CELL uint32_t symbol_id = kUnsetId;
#define KORVA_REFERENCE_CELL uint32_t reference_id = kUnsetId;
#define KORVA_CHILD(type, name) Field<type> name{};
#define KORVA_OPTIONAL(type, name, has) \
    type name{};                        \
    bool has = false;
#define KORVA_DATA(type, name, init) Field<type> name = init;
#define KORVA_END(name) \
    }                   \
    ;
#define KORVA_JS_INLINE_MEMBER(tag_name, value, type, member) type member;
// An inline enumeration: the tag and the node it names, held in place.
#define KORVA_INLINE_ENUM(name, tag_type, alts, absent)           \
    struct name {                                                 \
        tag_type tag = static_cast<tag_type>(absent);             \
        union {                                                   \
            char none_ = 0;                                       \
            alts(KORVA_JS_INLINE_MEMBER)                          \
        };                                                        \
        uint8_t raw() const { return static_cast<uint8_t>(tag); } \
    };
#include "korva/js_ast/nodes.def"
#undef KORVA_JS_INLINE_MEMBER

// What one record of kind T counts for the semantic pass, itself and the
// nodes it holds in place: every inline child, an optional one as if it were
// present, and for an inline enumeration its largest alternative. The parser
// adds this up for every record it makes, so its counts bound the pass's own
// from above (less only what absent options and discarded records add).
template <class T>
inline constexpr bool kIsInlineEnum = false;
template <class T>
struct HeldInPlace;

template <class T>
constexpr TreeCounts counts_of() {
    if constexpr (requires { T::kKind; }) {
        TreeCounts c = HeldInPlace<T>::value;
        c.nodes += 1;
        if constexpr (requires(T & t) { t.scope_id; }) c.scopes += 1;
        if constexpr (requires(T & t) { t.reference_id; }) c.references += 1;
        if constexpr (T::kKind == AstKind::BindingIdentifier) c.symbols += 1;
        return c;
    } else if constexpr (kIsInlineEnum<T>) {
        return HeldInPlace<T>::value;
    } else {
        return {};
    }
}

#define KORVA_NODE(name, kind) \
    template <>                \
    struct HeldInPlace<name> { \
        static constexpr TreeCounts value = [] {            \
      TreeCounts c;
#define KORVA_CHILD(type, name) c += counts_of<type>();
#define KORVA_OPTIONAL(type, name, has) c += counts_of<type>();
#define KORVA_END(name) \
    return c;           \
    }                   \
    ();                 \
    }                   \
    ;
#define KORVA_JS_INLINE_ALTERNATIVE(tag_name, value, type, member) \
    c = TreeCounts::larger(c, counts_of<type>());
#define KORVA_INLINE_ENUM(name, tag_type, alts, absent) \
    template <>                                         \
    inline constexpr bool kIsInlineEnum<name> = true;   \
    template <>                                         \
    struct HeldInPlace<name> {                          \
        static constexpr TreeCounts value = [] {        \
            TreeCounts c;                               \
            alts(KORVA_JS_INLINE_ALTERNATIVE) return c; \
        }();                                            \
    };
#include "korva/js_ast/nodes.def"
#undef KORVA_JS_INLINE_ALTERNATIVE

// ---- the root -------------------------------------------------------------------

// True when one directive's text is exactly `use strict` as written.
bool has_use_strict_in_directives(const List<Directive>& directives);

class Program {
  public:
    static constexpr AstKind kKind = AstKind::Program;
    Program() : nodes_(std::make_unique<NodeArena>()) {}

    Span span;
    uint32_t node_id = kUnsetId;
    uint32_t scope_id = kUnsetId;
    std::string_view source_text;
    std::vector<Comment> comments;
    Hashbang hashbang;
    bool has_hashbang = false;
    List<Directive> directives;
    List<Statement> body;
    SourceType source_type;
    // Set by the parser for a tree it finished: at least what the semantic
    // pass will make for it (see `counts_of`), for reserving its tables.
    std::optional<TreeCounts> counts;
    // The nesting the front end's pre-scan estimated for the text (0: not
    // scanned).
    uint32_t estimated_nesting = 0;

    void adopt_nodes(std::unique_ptr<NodeArena> nodes) { nodes_ = std::move(nodes); }
    NodeArena& nodes() { return *nodes_; }
    const NodeArena& nodes() const { return *nodes_; }
    // Drops every node and list of the tree (the storage is released).
    void clear_tree() {
        nodes_ = std::make_unique<NodeArena>();
        directives = {};
        body = {};
        comments.clear();
        has_hashbang = false;
        hashbang = {};
        counts.reset();
    }

  private:
    std::unique_ptr<NodeArena> nodes_;
};

// The name a non-computed key stands for, as text (`PropertyName::static_name`);
// nothing for keys without one.
std::optional<std::string> static_name(PropertyName key);
bool is_proto_key(PropertyName key);

}  // namespace korva::js_ast
