/*
 * Maps modifier tokens to kinds and keywords and answers questions about sets of them, kept as bit
 * masks. A kind's numeric value serves as its bit position in a mask, as its index in the keyword
 * table and as its index in the start offsets, so the three must stay aligned. The rules on order
 * are data too: one mask per kind names the modifiers that may not stand before it.
 */
#include "korva/js_parser/modifiers.h"

#include <utility>

namespace korva::js_parser {

namespace {

// Must follow the numeric order of ModifierKind, since entries are picked by value.
constexpr std::string_view kKeywords[kModifierKindCount] = {
    "declare", "private", "protected", "public", "static",  "readonly", "abstract", "override",
    "async",   "const",   "in",        "out",    "default", "accessor", "export"};

using K = ModifierKind;
constexpr ModifierMask kAccessibility = modifier_mask(K::Private, K::Protected, K::Public);

}  // namespace

ModifierKind modifier_kind(Kind token) {
    switch (token) {
        case Kind::Declare:
            return K::Declare;
        case Kind::Private:
            return K::Private;
        case Kind::Protected:
            return K::Protected;
        case Kind::Public:
            return K::Public;
        case Kind::Static:
            return K::Static;
        case Kind::Readonly:
            return K::Readonly;
        case Kind::Abstract:
            return K::Abstract;
        case Kind::Override:
            return K::Override;
        case Kind::Async:
            return K::Async;
        case Kind::Const:
            return K::Const;
        case Kind::In:
            return K::In;
        case Kind::Out:
            return K::Out;
        case Kind::Default:
            return K::Default;
        case Kind::Accessor:
            return K::Accessor;
        case Kind::Export:
            return K::Export;
        default:
            return K::None;
    }
}

std::string_view modifier_keyword(ModifierKind kind) {
    const uint8_t i = static_cast<uint8_t>(kind);
    // A value outside the table gives an empty text rather than a read past its end.
    return i < kModifierKindCount ? kKeywords[i] : std::string_view();
}

std::string modifier_list(ModifierMask mask) {
    std::string out;
    // Lists in the order of the kinds, not of the source: a mask with bits 0 and 3 gives "declare,
    // public".
    for (uint8_t i = 0; i < kModifierKindCount; ++i) {
        if (!(mask & (1u << i))) continue;
        if (!out.empty()) out += ", ";
        out += kKeywords[i];
    }
    return out;
}

std::vector<Modifier> Modifiers::in_source_order(ModifierMask mask) const {
    std::vector<Modifier> out;
    for (uint8_t i = 0; i < kModifierKindCount; ++i)
        if ((kinds & mask) & (1u << i)) out.push_back({starts[i], static_cast<ModifierKind>(i)});
    // At most one modifier per kind: an insertion sort keeps equal starts in order.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j].start < out[j - 1].start; --j)
            std::swap(out[j], out[j - 1]);
    return out;
}

js_ast::TSAccessibility Modifiers::accessibility() const {
    using A = js_ast::TSAccessibility;
    // If several are set, the first in this order wins: public, protected, private.
    if (has(K::Public)) return A::Public;
    if (has(K::Protected)) return A::Protected;
    if (has(K::Private)) return A::Private;
    return A::None;
}

// Each mask includes the kind itself, which catches a repeated modifier. An order is ruled out
// from one side: Static's mask holds Override but not the reverse, so `static override` is allowed
// and `override static` is not.
ModifierMask modifiers_forbidden_before(ModifierKind kind) {
    switch (kind) {
        case K::Private:
        case K::Protected:
        case K::Public:
            return kAccessibility | modifier_mask(K::Static, K::Readonly, K::Abstract, K::Override,
                                                  K::Async, K::Accessor);
        case K::Static:
            return modifier_mask(K::Static, K::Readonly, K::Override, K::Async, K::Accessor);
        case K::Abstract:
            return modifier_mask(K::Abstract, K::Override, K::Accessor);
        case K::Override:
            return modifier_mask(K::Readonly, K::Override, K::Async, K::Accessor);
        case K::Export:
            return modifier_mask(K::Declare, K::Abstract, K::Async, K::Export);
        default:
            return modifier_bit(kind);
    }
}

}  // namespace korva::js_parser
