/*
 * Gives the text for parts of the syntax tree: operators, declaration kinds, node kinds and
 * property keys. Operator and declaration texts come from tables indexed by the enumerator's
 * value, or from a plain choice between two. For keys, static_name picks a case by the raw tag
 * byte and leaves numbers to number_name, while is_proto_key compares the result.
 */
#include "korva/js_ast/ast.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace korva::js_ast {

std::string_view to_str(BinaryOperator op) {
    // Entries must keep the order of the enumerators: In has the value 20 and finds "in". There is
    // no range check, so an operator added to the enumeration needs its text at the same position.
    static constexpr std::string_view kText[] = {
        "==", "!=", "===", "!==", "<",  "<=",  ">", ">=", "+", "-",  "*",
        "/",  "%",  "**",  "<<",  ">>", ">>>", "|", "^",  "&", "in", "instanceof"};
    return kText[static_cast<uint8_t>(op)];
}
std::string_view to_str(LogicalOperator op) {
    static constexpr std::string_view kText[] = {"||", "&&", "??"};
    return kText[static_cast<uint8_t>(op)];
}
std::string_view to_str(AssignmentOperator op) {
    // The escape in the last entry keeps it from being read as a trigraph where those are enabled.
    static constexpr std::string_view kText[] = {
        "=",   "+=",   "-=", "*=", "/=", "%=",  "**=", "<<=",
        ">>=", ">>>=", "|=", "^=", "&=", "||=", "&&=", "?\?="};
    return kText[static_cast<uint8_t>(op)];
}
std::string_view to_str(UnaryOperator op) {
    static constexpr std::string_view kText[] = {"+", "-", "!", "~", "typeof", "void", "delete"};
    return kText[static_cast<uint8_t>(op)];
}
std::string_view to_str(UpdateOperator op) {
    return op == UpdateOperator::Increment ? "++" : "--";
}
std::string_view to_str(VariableDeclarationKind kind) {
    static constexpr std::string_view kText[] = {"var", "let", "const", "using", "await using"};
    return kText[static_cast<uint8_t>(kind)];
}

std::string_view to_str(AstKind kind) {
    switch (kind) {
        case AstKind::Program:
            return "Program";
// Expands the node table into one case per record, so a new entry there gets its name without a
// change here. Program is written out above because the enumeration also declares it outside the
// table.
#define KORVA_NODE(name, kind) \
    case AstKind::name:        \
        return #name;
#include "korva/js_ast/nodes.def"
    }
    return "?";
}

bool has_use_strict_in_directives(const List<Directive>& directives) {
    for (const Directive& d : directives)
        if (d.directive.view() == "use strict") return true;
    return false;
}

namespace {

// The shortest decimal text that reads back to `value`, without exponent.
std::string number_name(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    // Negative zero compares equal to 0 as well, so it loses its sign here.
    if (value == 0) return "0";
    char buf[64];
    // Without a precision this gives the shortest digits that read back to the same value,
    // possibly with an exponent.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general);
    std::string shortest(buf, res.ptr);
    const size_t e = shortest.find('e');
    if (e == std::string::npos) return shortest;
    // Expand the exponent form: digits, optional point, exponent.
    std::string mantissa = shortest.substr(0, e);
    // stoi accepts the sign and leading zeros, as in "+21" or "-07".
    int exponent = std::stoi(shortest.substr(e + 1));
    bool negative = false;
    // The sign is taken off so that it is not counted as a digit, and put back at the end.
    if (!mantissa.empty() && mantissa[0] == '-') {
        negative = true;
        mantissa.erase(0, 1);
    }
    std::string digits;
    int point = 0;
    for (char c : mantissa) {
        if (c == '.')
            point = static_cast<int>(digits.size());
        else
            digits.push_back(c);
    }
    // Without a point in the mantissa, the point stands after its last digit: "1e+21" starts with
    // point 1 and ends with 22.
    if (mantissa.find('.') == std::string::npos) point = static_cast<int>(digits.size());
    point += exponent;
    std::string out;
    // 1.5e-07 has digits "15" and point 1 - 7 = -6, so six zeros go between "0." and "15".
    if (point <= 0) {
        out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    } else if (point >= static_cast<int>(digits.size())) {
        // 1.25e+30 has digits "125" and point 31, so 28 zeros are appended.
        out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
    } else {
        // Here the point falls inside the digits: "12345675" with point 7 gives 1234567.5.
        out = digits.substr(0, static_cast<size_t>(point)) + "." +
              digits.substr(static_cast<size_t>(point));
    }
    return negative ? "-" + out : out;
}

}  // namespace

std::optional<std::string> static_name(PropertyName key) {
    // A PropertyName holds a raw byte because its own tags, 64 and 65, extend the Expression tags;
    // hence the casts in the cases.
    switch (key.tag) {
        case static_cast<uint8_t>(PropertyNameTag::StaticIdentifier):
            return std::string(key.as<IdentifierName>()->name.view());
        case static_cast<uint8_t>(ExpressionTag::StringLiteral):
            return std::string(key.as<StringLiteral>()->value.view());
        case static_cast<uint8_t>(ExpressionTag::NullLiteral):
            return std::string("null");
        case static_cast<uint8_t>(ExpressionTag::NumericLiteral):
            // Named by value, not by spelling, so 0x10 and 16 both give "16".
            return number_name(key.as<NumericLiteral>()->value);
        case static_cast<uint8_t>(ExpressionTag::BigIntLiteral):
            return std::string(key.as<BigIntLiteral>()->value.view());
        case static_cast<uint8_t>(ExpressionTag::RegExpLiteral): {
            const RegExpLiteral* r = key.as<RegExpLiteral>();
            return "/" + std::string(r->pattern.view()) + "/" +
                   std::string(r->flags.to_inline_string().view());
        }
        case static_cast<uint8_t>(ExpressionTag::TemplateLiteral): {
            const TemplateLiteral* t = key.as<TemplateLiteral>();
            // A single quasi means the template has no substitutions; its text is a name only if
            // it has a cooked form.
            if (t->quasis.size() == 1 && t->quasis[0].has_cooked)
                return std::string(t->quasis[0].cooked.view());
            return std::nullopt;
        }
        // Private identifiers end here too, so they have no static name.
        default:
            return std::nullopt;
    }
}

bool is_proto_key(PropertyName key) {
    auto name = static_name(key);
    // The name is tested before it is read, so a key without one gives false. Identifier and
    // string spellings match alike.
    return name && *name == "__proto__";
}

}  // namespace korva::js_ast
