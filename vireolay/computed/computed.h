#pragma once

// Computed styles: the per-element driver (style attribute, var()
// substitution, the computed-value pass, style sharing), the subtree walk
// with its per-kind finishing, and the cascade's last creation stages.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_length/css_length.h"
#include "vireolay/declarations/declarations.h"
#include "vireolay/document/document.h"
#include "vireolay/element_style/element_style.h"
#include "vireolay/string_id/string_table.h"

namespace vireolay::computed {

// What one element's computed-value step is given: its document, the
// options of the document's owner and the element. The element's own
// ElementStyle is not read through it: the driver has moved it out.
struct StyleContext {
    const Document* document = nullptr;
    const PatchOptions* options = nullptr;
    ElementId element = 0;
    // The document whose font cache the font step fills and whose
    // backdrop-filter flag the effects step sets; without one the element
    // gets no font handle and keeps its metrics.
    Document* font_owner = nullptr;
};

// Overwrites every field of `style` that the pass owns from the element's
// declared values, its parent's computed style and the initial values.
void compute(ElementStyle& style, const StyleContext& context);

// A length-valued property of the element with the CSS-wide keywords and
// inheritance applied, unconverted; `parent_field` names the parent's
// field that inheritance copies.
using LengthField = const CssLength& (*)(const ElementStyle&);
CssLength resolve_length_property(const StyleContext& context, StringId property, bool inherited,
                                  const CssLength& initial, LengthField parent_field);
const CssLength& letter_spacing_field(const ElementStyle& style);
const CssLength& word_spacing_field(const ElementStyle& style);

// The element's text-decoration-line bits; `inherits` says whether the
// parent's bits apply when the element declares none.
uint32_t resolve_decoration_line(const StyleContext& context, bool inherits);

// letter-spacing or word-spacing in px (normal is 0), font-relative units
// against `em_base`; `style` is the element's record being computed.
CssLength resolve_spacing_px(const StyleContext& context, const ElementStyle& style, float em_base,
                             StringId property, LengthField parent_field);

// 1 when the first strong character of the element's text is
// right-to-left, -1 when it is left-to-right, 0 without one.
int32_t first_strong_direction(const Document& document, ElementId element);

// The element's transform list from translate, rotate and scale, then
// transform, with its lengths in px where no containing size is needed.
// Only raw values count: the list is never inherited.
void compute_transforms(ElementStyle& style, const StyleContext& context);

// The filter and backdrop-filter lists with their lengths in px and
// currentcolor resolved; a backdrop filter marks the document. Only raw
// values count: the lists are never inherited.
void compute_filters(ElementStyle& style, const StyleContext& context);

// The clip-path basic shape (inset, circle, ellipse, polygon); anything
// else, or a malformed shape, is no clip.
void compute_clip_path(ElementStyle& style, const StyleContext& context);

// transform-origin from keywords and lengths, and the transform-box flag.
void compute_transform_origin(ElementStyle& style, const StyleContext& context);

// What converting the element's lengths to px needs; built anew before
// every conversion, since the root's font size may be the element's own.
css_length::PxContext length_context_for(const ElementStyle& style, const StyleContext& context);

// The value that the rules of the user-agent sheet give the property for
// the element: important beats normal, then the last matching rule; rules
// in @layer blocks and rules whose media do not match are skipped. "Not
// declared" when none qualifies.
CssValue sheet_cascaded_value(const PatchOptions& options, const Document& document,
                              ElementId element, StringId property);

// var() substitution.
inline constexpr uint32_t kVarBudget = 16384;  // values inserted per element
// Custom properties expanded inside one another beyond this depth count as
// a spent budget: a longer chain would only recurse deeper.
inline constexpr size_t kMaxVarDepth = 256;

struct VarState {
    uint32_t budget = kVarBudget;
    bool failed = false;
    bool exhausted = false;  // stays set for the rest of the element
    // When not 0, the deepest nesting of var() expansions, functions and
    // blocks that is substituted (the given list is depth 0); deeper fails.
    uint32_t depth_limit = 0;
    // Fallbacks holding a bad string or url, or "!", ")", ";", "]" or "}" at
    // their top level (or a stray closer in a nested function or block), fail.
    bool check_fallbacks = false;
};

// Custom properties from the element's own declarations, then from its
// ancestors nearest first. initial, unset and revert make a property
// invalid (a var() then takes its fallback).
struct CustomPropertyResolver {
    enum class Found : uint8_t { Value, Invalid, Missing };

    const DeclarationStore* own = nullptr;
    const Document* document = nullptr;
    std::optional<ElementId> parent;
    const PatchOptions* options = nullptr;

    Found lookup(StringId id, std::vector<ComponentValue>& out) const;
    // The container's declaration filter; true without one.
    bool accept_declaration(std::string_view name, const std::vector<ComponentValue>& values) const;
};

// Replaces every var() in `values` in place. `visiting` holds the custom
// properties being expanded; meeting one of them again is a cycle. False,
// with the state's failed flag set, when a var() cannot be replaced.
bool substitute_var_references(StringTable& names, std::vector<ComponentValue>& values,
                               const CustomPropertyResolver& resolver,
                               std::vector<StringId>& visiting, VarState& state);

// Replaces the element's declarations that hold var() by the parse of
// their substituted values, in declaration order; a failed one becomes
// unset (initial for a custom property).
void resolve_var_references(StringTable& names, DeclarationStore& store,
                            const StyleContext& context);

// Whether a selector of the document's rule lists can see ids; cached in
// the document, and true without a scan.
bool rules_use_ids(Document& document, const StringTable& names, bool scan);
bool selector_uses_id(const StringTable& names, const Selector& selector);

// The style attribute, var() references and the computed-value pass for
// one element box, or a copy of an equal element's style when sharing is on
// and the element qualifies.
void compute_element_style(Document& document, const PatchOptions& options, ElementId element);

// The element's style (with its per-kind finishing) and, when `recursive`,
// its subtree's, children in order. Cancelled work (see CancelScope) stops
// at the next element: the rest keep the styles they had.
void compute_styles(Document& document, const PatchOptions& options, ElementId element,
                    bool recursive);

// A text node's computed text values, from its parent's style, with the
// text it measures and draws and its width kept in step with its font.
void style_text_node(Document& document, const PatchOptions& options, ElementId element);

// Form-control theme markers: near-invisible colours and paddings of
// 0.01px, 6.01px and 1.01px by which the user-agent sheet marks a control's
// look for theming, replaced here by the theme's values.
inline constexpr WebColor kBorderMarker = WebColor{0, 1, 2, 3, 1};
inline constexpr WebColor kBackgroundMarker = WebColor{0, 3, 2, 1, 1};
inline constexpr WebColor kTextMarker = WebColor{0, 2, 3, 1, 1};
// Marker colours compare without the kind byte.
bool is_marker(WebColor color, WebColor marker);
// The four border colours and the background carry the markers, no layer
// holds an image, and the four horizontal corner radii are `radius`.
bool has_marked_look(const ElementStyle& style, float radius);
// With `clear` the borders and the background become transparent (and so
// does `background`); otherwise marker colours take the given ones.
void apply_marker_colours(ElementStyle& style, bool clear, WebColor border, WebColor& background);
// The marker padding becomes 2px 6px 3px 6px, or 0px 6px 1px 6px compact.
void replace_marker_padding(ElementStyle& style, bool compact);
// Paddings in px: top and bottom as given, right 22.7 and left 8.5, each
// plus the present padding unless `replace` (a percentage adds nothing).
void add_control_padding(ElementStyle& style, bool replace, float top, float bottom);

// The display of a flex or grid item, and of a fieldset's rendered legend:
// inline-level boxes become their block-level forms (an inline grid only
// as a grid item) and the table parts blocks.
uint32_t item_display(uint32_t display, bool grid_item);

// What a length reads as where the finishing steps read one: 0 for a
// keyword, a calc() tree against a base of 0 (0 when not finite), the
// stored number otherwise.
float length_number(const CssLength& length);

// The per-kind finishing of the subtree walk, once the element's style is
// computed (and, for `after_children`, once its children's are).
void finish_element(Document& document, const PatchOptions& options, ElementId element,
                    bool after_children);

// The root element's font size in px as its declarations give it, for the
// rem and em of media queries: lengths against the default font size.
float declared_root_font_size(const Document& document, const PatchOptions& options,
                              ElementId root);

// The px of a font-size keyword (xx-small 0 to xx-large 6 from the table of
// the default size, smaller 7 and larger 8 from the parent's size).
float keyword_font_size(float default_size, uint32_t index, float parent_size);

// The container's default font size, 16 px without one.
float default_font_size(const PatchOptions& options);
// The container's default family, "-apple-system, system-ui, sans-serif"
// without one.
std::string default_font_name(const PatchOptions& options);

// Installs the sheet queue, the root font size and the style computation
// into document creation (the cascade's own stages come from use_cascade).
void use_style_computation(CreationStages& stages);

}  // namespace vireolay::computed

namespace vireolay::font_cache {

// The container's font for the description, asked once per distinct
// description and document; a size of 0 gives handle 0 without metrics.
FontEntry get_font(Document& document, const DocumentContainer* container,
                   const FontDescription& description);

// The text that tells descriptions apart.
std::string description_key(const FontDescription& description);

}  // namespace vireolay::font_cache
