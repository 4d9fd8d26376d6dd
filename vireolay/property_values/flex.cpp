/*
 * Turns flex, flex-flow, gap, grid-gap and the alignment properties into stored longhand values.
 * parse_flex_value picks a helper by property name; the helper reads the tokens of the call and
 * writes through call.store_value. Keywords are mostly stored as their index in a keyword list, so
 * the order of those lists is part of the stored form. The helpers for flex, flex-flow,
 * place-content and gap finish their checks before the first store, so a rejected value writes
 * none of their longhands.
 */
#include "vireolay/css_parser/values.h"
#include "vireolay/property_values/handlers.h"

namespace vireolay::style {
namespace {

// "auto" has to stay first, because parse_flex selects it by index 0.
const std::vector<std::string_view> kBasisKeywords = {"auto", "content", "fit-content",
                                                      "min-content", "max-content"};

bool is_factor(const ComponentValue& v) {
    return v.kind == css_kind::kNumber && v.number >= 0;
}

bool read_basis(const ComponentValue& v, CssLength& basis) {
    return css_length::parse(basis, v, 19, kBasisKeywords);
}

// The starting values 1, 1 and 0px stand in for whatever is left out: "flex: 2" stores 2, 1 and
// 0px, and "flex: 2 30px" stores 2, 1 and 30px.
void parse_flex(const PropertyCall& call) {
    const std::vector<ComponentValue>& v = call.value;
    float grow = 1, shrink = 1;
    CssLength basis;
    basis.unit = css_unit::kPx;
    basis.value = 0;
    if (v.empty() || v.size() > 3) return;
    if (v.size() == 1) {
        const std::string word = css_parser::ident_text(v[0]);
        if (!word.empty()) (void)string_id::intern(call.names, word);
        // "auto" ends as 1 1 auto and "none" as 0 0 auto. The basis is rebuilt from a fresh
        // CssLength to drop the 0px default before the keyword is set.
        if (word == "auto" || word == "none") {
            grow = shrink = word == "auto" ? 1.0f : 0.0f;
            basis = CssLength();
            basis.set_keyword(0);
        } else if (v[0].kind == css_kind::kNumber) {
            // A lone number is a grow factor and never a basis: 0 gives 0, 1 and 0px, while -1
            // ends here without being tried as a length.
            if (!is_factor(v[0])) return;
            grow = v[0].number;
        } else if (!read_basis(v[0], basis)) {
            return;
        }
    } else if (v.size() == 2) {
        // Two numbers are tested first, so the 0 in "1 0" becomes the shrink factor and is not
        // offered to read_basis.
        if (is_factor(v[0]) && is_factor(v[1])) {
            grow = v[0].number;
            shrink = v[1].number;
        } else if (is_factor(v[0]) && read_basis(v[1], basis)) {
            grow = v[0].number;
        } else if (v[0].kind != css_kind::kNumber && is_factor(v[1]) && read_basis(v[0], basis)) {
            // "30px 2" arrives here with grow 2 and shrink still 1. The kind test on v[0] makes
            // this branch and the one before it exclusive, so at most one token is read into
            // basis.
            grow = v[1].number;
        } else {
            return;
        }
    } else {
        // The basis may come last or first but not between the factors: "1 30px 2" fails both
        // tests.
        if (is_factor(v[0]) && is_factor(v[1]) && read_basis(v[2], basis)) {
            grow = v[0].number;
            shrink = v[1].number;
        } else if (v[0].kind != css_kind::kNumber && is_factor(v[1]) && is_factor(v[2]) &&
                   read_basis(v[0], basis)) {
            grow = v[1].number;
            shrink = v[2].number;
        } else {
            return;
        }
    }
    call.store_value("flex-grow", CssValue::number(grow));
    call.store_value("flex-shrink", CssValue::number(shrink));
    call.store_value("flex-basis", CssValue::length(std::move(basis)));
}

void parse_flex_flow(const PropertyCall& call) {
    const auto directions = keyword_list(string_id::intern(call.names, "flex-direction"));
    const auto wraps = keyword_list(string_id::intern(call.names, "flex-wrap"));
    std::optional<uint32_t> direction, wrap;
    for (const ComponentValue& v : call.value) {
        const std::string word = css_parser::ident_text(v);
        if (!direction) {
            // A failed lookup leaves direction empty, so a later word can still fill it; that is
            // how "wrap column" works as well as "column wrap".
            if ((direction = find_keyword(directions, word))) continue;
        }
        // A word gets here when it is not the first direction, so with wrap already taken it is
        // one too many, as in "row wrap wrap".
        if (wrap) return;
        wrap = find_keyword(wraps, word);
        if (!wrap) return;
    }
    // A part that was not named is stored as index 0 of its list, so the shorthand sets both
    // longhands even from one word.
    call.store_value("flex-direction",
                     CssValue::integer(static_cast<int32_t>(direction.value_or(0))));
    call.store_value("flex-wrap", CssValue::integer(static_cast<int32_t>(wrap.value_or(0))));
}

// The stored form of one alignment value for `target`, or none.
std::optional<int32_t> alignment(const PropertyCall& call, std::string_view target,
                                 std::span<const ComponentValue> words) {
    if (words.empty() || words.size() > 2) return std::nullopt;
    for (const ComponentValue& w : words) {
        if (w.kind != css_kind::kIdent) return std::nullopt;
    }
    // This one list serves all four targets, so a stored index means the same word in each of
    // them.
    const auto list = keyword_list(string_id::intern(call.names, "align-items"));
    // The physical sides, the last two words of the list, align only across:
    // in justify-items and justify-self.
    const auto side = [&](size_t index) {
        // Adding 2 to the index, rather than subtracting it from the size, keeps the unsigned
        // arithmetic from wrapping on a short list. In a list of 12 words, indexes 10 and 11 count
        // as sides.
        return index + 2 >= list.size() && target != "justify-items" && target != "justify-self";
    };
    if (words.size() == 1) {
        const std::string word = css_parser::ident_text(words[0]);
        if (word == "auto" && target == "align-items") return std::nullopt;
        const auto index = find_keyword(list, word);
        if (!index || side(*index)) return std::nullopt;
        return static_cast<int32_t>(*index);
    }
    std::string first = css_parser::ident_text(words[0]);
    std::string second = css_parser::ident_text(words[1]);
    // Lets "baseline last" read like "last baseline". With "baseline baseline" the swap changes
    // nothing and the value is rejected below.
    if (first == "baseline") std::swap(first, second);
    if (second == "baseline") {
        if (first == "first") return 259;
        if (first == "last") return 515;
        return std::nullopt;
    }
    static constexpr std::string_view kOverflowPositions[] = {
        "end",        "start",      "center", "self-end", "flex-end",
        "self-start", "flex-start", "left",   "right"};
    bool allowed = false;
    // Only these words may follow "safe" or "unsafe"; "safe stretch" stops here whatever the
    // keyword list holds.
    for (std::string_view p : kOverflowPositions) allowed = allowed || p == second;
    if (!allowed) return std::nullopt;
    const auto index = find_keyword(list, second);
    if (!index || side(*index)) return std::nullopt;
    // The index is added to a flag, so both can be recovered while the index stays below 0x400:
    // index 5 becomes 0x805 after "safe" and 0x405 after "unsafe".
    if (first == "safe") return 0x800 + static_cast<int32_t>(*index);
    if (first == "unsafe") return 0x400 + static_cast<int32_t>(*index);
    return std::nullopt;
}

void store_alignment(const PropertyCall& call, std::string_view target,
                     std::span<const ComponentValue> words) {
    if (const auto stored = alignment(call, target, words))
        call.store_value(target, CssValue::integer(*stored));
}

void parse_place_content(const PropertyCall& call) {
    const std::vector<ComponentValue>& v = call.value;
    if (v.empty() || v.size() > 2) return;
    std::string align = css_parser::ident_text(v.front());
    std::string justify = css_parser::ident_text(v.back());
    // With a single value both strings come from the same token but are mapped apart: "normal"
    // becomes "stretch" for align-content and "flex-start" for justify-content.
    if (align == "normal") align = "stretch";
    if (justify == "normal" || justify == "stretch") justify = "flex-start";
    const auto a =
        find_keyword(keyword_list(string_id::intern(call.names, "align-content")), align);
    const auto j =
        find_keyword(keyword_list(string_id::intern(call.names, "justify-content")), justify);
    if (!a || !j) return;
    call.store_value("align-content", CssValue::integer(static_cast<int32_t>(*a)));
    call.store_value("justify-content", CssValue::integer(static_cast<int32_t>(*j)));
}

void parse_gap(const PropertyCall& call) {
    const std::vector<ComponentValue>& v = call.value;
    if (v.empty() || v.size() > 2) return;
    CssLength row, column;
    // The first token is the row gap and the last the column gap. A single token is parsed twice
    // into separate objects, so "10px" fills both and each can be moved from on its own.
    if (!css_length::parse(row, v.front(), 19, {"normal"}) ||
        !css_length::parse(column, v.back(), 19, {"normal"})) {
        return;
    }
    call.store_value("row-gap", CssValue::length(std::move(row)));
    call.store_value("column-gap", CssValue::length(std::move(column)));
}

}  // namespace

// The result tells whether the property belongs here, not whether its value was accepted: a "gap"
// with three values stores nothing and still returns true.
bool parse_flex_value(const PropertyCall& call) {
    const std::string_view name = call.name;
    const std::span<const ComponentValue> value(call.value);
    if (name == "flex") {
        parse_flex(call);
    } else if (name == "flex-flow") {
        parse_flex_flow(call);
    } else if (name == "align-items" || name == "align-self" || name == "justify-items" ||
               name == "justify-self") {
        store_alignment(call, name, value);
    } else if (name == "place-items" || name == "place-self") {
        // first(1) and last(1) below need a non-empty span. For one value they give the same
        // token, so "center" reaches both longhands.
        if (value.empty() || value.size() > 2) return true;
        const bool items = name == "place-items";
        store_alignment(call, items ? "align-items" : "align-self", value.first(1));
        store_alignment(call, items ? "justify-items" : "justify-self", value.last(1));
    } else if (name == "place-content") {
        parse_place_content(call);
    } else if (name == "gap" || name == "grid-gap") {
        parse_gap(call);
    } else {
        return false;
    }
    return true;
}

}  // namespace vireolay::style
