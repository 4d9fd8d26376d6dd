#pragma once
// The modifier keywords read in front of a declaration, a class member or a
// parameter: their kinds, the set read for one construct, the order rules
// and the selection of the modifiers a check reports.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korva/js_ast/ast.h"
#include "korva/js_parser/lexer/kind.h"
#include "korva/js_span/span.h"

namespace korva::js_parser {

// Numbered by bit position; the number is also the order in which sets are
// listed in messages.
enum class ModifierKind : uint8_t {
    Declare,
    Private,
    Protected,
    Public,
    Static,
    Readonly,
    Abstract,
    Override,
    Async,
    Const,
    In,
    Out,
    Default,
    Accessor,
    Export,
    None
};
inline constexpr uint32_t kModifierKindCount = 15;

using ModifierMask = uint16_t;

constexpr ModifierMask modifier_bit(ModifierKind k) {
    return static_cast<ModifierMask>(1u << static_cast<uint8_t>(k));
}
template <class... K>
constexpr ModifierMask modifier_mask(K... kinds) {
    return static_cast<ModifierMask>((0u | ... | modifier_bit(kinds)));
}
inline constexpr ModifierMask kAllModifiers = 0x7FFF;

// The modifier a keyword token stands for, or None.
ModifierKind modifier_kind(Kind token);
// The keyword text of a kind.
std::string_view modifier_keyword(ModifierKind kind);
// The keywords of a set in kind order, joined by ", ".
std::string modifier_list(ModifierMask mask);

// One modifier as written: its kind and the start of its keyword.
struct Modifier {
    uint32_t start = 0;
    ModifierKind kind = ModifierKind::None;
    Span span() const {
        return {start, start + static_cast<uint32_t>(modifier_keyword(kind).size())};
    }
};

// The modifiers read in front of one construct. A kind occurs at most once;
// a repeat replaces the start of the earlier one.
struct Modifiers {
    ModifierMask kinds = 0;
    uint32_t starts[kModifierKindCount] = {};

    bool empty() const { return kinds == 0; }
    bool has(ModifierKind k) const { return (kinds & modifier_bit(k)) != 0; }
    bool any(ModifierMask mask) const { return (kinds & mask) != 0; }
    Modifier get(ModifierKind k) const { return {starts[static_cast<uint8_t>(k)], k}; }
    void add(Modifier m) {
        kinds |= modifier_bit(m.kind);
        starts[static_cast<uint8_t>(m.kind)] = m.start;
    }
    // The written modifiers whose kinds are in `mask`, in source order.
    std::vector<Modifier> in_source_order(ModifierMask mask) const;
    // The accessibility of the private/protected/public bits (public over
    // protected over private).
    js_ast::TSAccessibility accessibility() const;
};

// The kinds that must not already have been written when `kind` is read;
// `kind` itself is always among them.
ModifierMask modifiers_forbidden_before(ModifierKind kind);

}  // namespace korva::js_parser
