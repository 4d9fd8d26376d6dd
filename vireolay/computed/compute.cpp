// The computed-value pass: per property, the declared value, inheritance
// or the initial value, with the CSS-wide keywords resolved alike for every
// property, then lengths converted to px where no containing size is
// needed.

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "vireolay/base/invariant.h"
#include "vireolay/cascade/cascaded_value.h"
#include "vireolay/cascade/match.h"
#include "vireolay/cascade/passes.h"
#include "vireolay/computed/computed.h"
#include "vireolay/computed/opacity.h"
#include "vireolay/css_effects/css_effects.h"
#include "vireolay/property_values/property_values.h"
#include "vireolay/stylesheet/stylesheet.h"
#include "vireolay/media_query/media_query.h"
#include "vireolay/html/strings.h"
#include "vireolay/element_style/shadows.h"
#include <climits>
#include <map>
#include <optional>

namespace vireolay::computed {
namespace {

namespace prop = names;  // property ids of the built-in names

// These two names stand in for the bare bool of the `inherited` parameter, so that a call such as
// pass.length(...) shows at a glance which fallback the property has when nothing usable is
// declared.
constexpr bool kInherited = true;
// 2 to the 25th power, the bound in px for sizes worked out here by multiplication: percentage
// font sizes, unitless line heights and vertical-align raises are clamped to plus or minus this
// value.
constexpr float kLengthLimit = 33554432.0f;
constexpr bool kNotInherited = false;

// Font-size keywords xx-small to xx-large by default size 9 to 16 px.
constexpr uint8_t kFontSizeTable[8][7] = {{9, 9, 9, 9, 11, 14, 18},    {9, 9, 9, 10, 12, 15, 20},
                                          {9, 9, 9, 11, 13, 17, 22},   {9, 9, 10, 12, 14, 18, 24},
                                          {9, 9, 10, 13, 16, 20, 26},  {9, 9, 11, 14, 17, 21, 28},
                                          {9, 10, 12, 15, 17, 23, 30}, {9, 10, 13, 16, 18, 24, 32}};

// What decide_value settled on. Value comes with a pointer to the value to convert; Inherit and
// Initial come with a null pointer, and the caller fetches the parent's field or its own initial.
enum class Take : uint8_t { Value, Inherit, Initial };

// The CSS-wide keyword rules: a value of an accepted variant is taken;
// inherit, initial and unset as their names say; revert asks the
// user-agent sheet (its answer is kept in `reverted`); everything else is
// inherited for an inherited property and initial otherwise. Inheriting at
// the root is initial.
template <class Accept>
std::pair<Take, const CssValue*> decide_value(const StyleContext& context, const CssValue* value,
                                              StringId property, bool inherited, bool has_parent,
                                              Accept accept, CssValue& reverted) {
    // The starting choice doubles as the answer for unset, for an undeclared property and for a
    // declared value whose variant `accept` turns down, so those cases need no branch of their own
    // below.
    Take take = inherited ? Take::Inherit : Take::Initial;
    if (value != nullptr) {
        // The test on the variant comes before the keyword tests, so a caller can ask about one
        // form of a property and treat the others as absent: compute_vertical_align_length asks
        // for lengths and gets Initial for a keyword.
        if (accept(*value)) return {Take::Value, value};
        if (value->tag() == css_value::kInherit) {
            take = Take::Inherit;
        } else if (value->tag() == css_value::kCssWide) {
            const uint8_t which = value->as_css_wide();
            if (which == css_value::kInitial) {
                take = Take::Initial;
            } else if (which == css_value::kRevert) {
                // The answer is copied into storage the caller owns, because the returned pointer
                // has to outlive this call. A user-agent answer that is neither accepted nor
                // inherit leaves the starting choice in place, as if the property were unset.
                reverted = sheet_cascaded_value(*context.options, *context.document,
                                                context.element, property);
                if (accept(reverted)) return {Take::Value, &reverted};
                if (reverted.tag() == css_value::kInherit) take = Take::Inherit;
            }
        }
    }
    // Callers dereference their parent pointer on Inherit without a check of their own. This line
    // is what makes that valid: with no parent the result can no longer be Inherit.
    if (take == Take::Inherit && !has_parent) take = Take::Initial;
    return {take, nullptr};
}

// Null at the root and under a parent that is not an element box. The parent's style is read as
// finished, so a parent must have been computed before its children.
const ElementStyle* parent_style_of(const StyleContext& context) {
    const Element& e = context.document->at(context.element);
    if (e.parent && is_element_box(context.document->at(*e.parent).kind))
        return &*context.document->at(*e.parent).style;
    return nullptr;
}

// The parent whose box this element sits in, which differs from the inheritance parent when
// display: contents comes between them. For a flex container holding a contents wrapper holding a
// paragraph, the paragraph inherits from the wrapper but gets the flex container here.
const ElementStyle* box_parent_style_of(const StyleContext& context) {
    const Document& d = *context.document;
    std::optional<ElementId> at = d.at(context.element).parent;
    while (at && is_element_box(d.at(*at).kind) &&
           d.at(*at).style->display == display_value::kContents)
        at = d.at(*at).parent;
    if (at && is_element_box(d.at(*at).kind)) return &*d.at(*at).style;
    return nullptr;
}

// Searches the declaration map itself and not the index that Pass builds, so the redirections made
// by Pass::resolve_inline_sides are not visible through it. It serves the resolvers that work
// without a Pass.
const CssValue* declared_value(const StyleContext& context, StringId property) {
    const DeclarationStore& store = context.document->at(context.element).declared;
    const auto it = store.declarations.find(property);
    return it != store.declarations.end() ? &it->second.value : nullptr;
}

// The physical sides of each inline-side longhand, in the order of their
// ids: for left to right text and for right to left text.
struct InlineSide {
    // Ids of the longhands that receive the declaration, one for direction 0 and one for direction
    // 1.
    StringId ltr, rtl;
};

// The position in this table is the distance of a longhand's id from kMarginInlineStart, so rows
// and ids have to stay in step. A new inline-side longhand inside that id range needs its row at
// the same place.
constexpr InlineSide kInlineSides[] = {
    {prop::kMarginLeft, prop::kMarginRight},
    {prop::kMarginRight, prop::kMarginLeft},
    {prop::kPaddingLeft, prop::kPaddingRight},
    {prop::kPaddingRight, prop::kPaddingLeft},
    {prop::kLeft, prop::kRight},
    {prop::kRight, prop::kLeft},
    {prop::kBorderLeftWidth, prop::kBorderRightWidth},
    {prop::kBorderRightWidth, prop::kBorderLeftWidth},
    {prop::kBorderLeftStyle, prop::kBorderRightStyle},
    {prop::kBorderRightStyle, prop::kBorderLeftStyle},
    {prop::kBorderLeftColor, prop::kBorderRightColor},
    {prop::kBorderRightColor, prop::kBorderLeftColor},
};
// Catches a row added or dropped without its id, since resolve_flow_relative indexes the table by
// id difference. It checks the count and not the order, so swapped rows still compile.
static_assert(std::size(kInlineSides) ==
              prop::kBorderInlineEndColor - prop::kMarginInlineStart + 1);

// The same for the flow-relative corners' radii (start-start is the top
// left corner of left to right text, the top right one of right to left
// text), in the order of their ids.
constexpr InlineSide kCorners[] = {
    {prop::kBorderTopLeftRadiusX, prop::kBorderTopRightRadiusX},
    {prop::kBorderTopRightRadiusX, prop::kBorderTopLeftRadiusX},
    {prop::kBorderBottomLeftRadiusX, prop::kBorderBottomRightRadiusX},
    {prop::kBorderBottomRightRadiusX, prop::kBorderBottomLeftRadiusX},
    {prop::kBorderTopLeftRadiusY, prop::kBorderTopRightRadiusY},
    {prop::kBorderTopRightRadiusY, prop::kBorderTopLeftRadiusY},
    {prop::kBorderBottomLeftRadiusY, prop::kBorderBottomRightRadiusY},
    {prop::kBorderBottomRightRadiusY, prop::kBorderBottomLeftRadiusY},
};
// Holds the corner table to the length of its id run, from the start-start horizontal radius to
// the end-end vertical one; the horizontal radii come first, then the vertical ones.
static_assert(std::size(kCorners) ==
              prop::kBorderEndEndRadiusY - prop::kBorderStartStartRadiusX + 1);

// One element's pass: its declared values and its parent's computed style.
// Every property the pass reads has a built-in id, so the declared values
// are indexed by id once instead of searched for each property.
struct Pass {
    // Borrowed, like the parent pointer and the declared values below: the context, the parent
    // style and the element's declarations must stay in place and unchanged while the pass is in
    // use.
    const StyleContext& context;
    const ElementStyle* parent = nullptr;
    // Indexed by property id; null means the element does not declare the property.
    // resolve_inline_sides may point a physical side at the value of a flow-relative declaration.
    std::array<const CssValue*, names::kBuiltinCount> declared{};
    CssValue reverted = CssValue::none();  // the user-agent value behind a revert, while it is read

    // Kept beside the index because settling a flow-relative side against a physical one needs the
    // importance and order of both declarations, which the index does not carry.
    const DeclarationMap& declarations;

    // The parent pointer is not set here; compute assigns it straight after construction. Until
    // then `decide` treats the element as a root and turns inheritance into the initial value.
    Pass(const StyleContext& c, const DeclarationStore& store)
        : context(c), declarations(store.declarations) {
        for (const auto& [property, declaration] : store.declarations) {
            // Ids from kBuiltinCount upwards would index past the array, and since the map is in
            // id order the first such id means the rest are outside too.
            if (property >= names::kBuiltinCount) break;  // the map is ordered by id
            declared[property] = &declaration.value;
        }
    }

    // Gives each declared inline-start or inline-end side to the physical
    // side that the direction makes it (start is the right side of a right
    // to left element), when it wins over that side's own declaration: an
    // important one over a plain one, else the later one.
    void resolve_inline_sides(uint32_t direction) {
        // Both runs need the final direction, and they must be settled before a margin, padding,
        // offset, border or radius is read, since those reads go through the rewritten index.
        resolve_flow_relative(direction, prop::kMarginInlineStart, kInlineSides);
        resolve_flow_relative(direction, prop::kBorderStartStartRadiusX, kCorners);
    }

    // The same for the run of ids from `first`, whose sides `sides` gives.
    template <size_t N>
    void resolve_flow_relative(uint32_t direction, StringId first, const InlineSide (&sides)[N]) {
        // A binary search by id, possible because the map is ordered that way, finds the first
        // declaration at or after the start of the run. An element with no flow-relative
        // declarations goes through the loop below zero times.
        auto it = std::lower_bound(
            declarations.begin(), declarations.end(), first,
            [](const DeclarationMap::value_type& e, StringId p) { return e.first < p; });
        // The upper bound keeps the id difference below N, which is what makes the table index on
        // the next line valid.
        for (; it != declarations.end() && it->first < first + N; ++it) {
            const InlineSide& side = sides[it->first - first];
            // Direction 1 is right to left. There margin-inline-start, the first row of
            // kInlineSides, lands on margin-right; with direction 0 it lands on margin-left.
            const StringId physical = direction == 1 ? side.rtl : side.ltr;
            const Declaration& flow = it->second;
            const auto own = declarations.find(physical);
            // With left to right text, margin-left of order 3 loses to margin-inline-start of
            // order 5. If margin-left is important and the other is plain, the first test fails
            // and the importances differ, so margin-left stays whatever the orders are.
            if (own == declarations.end() || flow.important > own->second.important ||
                (flow.important == own->second.important && flow.order > own->second.order)) {
                declared[physical] = &flow.value;
            }
        }
    }

    const CssValue* find(StringId property) const {
        // Guards the array access: a property id outside the built-in range is a programming
        // error, reported through invariant_failed before the index is used.
        if (property >= names::kBuiltinCount)
            invariant_failed("computed: a pass property has a built-in id");
        return declared[property];
    }

    // The pointer in the answer may aim at `reverted`, which the next revert decided on this pass
    // overwrites. Use or copy the value before calling decide, field or resolved again.
    template <class Accept>
    std::pair<Take, const CssValue*> decide(StringId property, bool inherited, Accept accept) {
        return decide_value(context, find(property), property, inherited, parent != nullptr, accept,
                            reverted);
    }

    // The common path of the typed setters below. One member pointer names both the field to write
    // and, for inheritance, the field to read from the parent, so an inherited property copies the
    // parent's computed value and not its declaration.
    template <class Field, class Accept, class Convert>
    void field(Field ElementStyle::*member, ElementStyle& style, StringId property, bool inherited,
               const Field& initial, Accept accept, Convert convert) {
        const auto [take, value] = decide(property, inherited, accept);
        switch (take) {
            case Take::Value:
                style.*member = convert(*value);
                break;
            case Take::Inherit:
                // The parent is known to exist here, because decide_value turns Inherit into
                // Initial when there is none.
                style.*member = parent->*member;
                break;
            case Take::Initial:
                // The initial value is stored as given, without passing through `convert`. A
                // caller whose initial is the current colour or an unconverted length has to
                // finish it afterwards.
                style.*member = initial;
                break;
        }
    }

    // The value `field` would store, answered instead.
    template <class Field, class Accept, class Convert>
    Field resolved(Field ElementStyle::*member, StringId property, bool inherited,
                   const Field& initial, Accept accept, Convert convert) {
        // The same decision as in `field`, but nothing is written. That lets compute_decorations
        // ask for a property a second time under another inheritance rule without disturbing the
        // value already stored in the style.
        const auto [take, value] = decide(property, inherited, accept);
        switch (take) {
            case Take::Value:
                return convert(*value);
            case Take::Inherit:
                return parent->*member;
            case Take::Initial:
                break;
        }
        return initial;
    }

    // Keywords are stored as their index in the property's keyword list, which is why the callers
    // pass plain numbers as initial values.
    void keyword(uint32_t ElementStyle::*member, ElementStyle& style, StringId property,
                 bool inherited, uint32_t initial) {
        style.*member = keyword_value(member, property, inherited, initial);
    }

    uint32_t keyword_value(uint32_t ElementStyle::*member, StringId property, bool inherited,
                           uint32_t initial) {
        // The keyword list is looked up only for a declared value.
        return resolved(
            member, property, inherited, initial,
            [property](const CssValue& v) {
                // A keyword arrives from the parser as an integer. Another form is turned down
                // here and falls back to the inherited or initial value.
                if (v.tag() != css_value::kInteger) return false;
                const size_t count = style::keyword_list(property).size();
                // With a list of four keywords, 0 to 3 are accepted while 4 and -1 fall back. A
                // property with an empty keyword list has nothing to check against, so its integer
                // is taken unchecked.
                return count == 0 ||
                       (v.as_integer() >= 0 && static_cast<size_t>(v.as_integer()) < count);
            },
            [](const CssValue& v) { return static_cast<uint32_t>(v.as_integer()); });
    }

    // An alignment keyword, with its first/last, safe and unsafe flags above
    // the low byte.
    void alignment(uint32_t ElementStyle::*member, ElementStyle& style, StringId property,
                   uint32_t initial) {
        // The range test looks at the low byte alone, while the stored value keeps the flags. A
        // value of 0x102 is checked as keyword 2 and stored as 0x102, so whoever reads the field
        // has to mask the flags off to get the keyword.
        field(
            member, style, property, kNotInherited, initial,
            [](const CssValue& v) {
                // Every alignment property shares the align-items keywords.
                return v.tag() == css_value::kInteger && v.as_integer() >= 0 &&
                       (static_cast<uint32_t>(v.as_integer()) & 0xFF) <
                           style::keyword_list(prop::kAlignItems).size();
            },
            [](const CssValue& v) { return static_cast<uint32_t>(v.as_integer()); });
    }

    // Stores the length as declared, with its unit. Callers that need px run `convert` afterwards;
    // a value inherited from the parent has already been through the parent's own conversion.
    void length(CssLength ElementStyle::*member, ElementStyle& style, StringId property,
                bool inherited, const CssLength& initial) {
        field(
            member, style, property, inherited, initial,
            [](const CssValue& v) { return v.is_length(); },
            [](const CssValue& v) { return v.as_length(); });
    }

    // A current colour is the element's color, which step 1 computed.
    void color(WebColor ElementStyle::*member, ElementStyle& style, StringId property,
               bool inherited, WebColor initial) {
        field(
            member, style, property, inherited, initial,
            [](const CssValue& v) { return v.tag() == css_value::kColor; },
            [&style, member](const CssValue& v) {
                const WebColor c = v.as_color();
                // For the color property itself there is no computed colour to refer to yet, so a
                // current value is stored unchanged. For the other colours this needs style.color
                // to be computed first.
                return c.is_current() && member != &ElementStyle::color ? style.color : c;
            });
    }

    void number(float ElementStyle::*member, ElementStyle& style, StringId property, bool inherited,
                float initial) {
        field(
            member, style, property, inherited, initial,
            [](const CssValue& v) { return v.tag() == css_value::kNumber; },
            [](const CssValue& v) { return v.as_number(); });
    }

    void text(std::string ElementStyle::*member, ElementStyle& style, StringId property,
              bool inherited, const std::string& initial) {
        field(
            member, style, property, inherited, initial,
            [](const CssValue& v) { return v.tag() == css_value::kText; },
            [](const CssValue& v) { return v.as_text(); });
    }
};

// The element's size as a plain number for em and line-height arithmetic. A keyword that was not
// turned into px, or a calc that does not come out finite, counts as 0, so no NaN from a calc
// reaches the callers.
float font_size_of(const ElementStyle& style) {
    const CssLength& size = style.font_size;
    if (size.is_predefined) return 0;
    if (size.calc) {
        const float v = css_length::evaluate(*size.calc, nullptr, 0);
        return std::isfinite(v) ? v : 0;
    }
    return size.value;
}

// Takes each length out, converts it and puts it back.
void convert(ElementStyle& style, const StyleContext& context,
             std::initializer_list<CssLength ElementStyle::*> fields) {
    for (CssLength ElementStyle::*member : fields) {
        // The field holds a default CssLength while its value is converted, since the conversion
        // context is built from the same style object. The context is built anew for every listed
        // field, so fields are converted in the order given.
        CssLength length = std::exchange(style.*member, CssLength{});
        css_length::resolve_to_px(length_context_for(style, context), length);
        style.*member = std::move(length);
    }
}

// A vertical-align length, or a percentage of the element's own line
// height, computes to the raise in pixels; the keyword pass left the
// keywords.
void compute_vertical_align_length(Pass& pass, ElementStyle& style, const StyleContext& context) {
    // Reset first, so that a style holding a keyword carries a raise of 0. The early returns below
    // rely on this.
    style.vertical_align_px = 0;
    const auto [take, value] = pass.decide(prop::kVerticalAlign, kNotInherited,
                                           [](const CssValue& v) { return v.is_length(); });
    if (take == Take::Inherit) {
        // Just the pixels are copied here. The earlier keyword pass made the same Inherit decision
        // and already took the parent's vertical_align, including its marker for a length.
        style.vertical_align_px = pass.parent->vertical_align_px;
        return;
    }
    if (take != Take::Value) return;
    CssLength l = value->as_length();
    float px = 0;
    if (l.unit == css_unit::kPercent) {
        // Reads the computed line height, so compute_line_height_px must have run: 25% of a 20 px
        // line height raises the box by 5 px.
        px = style.line_height_px * l.value / 100;
    } else {
        css_length::resolve_to_px(length_context_for(style, context), l);
        px = l.value;
    }
    // The keyword pass saw a length, did not accept it and stored its initial 0. The marker
    // replaces that and tells readers to use vertical_align_px.
    style.vertical_align = kVerticalAlignLength;
    style.vertical_align_px =
        std::isfinite(px) ? std::clamp(px, -kLengthLimit, kLengthLimit) : 0.0f;
}

// The font size: a keyword from the size table of the default size (or
// its ratios outside the table), smaller and larger by 1.2, a percentage of
// the parent's size, a length with 1em = 1ex = the parent's size.
float compute_font_size(Pass& pass, ElementStyle& style, const StyleContext& context,
                        float default_size, bool& declared) {
    // A root has no parent size, so the configured default size takes its place for percentages,
    // em and the smaller and larger keywords.
    const float parent_size = pass.parent != nullptr ? font_size_of(*pass.parent) : default_size;
    const auto [take, value] =
        pass.decide(prop::kFontSize, kInherited, [](const CssValue& v) { return v.is_length(); });
    // True for a declaration of whatever form, CSS-wide keywords included. compute_fonts uses it
    // to tell a size that merely came down from the parent from one set at this element.
    declared = pass.find(prop::kFontSize) != nullptr;
    uint8_t from_keyword = pass.parent != nullptr ? pass.parent->font_size_keyword : 1;
    // Index 3 is medium, the initial size. It remains the answer for Take::Initial; the branches
    // below replace it for the other two outcomes.
    float size = keyword_font_size(default_size, 3, parent_size);
    if (take == Take::Inherit) {
        size = parent_size;
    } else if (take == Take::Value) {
        const CssLength& l = value->as_length();
        if (l.is_predefined) {
            size = keyword_font_size(default_size, l.keyword_index(), parent_size);
        } else if (l.unit == css_unit::kPercent) {
            const float v = parent_size * l.value / 100;
            // A percentage of the parent's size, so 150% under a 16 px parent gives 24. NaN is
            // caught before the clamp, because std::clamp would pass it through.
            size = std::isnan(v) ? 0 : std::clamp(v, -kLengthLimit, kLengthLimit);
        } else {
            css_length::PxContext px = length_context_for(style, context);
            // The element's own size is what is being computed, so em and ex must be measured
            // against the parent. The context built from the style would otherwise supply the
            // element's unfinished metrics.
            px.font_size = parent_size;
            px.ex_size = parent_size;
            px.ch_size = 0;
            // On the root, rem would refer to the size being computed here. It is measured against
            // the default size instead, which is what parent_size holds for a root without a
            // parent.
            if (context.document->root == context.element) px.root_font_size = parent_size;
            size = css_length::to_px(px, l, parent_size);
        }
    }
    // Without a declaration the flag comes down from the parent, or is 1 at the root. With one,
    // medium by way of initial and the keywords xx-small to xx-large set it, while px,
    // percentages, smaller (7) and larger (8) clear it.
    if (declared) {
        // The resolved length: the declared one, the parent's px size, or the
        // initial keyword medium.
        from_keyword =
            take == Take::Initial || (take == Take::Value && value->as_length().is_predefined &&
                                      value->as_length().keyword_index() < 7);
    }
    // compute_fonts reads this flag to decide whether a monospace family may shrink the size, so
    // it has to be stored before that test.
    style.font_size_keyword = from_keyword;
    return size;
}

// A family of exactly monospace (quotes and spaces around it ignored).
bool is_monospace(const std::string& family) {
    std::string trimmed = html::trim(family, " \t\"'");
    // The name ends at its first NUL character, if it has one. Without one, find answers npos and
    // the minimum keeps the whole string.
    trimmed.resize(std::min(trimmed.size(), trimmed.find('\0')));
    return html::equals_ignoring_ascii_case(trimmed, "monospace");
}

// bold, bolder, lighter and normal as numbers, relative ones against the
// parent's weight.
float weight_number(const CssLength& weight, const ElementStyle* parent) {
    if (!weight.is_predefined) return weight.value;
    const uint32_t k = weight.keyword_index();
    if (k == 1) return 700;
    if (k != 2 && k != 3) return 400;
    // With no parent the result is what a normal parent of 400 would give: bolder is 700 and
    // lighter is 100.
    if (parent == nullptr) return k == 2 ? 700 : 100;
    const float p = parent->font_weight.is_predefined ? 0 : parent->font_weight.value;
    // Converting NaN or a float too large for the integer type has no defined result in C++, so
    // those weights are answered before the cast below.
    if (std::isnan(p) || p >= 2147483648.0f) return k == 2 ? 400 : 100;
    const auto w = static_cast<int64_t>(p);
    // A parent of 400 gives 700 for bolder and 100 for lighter. A parent of 650 gives 900 and 400.
    if (k == 2) return w < 400 ? 400 : w < 600 ? 700 : 900;
    return w < 600 ? 100 : w < 800 ? 400 : 700;
}

// Two feature texts of name=value items: the second's items win.
std::string merge_features(const std::string& first, const std::string& second) {
    // When one text is empty the other is returned untouched, in its own order. The sorting by
    // name and the dropping of items without an equals sign happen only when both have content.
    if (first.empty()) return second;
    if (second.empty()) return first;
    std::map<std::string, std::string> items;
    for (const std::string* text : {&first, &second}) {
        for (const std::string& item : html::split_string(*text, ",", "")) {
            const size_t eq = item.find('=');
            if (eq == std::string::npos) continue;
            // The second text is read after the first and overwrites equal names: "liga=1,tnum=1"
            // merged with "tnum=0" gives "liga=1,tnum=0". The map also puts the names in a fixed
            // order, whatever order they were written in.
            items.insert_or_assign(item.substr(0, eq), item.substr(eq + 1));
        }
    }
    std::string out;
    for (const auto& [name, value] : items) {
        if (!out.empty()) out.push_back(',');
        out += name + "=" + value;
    }
    return out;
}

// The lines an element declares itself and the look it draws them in.
struct OwnDecoration {
    uint32_t lines = 0;
    CssLength thickness;
    uint32_t style = 0;
    WebColor color = kBlack;
};

// The element's own decoration as its descendants draw it: the thickness
// in px at the element, a percentage of its 1em.
DecorationLook own_decoration(const StyleContext& context, const ElementStyle& style,
                              const OwnDecoration& own) {
    DecorationLook look;
    look.lines = own.lines;
    if (!own.thickness.is_predefined) {
        // Negative thicknesses become 0. A thickness given as a keyword skips this branch and
        // leaves the look's own default in place.
        look.thickness = std::max(css_length::to_px(length_context_for(style, context),
                                                    own.thickness, style.font_metrics.font_size),
                                  0.0f);
    }
    if (!style.text_underline_offset.is_predefined) {
        look.underline_offset =
            css_length::to_px(length_context_for(style, context), style.text_underline_offset,
                              style.font_metrics.font_size);
        // An offset that does not come out finite is marked automatic, so that drawing code can
        // check the flag before using the number.
        look.underline_offset_auto = !std::isfinite(look.underline_offset);
    }
    look.style = own.style;
    look.color = own.color;
    // Size and ascent are taken from the font metrics, so this has to run after the font step has
    // stored the metrics of the font it obtained.
    look.font_size = style.font_metrics.font_size;
    look.ascent = style.font_metrics.ascent;
    look.box = context.element;
    return look;
}

// The text decoration, emphasis, spacing and shadow values that the font
// description carries. Answers the element's own decoration; those that
// propagate to it are left in `decorations`.
OwnDecoration compute_decorations(Pass& pass, ElementStyle& style, const StyleContext& context) {
    using S = ElementStyle;
    const uint32_t d = style.display;
    using namespace display_value;
    // Atomic inline boxes and floats cut off the decorations of their ancestors, as does a
    // position of 2 or 3 on the next line. The display and float tested here are those left by
    // fix_up_display, which therefore runs before the fonts.
    const bool atomic = d == kInlineBlock || d == kInlineTable || d == kInlineFlex ||
                        d == kInlineGrid || style.float_side != 0;
    const bool propagates = !atomic && style.position != 2 && style.position != 3;
    // Inherited as px or a percentage (of the decorating box's 1em): a length
    // of the font is taken at the element that declares it.
    pass.length(&S::text_underline_offset, style, prop::kTextUnderlineOffset, kInherited,
                keyword_length(0));
    // An em offset is fixed in px here, so a descendant with a larger font inherits the same
    // distance. Percentages and keywords are left alone, to be measured at the box that draws the
    // line.
    if (CssLength& offset = style.text_underline_offset;
        !offset.is_predefined && offset.unit != css_unit::kPercent && offset.unit != css_unit::kPx)
        offset = px_length(css_length::to_px(length_context_for(style, context), offset,
                                             style.font_metrics.font_size));
    uint32_t bits = resolve_decoration_line(context, propagates);
    // Lines add up down the tree: with parent bits 1 and a declared value of 2 the element ends up
    // with 3. Declaring no line therefore does not remove an ancestor's line from a box it
    // propagates to.
    if (propagates && pass.parent != nullptr) bits |= pass.parent->text_decoration_line;
    style.text_decoration_line = bits;
    // Emptied before the branch, so an element without lines, or one that decorations do not
    // propagate to, does not keep entries from an earlier computation of the same style object.
    style.decorations.clear();
    OwnDecoration own;
    if (bits == 0) {
        style.text_decoration_thickness = keyword_length(0);
        style.text_decoration_color = WebColor::current();
        own = {0, style.text_decoration_thickness, style.text_decoration_style,
               style.text_decoration_color};
    } else {
        pass.length(&S::text_decoration_thickness, style, prop::kTextDecorationThickness,
                    propagates, keyword_length(0));
        pass.keyword(&S::text_decoration_style, style, prop::kTextDecorationStyle, propagates, 0);
        pass.field(
            &S::text_decoration_color, style, prop::kTextDecorationColor, propagates,
            WebColor::current(), [](const CssValue& v) { return v.tag() == css_value::kColor; },
            [](const CssValue& v) { return v.as_color(); });
        // The current colour is settled at this element. Descendants inherit the finished colour,
        // so the line keeps the look of the box that declared it even if their text colour
        // differs.
        if (style.text_decoration_color.is_current()) style.text_decoration_color = style.color;
        // For a propagating element this asks again with inheritance switched off, which separates
        // the lines it declares from those that merely reach it. Otherwise nothing came from above
        // and the bits are its own already.
        own = {propagates ? resolve_decoration_line(context, false) : bits,
               style.text_decoration_thickness, style.text_decoration_style,
               style.text_decoration_color};
        if (propagates && pass.parent != nullptr) {
            // Starts from the parent's finished list, which already includes the parent's own
            // entry. compute_fonts appends this element's entry afterwards, so ancestors come
            // before descendants.
            style.decorations = pass.parent->decorations;
            // The computed values above fall back to the parent's; the lines
            // the element declares take what it leaves out as initial.
            if (own.lines != 0) {
                // If the parent has a red wavy underline and the element declares just a new line,
                // the stored style above still shows the parent's values, but the element's own
                // line is drawn with the initial thickness and style in its text colour.
                own.thickness = pass.resolved(
                    &S::text_decoration_thickness, prop::kTextDecorationThickness, kNotInherited,
                    keyword_length(0), [](const CssValue& v) { return v.is_length(); },
                    [](const CssValue& v) { return v.as_length(); });
                own.style = pass.keyword_value(&S::text_decoration_style,
                                               prop::kTextDecorationStyle, kNotInherited, 0);
                own.color = pass.resolved(
                    &S::text_decoration_color, prop::kTextDecorationColor, kNotInherited,
                    WebColor::current(),
                    [](const CssValue& v) { return v.tag() == css_value::kColor; },
                    [](const CssValue& v) { return v.as_color(); });
                if (own.color.is_current()) own.color = style.color;
            }
        }
    }
    pass.text(&S::text_emphasis_style, style, prop::kTextEmphasisStyle, kInherited, "");
    pass.field(
        &S::text_emphasis_position, style, prop::kTextEmphasisPosition, kInherited, 0u,
        [](const CssValue& v) { return v.tag() == css_value::kInteger; },
        [](const CssValue& v) { return static_cast<uint32_t>(v.as_integer()); });
    pass.field(
        &S::text_emphasis_color, style, prop::kTextEmphasisColor, kInherited, WebColor::current(),
        [](const CssValue& v) { return v.tag() == css_value::kColor; },
        [](const CssValue& v) { return v.as_color(); });
    if (style.text_emphasis_color.is_current()) style.text_emphasis_color = style.color;
    if (pass.parent != nullptr) {
        const std::string& e = style.text_emphasis_style;
        if (e.empty() || e == "unset" || e == "initial")
            style.text_emphasis_style = pass.parent->text_emphasis_style;
        if (style.text_emphasis_color == kBlack)
            style.text_emphasis_color = pass.parent->text_emphasis_color;
        style.text_emphasis_position |= pass.parent->text_emphasis_position;
    }
    return own;
}

void compute_text_shadows(Pass& pass, ElementStyle& style, const StyleContext& context) {
    style.text_shadows.clear();
    const CssValue* declared = pass.find(prop::kTextShadow);
    if (declared != nullptr && declared->tag() == css_value::kRaw) {
        const std::vector<ComponentValue>& values = declared->as_raw();
        if (css_effects::parse_shadows(*context.options->names, values.data(), values.size(),
                                       style.text_shadows, nullptr)) {
            // Offsets and blur are converted with this element's font size for both em and ex.
            // Storing px means that a descendant copying the list gets the same distances whatever
            // its own font size is.
            css_length::PxContext px = length_context_for(style, context);
            const float size = font_size_of(style);
            px.font_size = size;
            px.ex_size = size;
            px.ch_size = 0;
            for (Shadow& shadow : style.text_shadows) {
                for (CssLength* l : {&shadow.offset_x, &shadow.offset_y, &shadow.blur})
                    *l = px_length(css_length::to_px(px, *l, 0));
            }
        }
    } else if (pass.parent != nullptr) {
        style.text_shadows = pass.parent->text_shadows;
    }
}

FontShadow font_shadow(const Shadow& shadow, const ElementStyle& style) {
    FontShadow out;
    out.x = shadow.offset_x.value;
    out.y = shadow.offset_y.value;
    out.blur = std::max(shadow.blur.value, 0.0f);
    // The current colour is resolved here and not in the stored list, so a descendant that copied
    // the list from its parent draws such a shadow in its own text colour.
    out.color = shadow.color.is_current() ? style.color : shadow.color;
    return out;
}

int32_t weight_integer(float weight) {
    // A float to integer conversion outside the target's range is undefined in C++, so NaN and
    // values beyond 32 bits are given a fixed result. Values in range are cut towards zero: 450.7
    // becomes 450.
    if (std::isnan(weight) || weight >= 2147483648.0f || weight < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(weight);
}

// The font step: size, family, weight, style, the decoration values, then
// the element's font and its metrics.
void compute_fonts(Pass& pass, ElementStyle& style, const StyleContext& context) {
    using S = ElementStyle;
    const float default_size = default_font_size(*context.options);
    bool size_declared = false;
    float size = compute_font_size(pass, style, context, default_size, size_declared);
    pass.text(&S::font_family, style, prop::kFontFamily, kInherited,
              default_font_name(*context.options));
    // The smaller monospace size applies only while the size stems from a keyword. A family of
    // monospace with an explicit 20px clears the flag in compute_font_size and stays at 20.
    const bool monospace = style.font_size_keyword != 0 && is_monospace(style.font_family);
    const bool parent_monospace = pass.parent != nullptr && pass.parent->font_monospace != 0;
    // The size came down undeclared from a monospace parent, so it already contains the 13/16
    // factor.
    const bool kept = parent_monospace && !size_declared;
    if (monospace) {
        style.font_monospace = 1;
        // 13 times 0.0625 is 13/16, so a medium of 16 px becomes 13 px. A size kept from a
        // monospace parent skips this; nested monospace elements would otherwise shrink at every
        // level.
        if (!kept) size *= 13 * 0.0625f;
    } else {
        style.font_monospace = 0;
        // Undoes the parent's reduction when the family is no longer monospace: an inherited 13 px
        // becomes 16 px again.
        if (kept) size = size * 16 / 13;
    }
    // Size and metrics size are both set before the decorations and spacings below, because their
    // em lengths are converted through length_context_for, which reads the metrics.
    style.font_size = px_length(size);
    style.font_metrics.font_size = size;
    pass.length(&S::font_weight, style, prop::kFontWeight, kInherited, keyword_length(0));
    pass.keyword(&S::font_style, style, prop::kFontStyle, kInherited, 0);
    const OwnDecoration own = compute_decorations(pass, style, context);
    // bolder and lighter are replaced by a number here, so descendants inherit the computed weight
    // and do not apply the relative step a second time. CssLength merely carries the number; it is
    // not a distance.
    if (style.font_weight.is_predefined)
        style.font_weight = px_length(weight_number(style.font_weight, pass.parent));
    style.letter_spacing =
        resolve_spacing_px(context, style, size, prop::kLetterSpacing, letter_spacing_field);
    style.word_spacing =
        resolve_spacing_px(context, style, size, prop::kWordSpacing, word_spacing_field);
    pass.text(&S::font_variant_numeric, style, prop::kFontVariantNumeric, kInherited, "");
    pass.text(&S::font_feature_settings, style, prop::kFontFeatureSettings, kInherited, "");
    compute_text_shadows(pass, style, context);

    FontDescription description;
    description.decoration_thickness = own.thickness;
    description.underline_offset = style.text_underline_offset;
    description.family = style.font_family;
    description.emphasis_style = style.text_emphasis_style;
    // Passed in this order so that an explicit font-feature-settings item beats the same feature
    // coming from font-variant-numeric.
    description.features = merge_features(style.font_variant_numeric, style.font_feature_settings);
    // The first eight entries of the list are looked at, and an inset one among them uses up its
    // place although it is not passed on.
    for (size_t i = 0; i < style.text_shadows.size() && i < 8; ++i) {
        if (!style.text_shadows[i].inset)
            description.shadows.push_back(font_shadow(style.text_shadows[i], style));
    }
    description.size = size;
    description.style = style.font_style;
    description.weight = weight_integer(style.font_weight.value);
    description.decoration_line = style.text_decoration_line;
    description.decoration_style = own.style;
    description.decoration_color = own.color;
    // The list holds the ancestors' decorations alone at this point, and the element's own lines
    // travel in declared_decoration_line. Appending the own entry before this copy would hand it
    // to the font twice.
    description.inherited_decorations = style.decorations;
    description.declared_decoration_line = own.lines;
    description.emphasis_color = style.text_emphasis_color;
    description.emphasis_position = style.text_emphasis_position;
    description.letter_spacing = style.letter_spacing.value;
    description.word_spacing = style.word_spacing.value;
    description.font_smoothing = style.font_smoothing;
    // Without a font owner the style keeps the font and metrics it had, apart from the size stored
    // above. The rest of the pass then works with those metrics.
    if (context.font_owner != nullptr) {
        const FontEntry entry =
            font_cache::get_font(*context.font_owner, context.options->container, description);
        style.font = entry.font;
        if (entry.has_metrics) style.font_metrics = entry.metrics;
    }
    // Must follow the metrics assignment, since own_decoration records the size and ascent of the
    // font. The entry is meant for descendants, which copy this list as the start of their own.
    if (own.lines != 0) style.decorations.push_back(own_decoration(context, style, own));
}

// The dir attribute "auto" takes the direction of the first strong
// character of the element's text; other values are left to the sheet.
void apply_dir_attribute(ElementStyle& style, const StyleContext& context) {
    const Element& e = context.document->at(context.element);
    if (!is_element_box(e.kind)) return;
    const auto it = e.attributes.find("dir");
    // The length test means that a value with surrounding spaces does not count as auto. Such a
    // value leaves the direction found by the cascade in place.
    if (it == e.attributes.end() || it->second.size() != 4 ||
        !html::equals_ignoring_ascii_case(it->second, "auto")) {
        return;
    }
    // Overrides whatever the cascade decided. An answer above zero sets direction 1, right to
    // left; zero or less sets 0.
    style.direction = first_strong_direction(*context.document, context.element) > 0 ? 1 : 0;
}

// The line height in px: normal from the font, a number times the font
// size (the number itself inherits), any other length against the font.
void compute_line_height_px(ElementStyle& style, const StyleContext& context) {
    CssLength& lh = style.line_height;
    if (lh.is_predefined) {
        // Takes the height from the font's metrics, so the font step has to come first. The
        // keyword stays in line_height, and a child inheriting it uses its own font's height.
        style.line_height_px = style.font_metrics.height;
        return;
    }
    if (lh.unit == css_unit::kNone) {
        // The number stays in line_height and just the product is stored: 1.5 at 20 px gives 30,
        // and a child at 10 px that inherits the 1.5 gets 15.
        const float v = lh.value * font_size_of(style);
        style.line_height_px = std::isnan(v) ? 0 : std::clamp(v, -kLengthLimit, kLengthLimit);
        return;
    }
    const float px =
        css_length::to_px(length_context_for(style, context), lh, style.font_metrics.font_size);
    style.line_height_px = px;
    // Here the converted value replaces the declared one, so descendants inherit the px distance
    // and not the em or percentage it came from.
    lh = px_length(px);
}

// A border width in px, snapped down to a half pixel; hairlines below half
// a pixel stay visible at half a pixel.
void snap_border_width(CssLength& width, uint32_t border_style, const css_length::PxContext& px) {
    // Styles 0 and 1 take no space, whatever the width says. This is what brings the initial width
    // of 3 px down to 0 on an element that declares no border style, and why the style has to be
    // computed before the width.
    if (border_style == 0 || border_style == 1) {
        width = px_length(0);
        return;
    }
    if (width.is_predefined || width.unit == css_unit::kPercent) return;
    const float x = css_length::to_px(px, width, 0);
    // A width of 0.3 px is raised to 0.5 so that the line does not vanish. Widths under a
    // ten-thousandth of a pixel take the other branch and become 0.
    if (x >= 0.0001f && x < 0.5f && std::fabs(x - 0.5f) >= 0.0001f) {
        width = px_length(0.5f);
    } else {
        // Doubling, flooring and halving rounds down to a multiple of a half: 1.3 px becomes 1,
        // and 2.7 px becomes 2.5.
        width = px_length(std::floor(2 * x) / 2);
    }
}

void compute_borders(Pass& pass, ElementStyle& style, const StyleContext& context) {
    using S = ElementStyle;
    pass.color(&S::border_left_color, style, prop::kBorderLeftColor, kNotInherited, style.color);
    pass.color(&S::border_right_color, style, prop::kBorderRightColor, kNotInherited, style.color);
    pass.color(&S::border_top_color, style, prop::kBorderTopColor, kNotInherited, style.color);
    pass.color(&S::border_bottom_color, style, prop::kBorderBottomColor, kNotInherited,
               style.color);
    for (WebColor* c : {&style.border_left_color, &style.border_right_color,
                        &style.border_top_color, &style.border_bottom_color}) {
        if (c->is_current())
            *c = style.color;
        else
            c->kind = 0;
    }
    // The four styles are read ahead of the widths because snap_border_width needs both of them.
    pass.keyword(&S::border_left_style, style, prop::kBorderLeftStyle, kNotInherited, 0);
    pass.keyword(&S::border_right_style, style, prop::kBorderRightStyle, kNotInherited, 0);
    pass.keyword(&S::border_top_style, style, prop::kBorderTopStyle, kNotInherited, 0);
    pass.keyword(&S::border_bottom_style, style, prop::kBorderBottomStyle, kNotInherited, 0);
    pass.length(&S::border_left_width, style, prop::kBorderLeftWidth, kNotInherited, px_length(3));
    pass.length(&S::border_right_width, style, prop::kBorderRightWidth, kNotInherited,
                px_length(3));
    pass.length(&S::border_top_width, style, prop::kBorderTopWidth, kNotInherited, px_length(3));
    pass.length(&S::border_bottom_width, style, prop::kBorderBottomWidth, kNotInherited,
                px_length(3));
    // One context serves the four widths. It can be shared because the font size and metrics it is
    // built from do not change during this step.
    const css_length::PxContext px = length_context_for(style, context);
    snap_border_width(style.border_left_width, style.border_left_style, px);
    snap_border_width(style.border_right_width, style.border_right_style, px);
    snap_border_width(style.border_top_width, style.border_top_style, px);
    snap_border_width(style.border_bottom_width, style.border_bottom_style, px);
    pass.length(&S::border_top_left_radius_x, style, prop::kBorderTopLeftRadiusX, kNotInherited,
                px_length(0));
    pass.length(&S::border_top_left_radius_y, style, prop::kBorderTopLeftRadiusY, kNotInherited,
                px_length(0));
    pass.length(&S::border_top_right_radius_x, style, prop::kBorderTopRightRadiusX, kNotInherited,
                px_length(0));
    pass.length(&S::border_top_right_radius_y, style, prop::kBorderTopRightRadiusY, kNotInherited,
                px_length(0));
    pass.length(&S::border_bottom_left_radius_x, style, prop::kBorderBottomLeftRadiusX,
                kNotInherited, px_length(0));
    pass.length(&S::border_bottom_left_radius_y, style, prop::kBorderBottomLeftRadiusY,
                kNotInherited, px_length(0));
    pass.length(&S::border_bottom_right_radius_x, style, prop::kBorderBottomRightRadiusX,
                kNotInherited, px_length(0));
    pass.length(&S::border_bottom_right_radius_y, style, prop::kBorderBottomRightRadiusY,
                kNotInherited, px_length(0));
    // The radii go through the general conversion and not the half-pixel snapping, so fractions of
    // a pixel survive here.
    convert(style, context,
            {&S::border_top_left_radius_x, &S::border_top_left_radius_y,
             &S::border_top_right_radius_x, &S::border_top_right_radius_y,
             &S::border_bottom_left_radius_x, &S::border_bottom_left_radius_y,
             &S::border_bottom_right_radius_x, &S::border_bottom_right_radius_y});
}

void announce_image(const StyleContext& context, const std::string& url, const std::string& base) {
    const DocumentContainer* container = context.options->container;
    // A container without an image callback is allowed; the image is then not announced and the
    // style is computed all the same.
    if (container == nullptr || container->ops == nullptr || container->ops->load_image == nullptr)
        return;
    const auto cut = [](const std::string& text) {
        // Text from the first NUL on is dropped. When there is none, find answers npos and substr
        // returns the whole text.
        return std::string(text.substr(0, text.find('\0')));
    };
    // A named local, because the callback takes the base URL by pointer. The pointer is good until
    // this function returns.
    const std::string base_url = cut(base);
    container->ops->load_image(container->self, cut(url), &base_url, true);
}

// The per-layer background lists, none of them inherited; each layer's
// image is announced or has its gradient stops converted.
void compute_background_layers(Pass& pass, ElementStyle& style, const StyleContext& context) {
    using S = ElementStyle;
    // Builds the `accept` test for a value tag. The inner lambda captures the tag by value, so it
    // stays usable after this call has returned.
    const auto tagged = [](uint32_t tag) {
        return [tag](const CssValue& v) { return v.tag() == tag; };
    };
    const auto lengths = [](const CssValue& v) { return v.as_length_list(); };
    const auto keywords = [](const CssValue& v) { return v.as_integer_list(); };
    // The initial lists, built once: copying one into a field reuses the
    // field's storage.
    static const std::vector<CssLength> kZeroPercent = {percent_length(0)};
    static const std::vector<BackgroundSize> kAutoSize = {
        BackgroundSize{keyword_length(0), keyword_length(0)}};
    static const std::vector<uint32_t> kFirst = {0u};
    static const std::vector<uint32_t> kPaddingBox = {1u};
    static const std::vector<CssImage> kNoImage = {CssImage{}};
    pass.field(&S::background_position_x, style, prop::kBackgroundPositionX, kNotInherited,
               kZeroPercent, tagged(css_value::kLengthList), lengths);
    pass.field(&S::background_position_y, style, prop::kBackgroundPositionY, kNotInherited,
               kZeroPercent, tagged(css_value::kLengthList), lengths);
    // Sizes arrive as plain pairs of lengths and are rebuilt as width and height, in the same
    // order and number. Their units are resolved further down together with the positions.
    pass.field(&S::background_size, style, prop::kBackgroundSize, kNotInherited, kAutoSize,
               tagged(css_value::kSizeList), [](const CssValue& v) {
                   std::vector<BackgroundSize> sizes;
                   sizes.reserve(v.as_size_list().size());
                   for (const LengthPair& pair : v.as_size_list())
                       sizes.push_back(BackgroundSize{pair.first, pair.second});
                   return sizes;
               });
    const css_length::PxContext px = length_context_for(style, context);
    for (CssLength& x : style.background_position_x) css_length::resolve_to_px(px, x);
    for (CssLength& y : style.background_position_y) css_length::resolve_to_px(px, y);
    for (BackgroundSize& size : style.background_size) {
        css_length::resolve_to_px(px, size.width);
        css_length::resolve_to_px(px, size.height);
    }
    pass.field(&S::background_attachment, style, prop::kBackgroundAttachment, kNotInherited, kFirst,
               tagged(css_value::kIntegerList), keywords);
    pass.field(&S::background_repeat, style, prop::kBackgroundRepeat, kNotInherited, kFirst,
               tagged(css_value::kIntegerList), keywords);
    pass.field(&S::background_clip, style, prop::kBackgroundClip, kNotInherited, kFirst,
               tagged(css_value::kIntegerList), keywords);
    pass.field(&S::background_origin, style, prop::kBackgroundOrigin, kNotInherited, kPaddingBox,
               tagged(css_value::kIntegerList), keywords);
    pass.field(&S::background_image, style, prop::kBackgroundImage, kNotInherited, kNoImage,
               tagged(css_value::kBackgroundImages),
               [](const CssValue& v) { return v.as_background_images(); });
    pass.text(&S::background_image_baseurl, style, prop::kBackgroundImageBaseurl, kNotInherited,
              "");
    // Runs after the base URL was stored, since that URL goes out with each announced image. A
    // layer of kind 1 with an empty URL is skipped.
    for (CssImage& image : style.background_image) {
        if (image.kind == 1) {
            if (!image.url.empty())
                announce_image(context, image.url, style.background_image_baseurl);
        } else if (image.kind == 2) {
            for (GradientStop& stop : image.gradient.stops) {
                // Stops without a position stay that way, which leaves their placement to whoever
                // lays out the gradient.
                if (stop.position) css_length::resolve_to_px(px, *stop.position);
            }
        }
    }
}

// A display that containment does not apply to, or applies to without
// size containment.
uint32_t contained(uint32_t contain, uint32_t display) {
    using namespace display_value;
    // The result depends on the final display, so compute_effects must come after the steps that
    // turn a box into a block, flex or grid item. The range test below relies on the numeric order
    // of the table display constants.
    if (contain == 0) return 0;
    // Inline boxes and the table columns, rows and groups.
    if (display == kNone || display == kInline ||
        (display >= kTableColumn && display <= kTableRowGroup))
        return 0;
    // Tables, captions and cells: no size containment.
    if (display == kInlineTable || display == kTable || display == kTableCaption ||
        display == kTableCell) {
        // Clears the two lowest bits and keeps the rest: a contain value of 7 on a table cell
        // becomes 4.
        return contain & ~3u;
    }
    return contain;
}

// The effects step: gaps, opacity, aspect ratio, containment, accent and
// scheme, the outline, box shadows, then the filter, clip, transform and
// origin values built from raw component values.
void compute_effects(Pass& pass, ElementStyle& style, const StyleContext& context) {
    using S = ElementStyle;
    pass.length(&S::row_gap, style, prop::kRowGap, kNotInherited, keyword_length(0));
    pass.length(&S::column_gap, style, prop::kColumnGap, kNotInherited, keyword_length(0));
    for (CssLength* gap : {&style.row_gap, &style.column_gap}) {
        // The keyword gap is the initial value and means no gap here. It becomes 0 px, so that
        // readers of the field find a length.
        if (gap->is_predefined) *gap = px_length(0);
    }
    convert(style, context, {&S::row_gap, &S::column_gap});
    compute_opacity(style, context);
    pass.number(&S::aspect_ratio, style, prop::kAspectRatio, kNotInherited, 0);
    const auto integer = [](const CssValue& v) { return v.tag() == css_value::kInteger; };
    const auto as_u32 = [](const CssValue& v) { return static_cast<uint32_t>(v.as_integer()); };
    pass.field(&S::backface_visibility, style, prop::kBackfaceVisibility, kNotInherited, 0u,
               integer, as_u32);
    pass.field(&S::contain, style, prop::kContain, kNotInherited, 0u, integer, as_u32);
    style.contain = contained(style.contain, style.display);
    pass.field(
        &S::accent_color, style, prop::kAccentColor, kInherited, kTransparent,
        [](const CssValue& v) { return v.tag() == css_value::kColor; },
        [](const CssValue& v) { return v.as_color(); });
    pass.field(&S::color_scheme, style, prop::kColorScheme, kInherited, 0u, integer, as_u32);

    pass.keyword(&S::outline_style, style, prop::kOutlineStyle, kNotInherited, 0);
    pass.color(&S::outline_color, style, prop::kOutlineColor, kNotInherited, WebColor::current());
    // `color` runs current colours through its converter only for a declared value. The initial
    // passed above is itself the current colour, so it still has to be replaced here.
    if (style.outline_color.is_current()) style.outline_color = style.color;
    pass.length(&S::outline_width, style, prop::kOutlineWidth, kNotInherited, px_length(3));
    // Outlines follow the border rules, so an outline whose style is 0 or 1 ends with width 0 even
    // though the initial width is 3 px.
    snap_border_width(style.outline_width, style.outline_style, length_context_for(style, context));
    pass.length(&S::outline_offset, style, prop::kOutlineOffset, kNotInherited, px_length(0));
    convert(style, context, {&S::outline_offset});

    // Box shadows are not inherited. The list starts empty, and an element without a raw
    // declaration keeps it empty.
    style.box_shadows.clear();
    const CssValue* shadows = pass.find(prop::kBoxShadow);
    if (shadows != nullptr && shadows->tag() == css_value::kRaw) {
        const std::vector<ComponentValue>& values = shadows->as_raw();
        if (css_effects::parse_shadows(*context.options->names, values.data(), values.size(),
                                       style.box_shadows, nullptr)) {
            const css_length::PxContext px = length_context_for(style, context);
            for (Shadow& shadow : style.box_shadows) {
                for (CssLength* l :
                     {&shadow.offset_x, &shadow.offset_y, &shadow.blur, &shadow.spread}) {
                    css_length::resolve_to_px(px, *l);
                }
                // Resolved in the stored list, unlike a text shadow's colour, since no descendant
                // takes this list over.
                if (shadow.color.is_current()) shadow.color = style.color;
            }
        }
    }
    compute_filters(style, context);
    compute_clip_path(style, context);
    compute_transforms(style, context);
    compute_transform_origin(style, context);
}

// inline, inline-block and the table parts become block, inline-table
// becomes table.
uint32_t blockified(uint32_t display) {
    using namespace display_value;
    // The range comparison covers the table parts from caption to row group and depends on those
    // display constants being consecutive.
    if (display == kInline || display == kInlineBlock ||
        (display >= kTableCaption && display <= kTableRowGroup)) {
        return kBlock;
    }
    if (display == kInlineTable) return kTable;
    return display;
}

void fix_up_display(ElementStyle& style, const Element& e) {
    const uint32_t d = style.display;
    // Recorded before the branches below rewrite display, which would lose the fact that an
    // absolutely placed or floated element was inline-level by declaration.
    style.static_inline = d == display_value::kInline || d == display_value::kInlineBlock ||
                          d == display_value::kInlineTable || d == display_value::kInlineText ||
                          d == display_value::kInlineFlex || d == display_value::kInlineGrid;
    if (style.display == display_value::kContents &&
        (!e.parent || e.kind == ElementKind::Image || e.kind == ElementKind::Svg)) {
        // The root keeps a box; a replaced element has no children to stand
        // in for it.
        style.display = e.parent ? display_value::kNone : display_value::kBlock;
    }
    // The order of these branches is the precedence. No box means no float, a position of 2 or 3
    // cancels a float, a float turns the box into a block, and the root and inline images come
    // last, when none of those applied.
    if (style.display == display_value::kContents) {
        style.float_side = 0;
    } else if (style.display == display_value::kNone) {
        style.float_side = 0;
    } else if (style.position == 2 || style.position == 3) {
        style.float_side = 0;
        style.display = blockified(style.display);
    } else if (style.float_side != 0) {
        style.display = blockified(style.display);
    } else if (!e.parent) {
        // list-item is not among the displays that `blockified` changes, so the root needs this
        // case of its own to end up as a block.
        if (style.display == display_value::kListItem)
            style.display = display_value::kBlock;
        else
            style.display = blockified(style.display);
    } else if (style.display == display_value::kInline &&
               (e.kind == ElementKind::Image || e.kind == ElementKind::Svg)) {
        // An in-flow image or svg left at inline is laid out as one box with a width and height,
        // which inline-block expresses.
        style.display = display_value::kInlineBlock;
    }
}

bool is_flex_container(uint32_t display) {
    return display == display_value::kFlex || display == display_value::kInlineFlex;
}
bool is_grid_container(uint32_t display) {
    return display == display_value::kGrid || display == display_value::kInlineGrid;
}

// The raw value of a declared property; none for the CSS-wide keywords
// and every other form.
const CssValue* raw_value(const Pass& pass, StringId property) {
    const CssValue* value = pass.find(property);
    return value != nullptr && value->tag() == css_value::kRaw ? value : nullptr;
}

// A track list from a raw declaration only: the CSS-wide keywords and
// every other form leave the empty list.
void compute_track_list(const Pass& pass, GridTrackList& out, StringId property,
                        StringTable* names) {
    const CssValue* value = raw_value(pass, property);
    if (value == nullptr) return;
    const std::vector<ComponentValue> values = value->as_raw();
    (void)css_effects::parse_grid_tracks(values.data(), values.size(), out, names);
}

// One edge of the element's grid placement; auto unless a raw value of
// the longhand parses.
void compute_grid_edge(const Pass& pass, GridLine& out, StringId property, StringTable& names,
                       bool end_side) {
    const CssValue* value = raw_value(pass, property);
    if (value == nullptr) return;
    const std::vector<ComponentValue> values = value->as_raw();
    (void)css_effects::parse_grid_edge(values.data(), values.size(), out, names, end_side);
}

void compute_flex_and_grid(Pass& pass, ElementStyle& style, const StyleContext& context) {
    using S = ElementStyle;
    // These values stand for elements that are neither a container nor an item. The branches below
    // replace the ones that matter, with initial values that can differ: align_items is 2 here but
    // 1 for a container that declares nothing.
    style.flex_grow = 0;
    style.flex_shrink = 1;
    style.flex_direction = 0;
    style.flex_wrap = 0;
    style.justify_content = 1;
    style.align_items = 2;
    style.align_content = 7;
    style.flex_basis = number_zero();
    if (is_flex_container(style.display)) {
        pass.keyword(&S::flex_direction, style, prop::kFlexDirection, kNotInherited, 0);
        pass.keyword(&S::flex_wrap, style, prop::kFlexWrap, kNotInherited, 0);
        pass.keyword(&S::justify_content, style, prop::kJustifyContent, kNotInherited, 1);
        pass.alignment(&S::align_items, style, prop::kAlignItems, 1);
        pass.keyword(&S::align_content, style, prop::kAlignContent, kNotInherited, 7);
    } else if (is_grid_container(style.display)) {
        pass.keyword(&S::justify_content, style, prop::kJustifyContent, kNotInherited, 1);
        pass.alignment(&S::align_items, style, prop::kAlignItems, 1);
        pass.keyword(&S::align_content, style, prop::kAlignContent, kNotInherited, 7);
    }
    // Read for all elements, before it is known whether the box parent is a flex or grid
    // container, because both kinds of item use it.
    pass.alignment(&S::align_self, style, prop::kAlignSelf, 0);
    // A flex or grid item is a child of the box, past any ancestors with
    // display: contents.
    const ElementStyle* box_parent = box_parent_style_of(context);
    const uint32_t parent_display = box_parent != nullptr ? box_parent->display : 0;
    if (box_parent != nullptr && is_flex_container(parent_display)) {
        pass.number(&S::flex_grow, style, prop::kFlexGrow, kNotInherited, 0);
        pass.number(&S::flex_shrink, style, prop::kFlexShrink, kNotInherited, 1);
        pass.length(&S::flex_basis, style, prop::kFlexBasis, kNotInherited, keyword_length(0));
        CssLength& basis = style.flex_basis;
        // A unitless number other than zero is not a usable basis and becomes the initial keyword:
        // 5 is replaced, while 0 is kept.
        if (basis.unit == css_unit::kNone && !basis.is_predefined &&
            !(std::fabs(basis.value) < 0.0001f)) {
            basis = keyword_length(0);
        }
        convert(style, context, {&S::flex_basis});
        // Done after the container properties were read. Those accept the inline and block forms
        // of a container alike, so changing inline-flex to flex here does not affect them.
        style.display = item_display(style.display, false);
    }
    // The grid values are put back to their defaults first, because the parsers below run only for
    // a raw declaration and otherwise leave the field as it is.
    style.grid_template_columns = GridTrackList{};
    style.grid_template_rows = GridTrackList{};
    style.grid_auto_rows = GridTrackList{};
    style.grid_auto_columns = GridTrackList{};
    style.justify_items = 1;
    style.justify_self = 0;
    style.grid_column = GridLinePlacement{};
    style.grid_row = GridLinePlacement{};
    style.grid_template_areas = GridTemplateAreas{};
    style.grid_auto_flow = 0;
    StringTable* const names = context.options != nullptr ? context.options->names : nullptr;
    if (is_grid_container(style.display)) {
        compute_track_list(pass, style.grid_template_columns, prop::kGridTemplateColumns, names);
        compute_track_list(pass, style.grid_template_rows, prop::kGridTemplateRows, names);
        // The automatic tracks are parsed without a name table, unlike the templates above, which
        // can name their grid lines.
        compute_track_list(pass, style.grid_auto_rows, prop::kGridAutoRows, nullptr);
        compute_track_list(pass, style.grid_auto_columns, prop::kGridAutoColumns, nullptr);
        const css_length::PxContext px = length_context_for(style, context);
        for (GridTrackList* list : {&style.grid_template_columns, &style.grid_template_rows,
                                    &style.grid_auto_rows, &style.grid_auto_columns}) {
            for (std::vector<GridTrack>* tracks : {&list->tracks, &list->auto_tracks}) {
                for (GridTrack& track : *tracks) {
                    // A track's minimum and maximum can be of different kinds, so each is tested
                    // by itself. For fit-content the limit sits in `max`, which is why that kind
                    // is converted along with a plain length.
                    if (track.min_kind == GridTrack::kLength)
                        css_length::resolve_to_px(px, track.min);
                    if (track.max_kind == GridTrack::kLength ||
                        track.max_kind == GridTrack::kFitContent) {
                        css_length::resolve_to_px(px, track.max);
                    }
                }
            }
        }
        pass.alignment(&S::justify_items, style, prop::kJustifyItems, 1);
        if (const CssValue* areas = raw_value(pass, prop::kGridTemplateAreas);
            areas != nullptr && names != nullptr) {
            const std::vector<ComponentValue> values = areas->as_raw();
            (void)css_effects::parse_grid_template_areas(values.data(), values.size(),
                                                         style.grid_template_areas, *names);
        }
        if (const CssValue* flow = raw_value(pass, prop::kGridAutoFlow); flow != nullptr) {
            const std::vector<ComponentValue> values = flow->as_raw();
            // A flow that does not parse gives 0, the same as no declaration.
            style.grid_auto_flow =
                css_effects::parse_grid_auto_flow(values.data(), values.size()).value_or(0);
        }
    }
    // A container can be an item of another grid at the same time, so this is a separate test and
    // not an alternative to the container branch above.
    if (box_parent != nullptr && is_grid_container(parent_display)) {
        pass.alignment(&S::justify_self, style, prop::kJustifySelf, 0);
        if (names != nullptr) {
            compute_grid_edge(pass, style.grid_row.start, prop::kGridRowStart, *names, false);
            compute_grid_edge(pass, style.grid_row.end, prop::kGridRowEnd, *names, true);
            compute_grid_edge(pass, style.grid_column.start, prop::kGridColumnStart, *names, false);
            compute_grid_edge(pass, style.grid_column.end, prop::kGridColumnEnd, *names, true);
        }
        // Comes last because it rewrites display, which the container tests above depend on.
        style.display = item_display(style.display, true);
    }
}

}  // namespace

uint32_t item_display(uint32_t display, bool grid_item) {
    using namespace display_value;
    // The table parts are blockified as well: an item of display table-cell
    // is a block, not a cell in an anonymous table.
    if (display == kInline || display == kInlineBlock ||
        (display >= kTableCaption && display <= kTableRowGroup))
        return kBlock;
    if (display == kInlineTable) return kTable;
    if (display == kInlineFlex) return kFlex;
    if (display == kInlineGrid && grid_item) return kGrid;
    return display;
}

float keyword_font_size(float default_size, uint32_t index, float parent_size) {
    // Indexes 0 to 6 are the absolute keywords, 7 is smaller and 8 is larger. Those two depend on
    // the parent alone: at a parent size of 12, larger gives 14.4 and smaller gives 10. Indexes
    // above 8 answer the parent's size unchanged.
    if (index == 7) return parent_size / 1.2f;
    if (index == 8) return parent_size * 1.2f;
    if (index > 8) return parent_size;
    const float shifted = default_size - 9;
    const float whole = std::trunc(shifted);
    // Rounds to the nearest row, halves away from zero. A default size of 12.5 is 3.5 rows past 9
    // and becomes row 4, where medium is 13; a default of 16 is row 7, where medium is 16.
    const float row =
        whole + (std::fabs(shifted - whole) >= 0.5f ? (shifted < 0 ? -1.0f : 1.0f) : 0.0f);
    // A NaN default size fails both comparisons and goes on to the ratios, so it is not cast to an
    // index. The column is in range because indexes above 6 have returned by now.
    if (row >= 0 && row <= 7) return kFontSizeTable[static_cast<int>(row)][index];
    const float d = default_size;
    constexpr float kRatios[7] = {3.0f / 5, 3 * 0.25f, 8.0f / 9, 1, 6.0f / 5, 3 * 0.5f, 2};
    // A default of 20 gives 12 for xx-small, 20 for medium and 40 for xx-large. The three
    // fractions multiply before dividing, which can round differently from using the ratio; their
    // entries in kRatios just keep the index aligned.
    return index == 0   ? 3 * d / 5
           : index == 2 ? 8 * d / 9
           : index == 4 ? 6 * d / 5
                        : d * kRatios[index];
}

// Runs a cascade over the user-agent sheet alone for one property of one element, offering its
// rules in sheet order. With no winner the answer is an empty value, which decide_value treats
// like unset.
CssValue sheet_cascaded_value(const PatchOptions& options, const Document& document,
                              ElementId element, StringId property) {
    cascade::MatchContext match;
    match.document = &document;
    match.names = options.names;
    match.prune_ancestors = options.prune_ancestors;
    cascade::CascadeWinner winner;
    for (const SharedSelector& rule : document.master_sheet)
        cascade::offer_rule(winner, match, element, property, *rule);
    // The winning value is copied out, so the answer does not depend on the local winner record.
    return winner.value != nullptr ? *winner.value : CssValue::none();
}

// Collects the sizes that relative units refer to. The element's part comes from its font metrics,
// so lengths converted before the font step would see unfinished numbers; compute_font_size
// overrides those fields for that reason.
css_length::PxContext length_context_for(const ElementStyle& style, const StyleContext& context) {
    const Document& d = *context.document;
    css_length::PxContext px;
    px.viewport_width = d.media.width;
    px.viewport_height = d.media.height;
    if (d.root) {
        // The root must read its size from the style being filled in. Other elements read the
        // root's stored style, so the root has to be computed before them. Without a root the
        // context keeps its own default.
        px.root_font_size =
            *d.root == context.element ? font_size_of(style) : font_size_of(d.at(*d.root).style);
    }
    px.font_size = style.font_metrics.font_size;
    px.ex_size = style.font_metrics.x_height;
    px.ch_size = style.font_metrics.ch_width;
    return px;
}

// The counterpart of Pass::resolved for callers without a Pass. The parent's value is fetched
// through a function and not a member pointer, and the result is returned unconverted, so an
// inherited length has whatever form the parent stored.
CssLength resolve_length_property(const StyleContext& context, StringId property, bool inherited,
                                  const CssLength& initial, LengthField parent_field) {
    const ElementStyle* parent = parent_style_of(context);
    // Holds a user-agent value behind a revert. The pointer from decide_value may aim at it, so it
    // has to live until the length has been copied into the return value.
    CssValue reverted;
    const auto [take, value] = decide_value(
        context, declared_value(context, property), property, inherited, parent != nullptr,
        [](const CssValue& v) { return v.is_length(); }, reverted);
    switch (take) {
        case Take::Value:
            return value->as_length();
        case Take::Inherit:
            return parent_field(*parent);
        case Take::Initial:
            break;
    }
    return initial;
}

const CssLength& letter_spacing_field(const ElementStyle& style) {
    return style.letter_spacing;
}
const CssLength& word_spacing_field(const ElementStyle& style) {
    return style.word_spacing;
}

// `inherits` lets one function answer two questions: with true, an element that declares nothing
// gets its parent's lines; with false it gets 0, which tells the caller that it declares none. An
// explicit inherit takes the parent's lines either way.
uint32_t resolve_decoration_line(const StyleContext& context, bool inherits) {
    const ElementStyle* parent = parent_style_of(context);
    const uint32_t parent_bits = parent != nullptr ? parent->text_decoration_line : 0;
    CssValue reverted;
    const auto [take, value] = decide_value(
        context, declared_value(context, names::kTextDecorationLine), names::kTextDecorationLine,
        inherits, parent != nullptr,
        [](const CssValue& v) { return v.tag() == css_value::kInteger; }, reverted);
    switch (take) {
        case Take::Value:
            return static_cast<uint32_t>(value->as_integer());
        case Take::Inherit:
            return parent_bits;
        case Take::Initial:
            break;
    }
    return 0;
}

CssLength resolve_spacing_px(const StyleContext& context, const ElementStyle& style, float em_base,
                             StringId property, LengthField parent_field) {
    const CssLength length =
        resolve_length_property(context, property, true, keyword_length(0), parent_field);
    // The normal keyword is the initial value and means no extra space.
    if (length.is_predefined) return px_length(0);
    css_length::PxContext px = length_context_for(style, context);
    // The em base is passed in, so 0.1em at a base of 20 is 2 px. An inherited spacing was stored
    // in px by the parent's own pass and is therefore not scaled again by this element's font
    // size.
    px.font_size = em_base;
    return px_length(css_length::to_px(px, length, em_base));
}

// Fills `style` from the element's declarations and its parent's finished style. The steps depend
// on each other: color first, then direction before the sides, the display fix-up before the font,
// the font before the lengths, and flex and grid before the effects, which read the final display.
void compute(ElementStyle& style, const StyleContext& context) {
    const Element& e = context.document->at(context.element);
    Pass pass(context, e.declared);
    pass.parent = parent_style_of(context);
    using S = ElementStyle;

    // 1. The colour, which current colours below refer to.
    pass.color(&S::color, style, prop::kColor, kInherited, kBlack);

    // 2. Box generation, position and overflow.
    pass.keyword(&S::position, style, prop::kPosition, kNotInherited, 0);
    pass.keyword(&S::display, style, prop::kDisplay, kNotInherited, 2);
    // A declared display of this value is changed to plain inline, so the steps after this one do
    // not meet it on an element.
    if (style.display == display_value::kInlineText) style.display = display_value::kInline;
    pass.keyword(&S::visibility, style, prop::kVisibility, kInherited, 0);
    pass.keyword(&S::float_side, style, prop::kFloat, kNotInherited, 0);
    pass.keyword(&S::clear, style, prop::kClear, kNotInherited, 0);
    pass.keyword(&S::appearance, style, prop::kAppearance, kNotInherited, 0);
    pass.keyword(&S::resize, style, prop::kResize, kNotInherited, 0);
    pass.keyword(&S::box_sizing, style, prop::kBoxSizing, kNotInherited, 0);
    pass.keyword(&S::overflow_x, style, prop::kOverflowX, kNotInherited, 0);
    pass.keyword(&S::overflow_y, style, prop::kOverflowY, kNotInherited, 0);
    // The vertical value wins unless it is 0: 1 across and 0 down gives 1, while 1 across and 2
    // down gives 2.
    style.overflow = style.overflow_y != 0 ? style.overflow_y : style.overflow_x;

    // 3. Text keywords. The -internal-th-center alignment and the dir
    // attribute are resolved with the computed text values.
    pass.keyword(&S::text_align, style, prop::kTextAlign, kInherited, 4);
    pass.keyword(&S::direction, style, prop::kDirection, kInherited, 0);
    // Has to stand between these two neighbours: after the cascaded direction, which it may
    // override, and before the inline sides are given to left or right according to the result.
    apply_dir_attribute(style, context);
    pass.resolve_inline_sides(style.direction);
    if (style.text_align == 6) {  // -internal-th-center
        // Reads the parent's alignment directly, because the keyword stored for the element has
        // replaced the inherited one. A parent at the initial 4, or no parent, gives 2; another
        // parent value is taken over as it is.
        const uint32_t parent_align = pass.parent != nullptr ? pass.parent->text_align : 4;
        style.text_align = parent_align == 4 ? 2 : parent_align;
    }
    // The alignments that also move block-level boxes (7 -webkit-left to
    // 9 -webkit-center, of center elements and align attributes) stop at a
    // table: its cells start from the start again.
    if (style.text_align >= 7 && e.kind == ElementKind::Table) style.text_align = 4;
    pass.keyword(&S::vertical_align, style, prop::kVerticalAlign, kNotInherited, 0);
    pass.keyword(&S::text_transform, style, prop::kTextTransform, kInherited, 0);
    pass.keyword(&S::font_smoothing, style, prop::kWebkitFontSmoothing, kInherited, 0);
    pass.keyword(&S::white_space, style, prop::kWhiteSpace, kInherited, 0);
    pass.keyword(&S::overflow_wrap, style, prop::kOverflowWrap, kInherited, 0);
    pass.keyword(&S::word_break, style, prop::kWordBreak, kInherited, 0);
    pass.keyword(&S::user_select, style, prop::kUserSelect, kNotInherited, 0);
    pass.keyword(&S::caption_side, style, prop::kCaptionSide, kInherited, 0);

    // 4. The display fix-up: display, position and float made to agree.
    fix_up_display(style, e);

    // 5. The font: its size here; family, weight, style, decorations and the
    // font itself join it in the font step.
    compute_fonts(pass, style, context);

    // 6. Sizes.
    pass.length(&S::width, style, prop::kWidth, kNotInherited, keyword_length(0));
    pass.length(&S::height, style, prop::kHeight, kNotInherited, keyword_length(0));
    pass.length(&S::min_width, style, prop::kMinWidth, kNotInherited, keyword_length(0));
    pass.length(&S::min_height, style, prop::kMinHeight, kNotInherited, keyword_length(0));
    pass.length(&S::max_width, style, prop::kMaxWidth, kNotInherited, keyword_length(0));
    pass.length(&S::max_height, style, prop::kMaxHeight, kNotInherited, keyword_length(0));
    convert(style, context, {&S::width});
    // Copied after the conversion, so both fields start out with the same computed width.
    style.layout_width = style.width;
    convert(style, context,
            {&S::height, &S::min_width, &S::min_height, &S::max_width, &S::max_height});

    // 7. Margins and paddings.
    pass.length(&S::margin_left, style, prop::kMarginLeft, kNotInherited, px_length(0));
    pass.length(&S::margin_right, style, prop::kMarginRight, kNotInherited, px_length(0));
    pass.length(&S::margin_top, style, prop::kMarginTop, kNotInherited, px_length(0));
    pass.length(&S::margin_bottom, style, prop::kMarginBottom, kNotInherited, px_length(0));
    // Runs after the font step, since em margins need the element's own size and metrics. The same
    // holds for the conversions in the steps below.
    convert(style, context, {&S::margin_left, &S::margin_right, &S::margin_top, &S::margin_bottom});
    pass.length(&S::padding_left, style, prop::kPaddingLeft, kNotInherited, px_length(0));
    pass.length(&S::padding_right, style, prop::kPaddingRight, kNotInherited, px_length(0));
    pass.length(&S::padding_top, style, prop::kPaddingTop, kNotInherited, px_length(0));
    pass.length(&S::padding_bottom, style, prop::kPaddingBottom, kNotInherited, px_length(0));
    convert(style, context,
            {&S::padding_left, &S::padding_right, &S::padding_top, &S::padding_bottom});

    // 8 and 9. Border colours, styles, widths and radii.
    compute_borders(pass, style, context);

    // 10. Tables.
    pass.keyword(&S::border_collapse, style, prop::kBorderCollapse, kInherited, 1);
    pass.keyword(&S::table_layout, style, prop::kTableLayout, kNotInherited, 0);
    pass.length(&S::border_spacing_x, style, prop::kVireolayBorderSpacingX, kInherited,
                px_length(0));
    pass.length(&S::border_spacing_y, style, prop::kVireolayBorderSpacingY, kInherited,
                px_length(0));
    convert(style, context, {&S::border_spacing_x, &S::border_spacing_y});

    // 11. Offsets and the stacking order.
    pass.length(&S::left, style, prop::kLeft, kNotInherited, keyword_length(0));
    pass.length(&S::right, style, prop::kRight, kNotInherited, keyword_length(0));
    pass.length(&S::top, style, prop::kTop, kNotInherited, keyword_length(0));
    pass.length(&S::bottom, style, prop::kBottom, kNotInherited, keyword_length(0));
    convert(style, context, {&S::left, &S::right, &S::top, &S::bottom});
    // Left out of the conversion above: it is stored in a CssLength to tell a number from the
    // keyword and is not a distance.
    pass.length(&S::z_index, style, prop::kZIndex, kNotInherited, keyword_length(0));

    // 12. Generated content, the cursor and the indent; the line height
    // joins them with the computed text values.
    pass.text(&S::content, style, prop::kContent, kNotInherited, "");
    pass.text(&S::cursor, style, prop::kCursor, kInherited, "auto");
    pass.length(&S::text_indent, style, prop::kTextIndent, kInherited, px_length(0));
    convert(style, context, {&S::text_indent});
    pass.length(&S::tab_size, style, prop::kTabSize, kInherited, number_length(8));
    // A unitless tab size counts characters and stays a number, so that a descendant can apply it
    // to its own font. A size with a unit becomes px here.
    if (style.tab_size.unit != css_unit::kNone) convert(style, context, {&S::tab_size});
    pass.length(&S::line_height, style, prop::kLineHeight, kInherited, keyword_length(0));
    // Must come before the vertical-align step, whose percentages refer to line_height_px.
    compute_line_height_px(style, context);
    compute_vertical_align_length(pass, style, context);

    // 13. List markers; the marker image joins them with the list values.
    pass.keyword(&S::list_style_type, style, prop::kListStyleType, kInherited, 2);
    pass.keyword(&S::list_style_position, style, prop::kListStylePosition, kInherited, 1);
    pass.text(&S::list_style_image, style, prop::kListStyleImage, kInherited, "");
    // The base URL matters only together with an image, so it is left untouched when there is
    // none. Because the image is inherited, a descendant of the declaring element announces it as
    // well.
    if (!style.list_style_image.empty()) {
        pass.text(&S::list_style_image_baseurl, style, prop::kListStyleImageBaseurl, kInherited,
                  "");
        announce_image(context, style.list_style_image, style.list_style_image_baseurl);
    }

    // 14. Order and the background colour; the background layers join them.
    pass.field(
        &S::order, style, prop::kOrder, kNotInherited, 0,
        [](const CssValue& v) { return v.tag() == css_value::kInteger; },
        [](const CssValue& v) { return v.as_integer(); });
    pass.color(&S::background_color, style, prop::kBackgroundColor, kNotInherited, kTransparent);
    // Clears the marker on the colour after `color` has replaced a current colour by the element's
    // own, so the stored background is a plain colour.
    style.background_color.kind = 0;
    compute_background_layers(pass, style, context);

    // 15. Flex and grid: container properties only for containers, item
    // properties only for their children, which are blockified.
    compute_flex_and_grid(pass, style, context);

    // 16. Effects: the opacity; filters, transforms, shadows and the rest
    // join it in the effects step.
    compute_effects(pass, style, context);
}

}  // namespace vireolay::computed
