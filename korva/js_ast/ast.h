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

namespace korva::js_ast {

using js_parser::Comment;
using js_parser::SourceType;

inline constexpr uint32_t kUnsetId = 0xFFFFFFFFu;

// ---- enumeration tags --------------------------------------------------------

#define KORVA_JS_STATEMENT_TAGS(X)                                                                   \
  X(BlockStatement, 0) X(BreakStatement, 1) X(ContinueStatement, 2) X(DebuggerStatement, 3)           \
  X(DoWhileStatement, 4) X(EmptyStatement, 5) X(ExpressionStatement, 6) X(ForInStatement, 7)          \
  X(ForOfStatement, 8) X(ForStatement, 9) X(IfStatement, 10) X(LabeledStatement, 11)                  \
  X(ReturnStatement, 12) X(SwitchStatement, 13) X(ThrowStatement, 14) X(TryStatement, 15)             \
  X(WhileStatement, 16) X(WithStatement, 17) X(VariableDeclaration, 32) X(FunctionDeclaration, 33)    \
  X(ClassDeclaration, 34) X(TSTypeAliasDeclaration, 35) X(TSInterfaceDeclaration, 36)                 \
  X(TSEnumDeclaration, 37) X(TSModuleDeclaration, 38) X(TSGlobalDeclaration, 39)                      \
  X(TSImportEqualsDeclaration, 40) X(ImportDeclaration, 64) X(ExportAllDeclaration, 65)               \
  X(ExportDefaultDeclaration, 66) X(ExportNamedDeclaration, 67) X(TSExportAssignment, 68)             \
  X(TSNamespaceExportDeclaration, 69) X(Absent, 70)

#define KORVA_JS_EXPRESSION_TAGS(X)                                                                  \
  X(BooleanLiteral, 0) X(NullLiteral, 1) X(NumericLiteral, 2) X(BigIntLiteral, 3) X(RegExpLiteral, 4) \
  X(StringLiteral, 5) X(TemplateLiteral, 6) X(IdentifierReference, 7) X(MetaProperty, 8) X(Super, 9)  \
  X(ArrayExpression, 10) X(ArrowFunctionExpression, 11) X(AssignmentExpression, 12)                   \
  X(AwaitExpression, 13) X(BinaryExpression, 14) X(CallExpression, 15) X(ChainExpression, 16)         \
  X(ClassExpression, 17) X(ConditionalExpression, 18) X(FunctionExpression, 19)                       \
  X(ImportExpression, 20) X(LogicalExpression, 21) X(NewExpression, 22) X(ObjectExpression, 23)       \
  X(ParenthesizedExpression, 24) X(SequenceExpression, 25) X(TaggedTemplateExpression, 26)            \
  X(ThisExpression, 27) X(UnaryExpression, 28) X(UpdateExpression, 29) X(YieldExpression, 30)         \
  X(PrivateInExpression, 31) X(JSXElement, 32) X(JSXFragment, 33) X(TSAsExpression, 34)               \
  X(TSSatisfiesExpression, 35) X(TSTypeAssertion, 36) X(TSNonNullExpression, 37)                      \
  X(TSInstantiationExpression, 38) X(V8IntrinsicExpression, 39) X(ComputedMemberExpression, 48)       \
  X(StaticMemberExpression, 49) X(PrivateFieldExpression, 50) X(Absent, 51)

#define KORVA_JS_TAG_ENUM(name, value) name = value,
enum class StatementTag : uint8_t { KORVA_JS_STATEMENT_TAGS(KORVA_JS_TAG_ENUM) };
enum class ExpressionTag : uint8_t { KORVA_JS_EXPRESSION_TAGS(KORVA_JS_TAG_ENUM) };
#undef KORVA_JS_TAG_ENUM

// The remaining enumerations, each with its fixed tag values.
enum class DeclarationTag : uint8_t { VariableDeclaration = 32, FunctionDeclaration = 33, ClassDeclaration = 34,
  TSTypeAliasDeclaration = 35, TSInterfaceDeclaration = 36, TSEnumDeclaration = 37, TSModuleDeclaration = 38,
  TSGlobalDeclaration = 39, TSImportEqualsDeclaration = 40, Absent = 31 };
// SimpleAssignmentTarget, AssignmentTarget and AssignmentTargetMaybeDefault
// share one tag space.
enum class TargetTag : uint8_t { Identifier = 0, TSAsExpression = 1, TSSatisfiesExpression = 2,
  TSNonNullExpression = 3, TSTypeAssertion = 4, ArrayAssignmentTarget = 8, ObjectAssignmentTarget = 9,
  WithDefault = 16, ComputedMemberExpression = 48, StaticMemberExpression = 49, PrivateFieldExpression = 50,
  Hole = 51 };
enum class PropertyTargetTag : uint8_t { Identifier = 0, Property = 1 };
enum class ForInitTag : uint8_t { VariableDeclaration = 64, Absent = 65 };  // else an Expression tag
enum class ForLeftTag : uint8_t { VariableDeclaration = 16 };               // else a TargetTag
enum class BindingTag : uint8_t { Identifier = 0, Object = 1, Array = 2, Assignment = 3, Absent = 4 };
enum class ArrayElementTag : uint8_t { Spread = 64, Elision = 65 };          // else an Expression tag
enum class ArgumentTag : uint8_t { Spread = 64 };                           // else an Expression tag
enum class ObjectPropertyTag : uint8_t { Property = 0, Spread = 1 };
enum class PropertyNameTag : uint8_t { StaticIdentifier = 64, PrivateIdentifier = 65 };  // else an Expression tag
enum class ChainElementTag : uint8_t { CallExpression = 0, TSNonNullExpression = 1, ComputedMemberExpression = 48,
  StaticMemberExpression = 49, PrivateFieldExpression = 50 };
enum class ClassElementTag : uint8_t { StaticBlock = 0, MethodDefinition = 1, PropertyDefinition = 2,
  AccessorProperty = 3, TSIndexSignature = 4 };
enum class ImportSpecifierTag : uint8_t { ImportSpecifier = 0, ImportDefaultSpecifier = 1, ImportNamespaceSpecifier = 2 };
enum class ModuleExportNameTag : uint8_t { IdentifierName = 0, IdentifierReference = 1, StringLiteral = 2, Absent = 3 };
enum class ExportDefaultKindTag : uint8_t { FunctionDeclaration = 64, ClassDeclaration = 65, TSInterfaceDeclaration = 66 };
enum class TSTypeTag : uint8_t { TSAnyKeyword = 0, TSBigIntKeyword = 1, TSBooleanKeyword = 2, TSIntrinsicKeyword = 3,
  TSNeverKeyword = 4, TSNullKeyword = 5, TSNumberKeyword = 6, TSObjectKeyword = 7, TSStringKeyword = 8,
  TSSymbolKeyword = 9, TSThisType = 10, TSUndefinedKeyword = 11, TSUnknownKeyword = 12, TSVoidKeyword = 13,
  TSArrayType = 14, TSConditionalType = 15, TSConstructorType = 16, TSFunctionType = 17, TSImportType = 18,
  TSIndexedAccessType = 19, TSInferType = 20, TSIntersectionType = 21, TSLiteralType = 22, TSMappedType = 23,
  TSNamedTupleMember = 24, TSTemplateLiteralType = 26, TSTupleType = 27, TSTypeLiteral = 28,
  TSTypeOperator = 29, TSTypePredicate = 30, TSTypeQuery = 31, TSTypeReference = 32, TSUnionType = 33,
  TSParenthesizedType = 34, JSDocNullableType = 35, JSDocNonNullableType = 36, JSDocUnknownType = 37,
  Absent = 38 };
enum class JSXChildTag : uint8_t { Text = 0, Element = 1, Fragment = 2, ExpressionContainer = 3, SpreadChild = 4 };

// ---- operators and small kinds -----------------------------------------------

enum class BinaryOperator : uint8_t { Equality, Inequality, StrictEquality, StrictInequality, LessThan,
  LessEqualThan, GreaterThan, GreaterEqualThan, Addition, Subtraction, Multiplication, Division, Remainder,
  Exponential, ShiftLeft, ShiftRight, ShiftRightZeroFill, BitwiseOR, BitwiseXOR, BitwiseAnd, In, Instanceof };
enum class LogicalOperator : uint8_t { Or, And, Coalesce };
enum class AssignmentOperator : uint8_t { Assign, Addition, Subtraction, Multiplication, Division, Remainder,
  Exponential, ShiftLeft, ShiftRight, ShiftRightZeroFill, BitwiseOR, BitwiseXOR, BitwiseAnd, LogicalOr,
  LogicalAnd, LogicalNullish };
enum class UnaryOperator : uint8_t { UnaryPlus, UnaryNegation, LogicalNot, BitwiseNot, Typeof, Void, Delete };
enum class UpdateOperator : uint8_t { Increment, Decrement };
enum class VariableDeclarationKind : uint8_t { Var, Let, Const, Using, AwaitUsing };
enum class FunctionType : uint8_t { FunctionDeclaration, FunctionExpression, TSDeclareFunction,
  TSEmptyBodyFunctionExpression };
enum class FormalParameterKind : uint8_t { FormalParameter, UniqueFormalParameters, ArrowFormalParameters,
  Signature };
enum class PropertyKind : uint8_t { Init, Get, Set };
enum class NumberBase : uint8_t { Float, Decimal, Binary, Octal, Hex };
enum class BigintBase : uint8_t { Decimal, Binary, Octal, Hex };
enum class ImportPhase : uint8_t { Source, Defer, Absent };
enum class TSAccessibility : uint8_t { None, Private, Protected, Public };

std::string_view to_str(BinaryOperator op);
std::string_view to_str(LogicalOperator op);
std::string_view to_str(AssignmentOperator op);
std::string_view to_str(UnaryOperator op);
std::string_view to_str(UpdateOperator op);
std::string_view to_str(VariableDeclarationKind kind);

// ---- enumeration values --------------------------------------------------------

// A tag and the boxed node it names (null for absent values).
template <class Tag>
struct Tagged {
  Tag tag;
  void* node = nullptr;

  template <class T>
  T* as() const { return static_cast<T*>(node); }
  uint8_t raw() const { return static_cast<uint8_t>(tag); }
};

using Statement = Tagged<StatementTag>;
using Expression = Tagged<ExpressionTag>;
using BindingPattern = Tagged<BindingTag>;
// Covers SimpleAssignmentTarget, AssignmentTarget and
// AssignmentTargetMaybeDefault (the tags tell which one a value is).
using AssignmentTarget = Tagged<TargetTag>;
using AssignmentTargetProperty = Tagged<PropertyTargetTag>;
using ObjectPropertyKind = Tagged<ObjectPropertyTag>;
using ChainElement = Tagged<ChainElementTag>;
// Expression tags, 64 VariableDeclaration, 65 absent.
using ForStatementInit = Tagged<uint8_t>;
// Target tags and 16 VariableDeclaration.
using ForStatementLeft = Tagged<uint8_t>;
// Expression tags, 64 SpreadElement.
using Argument = Tagged<uint8_t>;
// Expression tags, 64 StaticIdentifier (IdentifierName), 65 PrivateIdentifier.
using PropertyName = Tagged<uint8_t>;

// Expression tags, 64 SpreadElement, 65 Elision (its span inline).
struct ArrayExpressionElement {
  uint8_t tag;
  void* node = nullptr;
  Span elision{};
  template <class T>
  T* as() const { return static_cast<T*>(node); }
};

inline constexpr Expression kNoExpression{ExpressionTag::Absent, nullptr};
inline constexpr Statement kNoStatement{StatementTag::Absent, nullptr};

// ---- nodes --------------------------------------------------------------------

struct TSTypeAnnotation;
struct TSTypeParameterDeclaration;
struct TSTypeParameterInstantiation;
struct TSThisParameter;
struct Decorator;
struct Class;

struct IdentifierName { Span span; uint32_t node_id = kUnsetId; Atom name; };
struct IdentifierReference { Span span; uint32_t node_id = kUnsetId; uint32_t reference_id = kUnsetId; Atom name; };
struct BindingIdentifier { Span span; uint32_t node_id = kUnsetId; uint32_t symbol_id = kUnsetId; Atom name; };
struct LabelIdentifier { Span span; uint32_t node_id = kUnsetId; Atom name; };
struct PrivateIdentifier { Span span; uint32_t node_id = kUnsetId; Atom name; };

struct ThisExpression { Span span; uint32_t node_id = kUnsetId; };
struct Super { Span span; uint32_t node_id = kUnsetId; };
struct NullLiteral { Span span; uint32_t node_id = kUnsetId; };
struct BooleanLiteral { Span span; uint32_t node_id = kUnsetId; bool value; };
struct NumericLiteral { Span span; uint32_t node_id = kUnsetId; double value; Atom raw; NumberBase base; };
struct BigIntLiteral { Span span; uint32_t node_id = kUnsetId; Atom value; Atom raw; BigintBase base; };
struct StringLiteral {
  Span span; uint32_t node_id = kUnsetId; bool lone_surrogates = false; Atom value; Atom raw; bool has_raw = false;
};
struct RegExpLiteral {
  Span span; uint32_t node_id = kUnsetId; Atom pattern; void* parsed_pattern = nullptr; RegExpFlags flags;
  Atom raw; bool has_raw = false;
};
struct TemplateElement {
  Span span; uint32_t node_id = kUnsetId; bool tail = false; bool lone_surrogates = false; Atom raw;
  Atom cooked; bool has_cooked = false;
};
struct TemplateLiteral { Span span; uint32_t node_id = kUnsetId; List<TemplateElement> quasis; List<Expression> expressions; };

struct Hashbang { Span span; Atom value; };
struct Directive { Span span; uint32_t node_id = kUnsetId; StringLiteral expression; Atom directive; };

// Statements.
struct BlockStatement { Span span; uint32_t node_id = kUnsetId; uint32_t scope_id = kUnsetId; List<Statement> body; };
struct BreakStatement { Span span; uint32_t node_id = kUnsetId; LabelIdentifier label; bool has_label = false; };
struct ContinueStatement { Span span; uint32_t node_id = kUnsetId; LabelIdentifier label; bool has_label = false; };
struct DebuggerStatement { Span span; uint32_t node_id = kUnsetId; };
struct EmptyStatement { Span span; uint32_t node_id = kUnsetId; };
struct DoWhileStatement { Span span; uint32_t node_id = kUnsetId; Statement body; Expression test; };
struct ExpressionStatement { Span span; uint32_t node_id = kUnsetId; Expression expression; };
struct ForInStatement {
  Span span; uint32_t node_id = kUnsetId; uint32_t scope_id = kUnsetId; ForStatementLeft left; Expression right;
  Statement body;
};
struct ForOfStatement {
  Span span; uint32_t node_id = kUnsetId; uint32_t scope_id = kUnsetId; ForStatementLeft left; Expression right;
  Statement body; bool is_await = false;
};
struct ForStatement {
  Span span; uint32_t node_id = kUnsetId; uint32_t scope_id = kUnsetId; ForStatementInit init; Expression test;
  Expression update; Statement body;
};
struct IfStatement { Span span; uint32_t node_id = kUnsetId; Expression test; Statement consequent; Statement alternate; };
struct LabeledStatement { Span span; uint32_t node_id = kUnsetId; LabelIdentifier label; Statement body; };
struct ReturnStatement { Span span; uint32_t node_id = kUnsetId; Expression argument; };
struct SwitchCase { Span span; uint32_t node_id = kUnsetId; Expression test; List<Statement> consequent; };
struct SwitchStatement {
  Span span; uint32_t node_id = kUnsetId; uint32_t scope_id = kUnsetId; Expression discriminant; List<SwitchCase> cases;
};
struct ThrowStatement { Span span; uint32_t node_id = kUnsetId; Expression argument; };
struct CatchParameter { Span span; uint32_t node_id = kUnsetId; BindingPattern pattern; TSTypeAnnotation* type_annotation = nullptr; };
struct CatchClause {
  Span span; uint32_t node_id = kUnsetId; uint32_t scope_id = kUnsetId; CatchParameter param; bool has_param = false;
  BlockStatement* body;
};
struct TryStatement {
  Span span; uint32_t node_id = kUnsetId; BlockStatement* block; CatchClause* handler = nullptr;
  BlockStatement* finalizer = nullptr;
};
struct WhileStatement { Span span; uint32_t node_id = kUnsetId; Expression test; Statement body; };
struct WithStatement { Span span; uint32_t node_id = kUnsetId; uint32_t scope_id = kUnsetId; Expression object; Statement body; };

// Declarations and functions.
struct VariableDeclarator {
  Span span; uint32_t node_id = kUnsetId; VariableDeclarationKind kind; bool definite = false; BindingPattern id;
  TSTypeAnnotation* type_annotation = nullptr; Expression init;
};
struct VariableDeclaration {
  Span span; uint32_t node_id = kUnsetId; VariableDeclarationKind kind; bool declare = false;
  List<VariableDeclarator> declarations;
};
struct BindingRestElement { Span span; uint32_t node_id = kUnsetId; BindingPattern argument; };
struct FormalParameter {
  Span span; uint32_t node_id = kUnsetId; bool optional = false; TSAccessibility accessibility = TSAccessibility::None;
  bool readonly = false; bool override_ = false; List<Decorator*> decorators; BindingPattern pattern;
  TSTypeAnnotation* type_annotation = nullptr; Expression* initializer = nullptr;
};
struct FormalParameterRest {
  Span span; uint32_t node_id = kUnsetId; List<Decorator*> decorators; BindingRestElement rest;
  TSTypeAnnotation* type_annotation = nullptr;
};
struct FormalParameters {
  Span span; uint32_t node_id = kUnsetId; FormalParameterKind kind; List<FormalParameter> items;
  FormalParameterRest* rest = nullptr;
};
struct FunctionBody { Span span; uint32_t node_id = kUnsetId; List<Directive> directives; List<Statement> statements; };
struct Function {
  Span span; uint32_t node_id = kUnsetId; uint32_t scope_id = kUnsetId; BindingIdentifier id; bool has_id = false;
  TSTypeParameterDeclaration* type_parameters = nullptr; TSThisParameter* this_param = nullptr;
  FormalParameters* params; TSTypeAnnotation* return_type = nullptr; FunctionBody* body = nullptr;
  FunctionType type; bool generator = false; bool async = false; bool declare = false; bool pure = false;
  bool pife = false;
};
struct ArrowFunctionExpression {
  Span span; uint32_t node_id = kUnsetId; uint32_t scope_id = kUnsetId;
  TSTypeParameterDeclaration* type_parameters = nullptr; FormalParameters* params;
  TSTypeAnnotation* return_type = nullptr; FunctionBody* body; bool expression = false; bool async = false;
  bool pure = false; bool pife = false;
};

// Patterns and assignment targets.
struct BindingProperty {
  Span span; uint32_t node_id = kUnsetId; bool shorthand = false; bool computed = false; PropertyName key;
  BindingPattern value;
};
struct ObjectPattern { Span span; uint32_t node_id = kUnsetId; List<BindingProperty> properties; BindingRestElement* rest = nullptr; };
struct ArrayPattern { Span span; uint32_t node_id = kUnsetId; List<BindingPattern> elements; BindingRestElement* rest = nullptr; };
struct AssignmentPattern { Span span; uint32_t node_id = kUnsetId; BindingPattern left; Expression right; };
struct AssignmentTargetRest { Span span; uint32_t node_id = kUnsetId; AssignmentTarget target; };
struct ArrayAssignmentTarget {
  Span span; uint32_t node_id = kUnsetId; List<AssignmentTarget> elements; AssignmentTargetRest* rest = nullptr;
};
struct ObjectAssignmentTarget {
  Span span; uint32_t node_id = kUnsetId; List<AssignmentTargetProperty> properties; AssignmentTargetRest* rest = nullptr;
};
struct AssignmentTargetWithDefault { Span span; uint32_t node_id = kUnsetId; AssignmentTarget binding; Expression init; };
struct AssignmentTargetPropertyIdentifier { Span span; uint32_t node_id = kUnsetId; IdentifierReference binding; Expression init; };
struct AssignmentTargetPropertyProperty {
  Span span; uint32_t node_id = kUnsetId; bool computed = false; PropertyName name; AssignmentTarget binding;
};

// Expressions.
struct SpreadElement { Span span; uint32_t node_id = kUnsetId; Expression argument; };
struct ArrayExpression { Span span; uint32_t node_id = kUnsetId; List<ArrayExpressionElement> elements; };
struct ObjectProperty {
  Span span; uint32_t node_id = kUnsetId; PropertyKind kind = PropertyKind::Init; bool method = false;
  bool shorthand = false; bool computed = false; PropertyName key; Expression value;
};
struct ObjectExpression { Span span; uint32_t node_id = kUnsetId; List<ObjectPropertyKind> properties; };
struct ParenthesizedExpression { Span span; uint32_t node_id = kUnsetId; Expression expression; };
struct SequenceExpression { Span span; uint32_t node_id = kUnsetId; List<Expression> expressions; };
struct MetaProperty { Span span; uint32_t node_id = kUnsetId; IdentifierName meta; IdentifierName property; };
struct AssignmentExpression {
  Span span; uint32_t node_id = kUnsetId; AssignmentOperator op; AssignmentTarget left; Expression right;
};
struct ConditionalExpression { Span span; uint32_t node_id = kUnsetId; Expression test; Expression consequent; Expression alternate; };
struct BinaryExpression { Span span; uint32_t node_id = kUnsetId; BinaryOperator op; Expression left; Expression right; };
struct LogicalExpression { Span span; uint32_t node_id = kUnsetId; LogicalOperator op; Expression left; Expression right; };
struct PrivateInExpression { Span span; uint32_t node_id = kUnsetId; PrivateIdentifier left; Expression right; };
struct UnaryExpression { Span span; uint32_t node_id = kUnsetId; UnaryOperator op; Expression argument; };
struct UpdateExpression { Span span; uint32_t node_id = kUnsetId; UpdateOperator op; bool prefix; AssignmentTarget argument; };
struct AwaitExpression { Span span; uint32_t node_id = kUnsetId; Expression argument; };
struct YieldExpression { Span span; uint32_t node_id = kUnsetId; bool delegate = false; Expression argument; };
struct CallExpression {
  Span span; uint32_t node_id = kUnsetId; bool optional = false; bool pure = false; Expression callee;
  TSTypeParameterInstantiation* type_arguments = nullptr; List<Argument> arguments;
};
struct NewExpression {
  Span span; uint32_t node_id = kUnsetId; bool pure = false; Expression callee;
  TSTypeParameterInstantiation* type_arguments = nullptr; List<Argument> arguments;
};
struct ChainExpression { Span span; uint32_t node_id = kUnsetId; ChainElement expression; };
struct ComputedMemberExpression { Span span; uint32_t node_id = kUnsetId; bool optional = false; Expression object; Expression expression; };
struct StaticMemberExpression { Span span; uint32_t node_id = kUnsetId; bool optional = false; Expression object; IdentifierName property; };
struct PrivateFieldExpression { Span span; uint32_t node_id = kUnsetId; bool optional = false; Expression object; PrivateIdentifier field; };
struct TaggedTemplateExpression {
  Span span; uint32_t node_id = kUnsetId; Expression tag; TSTypeParameterInstantiation* type_arguments = nullptr;
  TemplateLiteral quasi;
};
struct ImportExpression { Span span; uint32_t node_id = kUnsetId; ImportPhase phase = ImportPhase::Absent; Expression source; Expression options; };
struct V8IntrinsicExpression { Span span; uint32_t node_id = kUnsetId; IdentifierName name; List<Argument> arguments; };

// ---- the root -------------------------------------------------------------------

// True when one directive's text is exactly `use strict` as written.
bool has_use_strict_in_directives(const List<Directive>& directives);

class Program {
 public:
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
  }

 private:
  std::unique_ptr<NodeArena> nodes_;
};

// The name a non-computed key stands for, as text (`PropertyName::static_name`);
// nothing for keys without one.
std::optional<std::string> static_name(PropertyName key);
bool is_proto_key(PropertyName key);

}  // namespace korva::js_ast
