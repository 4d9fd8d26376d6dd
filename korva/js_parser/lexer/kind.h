/*
 * Defines the token kinds as one macro list, from which the enum here and the text and name tables
 * in kind.cpp are expanded, so that the three stay in step. The lexer's handlers return these
 * kinds, and match_keyword settles whether a finished name is a keyword. The range tests at the
 * end compare positions in the list, so a new entry has to go inside the group it belongs to, and
 * moving one can change what those tests answer.
 */
#pragma once
// Token kinds of the JavaScript lexer. The order is relied upon: 5-91 are the
// keyword kinds, 149-159 the numeric kinds (each BigInt kind is its radix
// kind plus 6).
#include <cstdint>
#include <string_view>

namespace korva::js_parser {

// clang-format off
#define KORVA_JS_TOKEN_KINDS(X)                                                                        \
  X(Eof, "EOF") X(Undetermined, "Unknown") X(Skip, "Skipped") X(HashbangComment, "#!")                  \
  X(Ident, "Identifier") X(Await, "await") X(Break, "break") X(Case, "case") X(Catch, "catch")          \
  X(Class, "class") X(Const, "const") X(Continue, "continue") X(Debugger, "debugger")                   \
  X(Default, "default") X(Delete, "delete") X(Do, "do") X(Else, "else") X(Enum, "enum")                 \
  X(Export, "export") X(Extends, "extends") X(Finally, "finally") X(For, "for")                         \
  X(Function, "function") X(If, "if") X(Import, "import") X(In, "in") X(Instanceof, "instanceof")       \
  X(New, "new") X(Return, "return") X(Super, "super") X(Switch, "switch") X(This, "this")               \
  X(Throw, "throw") X(Try, "try") X(Typeof, "typeof") X(Var, "var") X(Void, "void") X(While, "while")    \
  X(With, "with") X(Async, "async") X(From, "from") X(Get, "get") X(Meta, "meta") X(Of, "of")           \
  X(Set, "set") X(Target, "target") X(Accessor, "accessor") X(Source, "source") X(Defer, "defer")       \
  X(Abstract, "abstract") X(As, "as") X(Asserts, "asserts") X(Assert, "assert") X(Any, "any")           \
  X(Boolean, "boolean") X(Constructor, "constructor") X(Declare, "declare") X(Infer, "infer")           \
  X(Intrinsic, "intrinsic") X(Is, "is") X(KeyOf, "keyof") X(Module, "module")                           \
  X(Namespace, "namaespace") X(Never, "never") X(Out, "out") X(Readonly, "readonly")                    \
  X(Require, "require") X(Number, "number") X(Object, "object") X(Satisfies, "satisfies")               \
  X(String, "string") X(Symbol, "symbol") X(Type, "type") X(Undefined, "undefined")                     \
  X(Unique, "unique") X(Using, "using") X(Unknown, "unknown") X(Global, "global") X(BigInt, "bigint")   \
  X(Override, "override") X(Implements, "implements") X(Interface, "interface") X(Let, "let")           \
  X(Package, "package") X(Private, "private") X(Protected, "protected") X(Public, "public")             \
  X(Static, "static") X(Yield, "yield") X(True, "true") X(False, "false") X(Null, "null")               \
  X(Amp, "&") X(Amp2, "&&") X(Amp2Eq, "&&=") X(AmpEq, "&=") X(Bang, "!") X(Caret, "^")                  \
  X(CaretEq, "^=") X(Colon, ":") X(Comma, ",") X(Dot, ".") X(Dot3, "...") X(Eq, "=") X(Eq2, "==")       \
  X(Eq3, "===") X(GtEq, ">=") X(LAngle, "<") X(LBrack, "[") X(LCurly, "{") X(LParen, "(")               \
  X(LtEq, "<=") X(Minus, "-") X(Minus2, "--") X(MinusEq, "-=") X(Neq, "!=") X(Neq2, "!==")              \
  X(Percent, "%") X(PercentEq, "%=") X(Pipe, "|") X(Pipe2, "||") X(Pipe2Eq, "||=") X(PipeEq, "|=")      \
  X(Plus, "+") X(Plus2, "++") X(PlusEq, "+=") X(Question, "?") X(Question2, "??")                       \
  X(Question2Eq, "?\?=") X(QuestionDot, "?.") X(RAngle, ">") X(RBrack, "]") X(RCurly, "}")              \
  X(RParen, ")") X(Semicolon, ";") X(ShiftLeft, "<<") X(ShiftLeftEq, "<<=") X(ShiftRight, ">>")         \
  X(ShiftRight3, ">>>") X(ShiftRight3Eq, ">>>=") X(ShiftRightEq, ">>=") X(Slash, "/")                   \
  X(SlashEq, "/=") X(Star, "*") X(Star2, "**") X(Star2Eq, "**=") X(StarEq, "*=") X(Tilde, "~")          \
  X(Arrow, "=>") X(Decimal, "decimal") X(Float, "float") X(Binary, "binary") X(Octal, "octal")          \
  X(Hex, "hex") X(PositiveExponential, "float") X(NegativeExponential, "float")                         \
  X(DecimalBigInt, "decimal bigint") X(BinaryBigInt, "binary bigint") X(OctalBigInt, "octal bigint")    \
  X(HexBigInt, "hex bigint") X(Str, "string") X(RegExp, "/regexp/") X(NoSubstitutionTemplate, "${}")    \
  X(TemplateHead, "${") X(TemplateMiddle, "${expr}") X(TemplateTail, "}")                               \
  X(PrivateIdentifier, "#identifier") X(JSXText, "jsx") X(At, "@")
// clang-format on

enum class Kind : uint8_t {
// Takes only the first argument of each entry. Values follow list order from 0 (Eof), so inserting
// an entry renumbers everything behind it, including values that other code has written out as
// numbers. The underlying uint8_t leaves room for at most 256 kinds.
#define KORVA_JS_KIND_ENUM(name, text) name,
    KORVA_JS_TOKEN_KINDS(KORVA_JS_KIND_ENUM)
#undef KORVA_JS_KIND_ENUM
};

// Counted from At, which therefore has to stay the last entry. If a kind were appended behind it,
// this count would not change, but the size check on the text table in kind.cpp would fail to
// compile.
inline constexpr uint32_t kKindCount = static_cast<uint32_t>(Kind::At) + 1;

// The display text shown in diagnostics ("Expected `{}` but found `{}`").
std::string_view to_str(Kind kind);
// The enumerator's name, for debugging output.
std::string_view kind_name(Kind kind);
// The keyword kind of a whole name, or Ident.
Kind match_keyword(std::string_view name);

// Covers contextual words such as `of`, `get` and `type` as well as reserved ones, and also
// `true`, `false` and `null`. A true result therefore does not mean that the word is forbidden as
// a name.
constexpr bool is_keyword_kind(Kind k) {
    return k >= Kind::Await && k <= Kind::Null;
}
// Includes the BigInt kinds, so a caller that treats them differently must ask is_bigint_kind as
// well. Float and both exponential kinds lie inside the range too.
constexpr bool is_numeric_kind(Kind k) {
    return k >= Kind::Decimal && k <= Kind::HexBigInt;
}
// The tail end of the numeric range: whatever passes here passes is_numeric_kind too.
constexpr bool is_bigint_kind(Kind k) {
    return k >= Kind::DecimalBigInt && k <= Kind::HexBigInt;
}

}  // namespace korva::js_parser
