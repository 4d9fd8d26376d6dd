// The computed-value pass: per property, the declared value, inheritance
// or the initial value, with the CSS-wide keywords resolved alike for every
// property, then lengths converted to px where no containing size is
// needed.

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "vireolay/base/invariant.h"
#include "vireolay/cascade/match.h"
#include "vireolay/cascade/passes.h"
#include "vireolay/computed/computed.h"
#include "vireolay/property_values/property_values.h"
#include "vireolay/stylesheet/stylesheet.h"
#include "vireolay/media_query/media_query.h"

namespace vireolay::computed {
namespace {

// Property ids of the fixed name list.
namespace prop {
constexpr StringId kBackgroundColor = 147;
constexpr StringId kBorderSpacingX = 164;
constexpr StringId kBorderSpacingY = 165;
constexpr StringId kListStyleType = 198;
constexpr StringId kListStylePosition = 199;
constexpr StringId kMarginTop = 203;
constexpr StringId kMarginRight = 204;
constexpr StringId kMarginBottom = 205;
constexpr StringId kMarginLeft = 206;
constexpr StringId kPaddingTop = 208;
constexpr StringId kPaddingRight = 209;
constexpr StringId kPaddingBottom = 210;
constexpr StringId kPaddingLeft = 211;
constexpr StringId kFontSize = 217;
constexpr StringId kWhiteSpace = 228;
constexpr StringId kOverflowWrap = 229;
constexpr StringId kWordBreak = 231;
constexpr StringId kTextAlign = 232;
constexpr StringId kDirection = 233;
constexpr StringId kVerticalAlign = 234;
constexpr StringId kColor = 235;
constexpr StringId kWidth = 236;
constexpr StringId kHeight = 237;
constexpr StringId kMinWidth = 238;
constexpr StringId kMinHeight = 239;
constexpr StringId kMaxWidth = 240;
constexpr StringId kMaxHeight = 241;
constexpr StringId kPosition = 242;
constexpr StringId kOverflowX = 244;
constexpr StringId kOverflowY = 245;
constexpr StringId kDisplay = 246;
constexpr StringId kVisibility = 247;
constexpr StringId kAppearance = 248;
constexpr StringId kResize = 249;
constexpr StringId kBoxSizing = 250;
constexpr StringId kZIndex = 251;
constexpr StringId kFloat = 252;
constexpr StringId kClear = 253;
constexpr StringId kTextIndent = 254;
constexpr StringId kTop = 255;
constexpr StringId kRight = 256;
constexpr StringId kBottom = 257;
constexpr StringId kLeft = 258;
constexpr StringId kCursor = 259;
constexpr StringId kContent = 260;
constexpr StringId kUserSelect = 261;
constexpr StringId kBorderCollapse = 263;
constexpr StringId kTextTransform = 264;
constexpr StringId kFlexDirection = 267;
constexpr StringId kFlexWrap = 268;
constexpr StringId kJustifyContent = 269;
constexpr StringId kAlignItems = 270;
constexpr StringId kAlignContent = 271;
constexpr StringId kAlignSelf = 272;
constexpr StringId kFlexGrow = 273;
constexpr StringId kFlexShrink = 274;
constexpr StringId kFlexBasis = 275;
constexpr StringId kCaptionSide = 276;
constexpr StringId kOrder = 277;
constexpr StringId kJustifyItems = 297;
constexpr StringId kJustifySelf = 298;
constexpr StringId kOpacity = 304;
constexpr StringId kFontSmoothing = 339;
constexpr StringId kTableLayout = 340;
}  // namespace prop

constexpr bool kInherited = true;
constexpr bool kNotInherited = false;

// Font-size keywords xx-small to xx-large by default size 9 to 16 px.
constexpr uint8_t kFontSizeTable[8][7] = {
    {9, 9, 9, 9, 11, 14, 18},   {9, 9, 9, 10, 12, 15, 20},  {9, 9, 9, 11, 13, 17, 22},
    {9, 9, 10, 12, 14, 18, 24}, {9, 9, 10, 13, 16, 20, 26}, {9, 9, 11, 14, 17, 21, 28},
    {9, 10, 12, 15, 17, 23, 30}, {9, 10, 13, 16, 18, 24, 32}};

enum class Take : uint8_t { Value, Inherit, Initial };

// One element's pass: its declared values and its parent's computed style.
// Every property the pass reads has a built-in id, so the declared values
// are indexed by id once instead of searched for each property.
struct Pass {
  const StyleContext& context;
  const ElementStyle* parent = nullptr;
  std::array<const CssValue*, names::kBuiltinCount> declared{};
  CssValue reverted = CssValue::none();  // the user-agent value behind a revert, while it is read

  Pass(const StyleContext& c, const DeclarationStore& store) : context(c) {
    for (const auto& [property, declaration] : store.declarations) {
      if (property >= names::kBuiltinCount) break;  // the map is ordered by id
      declared[property] = &declaration.value;
    }
  }

  const CssValue* find(StringId property) const {
    if (property >= names::kBuiltinCount) invariant_failed("computed: a pass property has a built-in id");
    return declared[property];
  }

  // The CSS-wide keyword rules: a value of an accepted variant is taken;
  // inherit, initial and unset as their names say; revert asks the
  // user-agent sheet; everything else is inherited for an inherited
  // property and initial otherwise. Inheriting at the root is initial.
  template <class Accept>
  std::pair<Take, const CssValue*> decide(StringId property, bool inherited, Accept accept) {
    const Take fallback = inherited ? Take::Inherit : Take::Initial;
    const CssValue* value = find(property);
    Take take = fallback;
    if (value != nullptr) {
      if (accept(*value)) return {Take::Value, value};
      if (value->tag() == css_value::kInherit) {
        take = Take::Inherit;
      } else if (value->tag() == css_value::kCssWide) {
        const uint8_t which = value->as_css_wide();
        if (which == css_value::kInitial) {
          take = Take::Initial;
        } else if (which == css_value::kRevert) {
          reverted = sheet_cascaded_value(*context.options, *context.document, context.element, property);
          if (accept(reverted)) return {Take::Value, &reverted};
          if (reverted.tag() == css_value::kInherit) take = Take::Inherit;
        }
      }
    }
    if (take == Take::Inherit && parent == nullptr) take = Take::Initial;
    return {take, nullptr};
  }

  template <class Field, class Accept, class Convert>
  void field(Field ElementStyle::*member, ElementStyle& style, StringId property, bool inherited,
             const Field& initial, Accept accept, Convert convert) {
    const auto [take, value] = decide(property, inherited, accept);
    switch (take) {
      case Take::Value: style.*member = convert(*value); break;
      case Take::Inherit: style.*member = parent->*member; break;
      case Take::Initial: style.*member = initial; break;
    }
  }

  void keyword(uint32_t ElementStyle::*member, ElementStyle& style, StringId property, bool inherited,
               uint32_t initial) {
    // The keyword list is looked up only for a declared value.
    field(
        member, style, property, inherited, initial,
        [property](const CssValue& v) {
          if (v.tag() != css_value::kInteger) return false;
          const size_t count = style::keyword_list(property).size();
          return count == 0 || (v.as_integer() >= 0 && static_cast<size_t>(v.as_integer()) < count);
        },
        [](const CssValue& v) { return static_cast<uint32_t>(v.as_integer()); });
  }

  void length(CssLength ElementStyle::*member, ElementStyle& style, StringId property, bool inherited,
              const CssLength& initial) {
    field(member, style, property, inherited, initial, [](const CssValue& v) { return v.is_length(); },
          [](const CssValue& v) { return v.as_length(); });
  }

  // A current colour is the element's color, which step 1 computed.
  void color(WebColor ElementStyle::*member, ElementStyle& style, StringId property, bool inherited,
             WebColor initial) {
    field(member, style, property, inherited, initial, [](const CssValue& v) { return v.tag() == css_value::kColor; },
          [&style, member](const CssValue& v) {
            const WebColor c = v.as_color();
            return c.is_current() && member != &ElementStyle::color ? style.color : c;
          });
  }

  void number(float ElementStyle::*member, ElementStyle& style, StringId property, bool inherited,
              float initial) {
    field(member, style, property, inherited, initial, [](const CssValue& v) { return v.tag() == css_value::kNumber; },
          [](const CssValue& v) { return v.as_number(); });
  }

  void text(std::string ElementStyle::*member, ElementStyle& style, StringId property, bool inherited,
            const std::string& initial) {
    field(member, style, property, inherited, initial, [](const CssValue& v) { return v.tag() == css_value::kText; },
          [](const CssValue& v) { return v.as_text(); });
  }
};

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
void convert(ElementStyle& style, const StyleContext& context, std::initializer_list<CssLength ElementStyle::*> fields) {
  for (CssLength ElementStyle::*member : fields) {
    CssLength length = std::exchange(style.*member, CssLength{});
    css_length::resolve_to_px(length_context_for(style, context), length);
    style.*member = std::move(length);
  }
}

// The font size: a length against the parent's size (em, percentages), a
// keyword from the size table of the default size, smaller and larger by
// a step of 1.2; inherited. The rest of the font follows in the font step.
void compute_font_size(Pass& pass, ElementStyle& style, const StyleContext& context) {
  const float default_size = default_font_size(*context.options);
  const float parent_size = pass.parent != nullptr ? font_size_of(*pass.parent) : default_size;
  const auto [take, value] = pass.decide(prop::kFontSize, kInherited, [](const CssValue& v) { return v.is_length(); });
  float size = default_size;
  uint8_t from_keyword = 1;
  if (take == Take::Inherit) {
    size = parent_size;
    from_keyword = pass.parent->font_size_keyword;
  } else if (take == Take::Value) {
    const CssLength& l = value->as_length();
    if (l.is_predefined) {
      size = keyword_font_size(default_size, l.keyword_index(), parent_size);
      from_keyword = l.keyword_index() <= 6 ? 1 : 0;
    } else {
      css_length::PxContext px = length_context_for(style, context);
      px.font_size = parent_size;
      px.ex_size = parent_size / 2;
      px.ch_size = parent_size / 2;
      if (context.document->root == context.element) px.root_font_size = parent_size;
      size = css_length::to_px(px, l, parent_size);
      from_keyword = 0;
    }
  }
  style.font_size = px_length(size);
  style.font_size_keyword = from_keyword;
  style.font_metrics.font_size = size;
}

// inline, inline-block and the table parts become block, inline-table
// becomes table.
uint32_t blockified(uint32_t display) {
  if (display == 2 || display == 3 || (display >= 7 && display <= 14)) return 1;
  if (display == 4) return 6;
  return display;
}

void fix_up_display(ElementStyle& style, const Element& e) {
  if (style.display == 0) {
    style.float_side = 0;
  } else if (style.position == 2 || style.position == 3) {
    style.float_side = 0;
    style.display = blockified(style.display);
  } else if (style.float_side != 0) {
    style.display = blockified(style.display);
  } else if (!e.parent) {
    if (style.display == 5) style.display = 1;
    else style.display = blockified(style.display);
  } else if (style.display == display::kInline && (e.kind == ElementKind::Image || e.kind == ElementKind::Svg)) {
    style.display = display::kInlineBlock;
  }
}

bool is_flex_container(uint32_t display) { return display == 16 || display == 17; }
bool is_grid_container(uint32_t display) { return display == 18 || display == 19; }

void compute_flex_and_grid(Pass& pass, ElementStyle& style, const StyleContext& context) {
  using S = ElementStyle;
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
    pass.keyword(&S::align_items, style, prop::kAlignItems, kNotInherited, 1);
    pass.keyword(&S::align_content, style, prop::kAlignContent, kNotInherited, 7);
  } else if (is_grid_container(style.display)) {
    pass.keyword(&S::justify_content, style, prop::kJustifyContent, kNotInherited, 1);
    pass.keyword(&S::align_items, style, prop::kAlignItems, kNotInherited, 1);
    pass.keyword(&S::align_content, style, prop::kAlignContent, kNotInherited, 7);
  }
  pass.keyword(&S::align_self, style, prop::kAlignSelf, kNotInherited, 0);
  const uint32_t parent_display = pass.parent != nullptr ? pass.parent->display : 0;
  if (pass.parent != nullptr && is_flex_container(parent_display)) {
    pass.number(&S::flex_grow, style, prop::kFlexGrow, kNotInherited, 0);
    pass.number(&S::flex_shrink, style, prop::kFlexShrink, kNotInherited, 1);
    pass.length(&S::flex_basis, style, prop::kFlexBasis, kNotInherited, keyword_length(0));
    CssLength& basis = style.flex_basis;
    if (basis.unit == css_unit::kNone && !basis.is_predefined && !(std::fabs(basis.value) < 0.0001f)) {
      basis = keyword_length(0);
    }
    convert(style, context, {&S::flex_basis});
    const uint32_t d = style.display;
    if (d == 2 || d == 3) style.display = 1;
    else if (d == 4) style.display = 6;
    else if (d == 17) style.display = 16;
  }
  style.justify_items = 1;
  style.justify_self = 0;
  if (is_grid_container(style.display)) {
    pass.keyword(&S::justify_items, style, prop::kJustifyItems, kNotInherited, 1);
  }
  if (pass.parent != nullptr && is_grid_container(parent_display)) {
    pass.keyword(&S::justify_self, style, prop::kJustifySelf, kNotInherited, 0);
    const uint32_t d = style.display;
    if (d == 2 || d == 3) style.display = 1;
    else if (d == 4) style.display = 6;
    else if (d == 19) style.display = 18;
    else if (d == 17) style.display = 16;
  }
}

}  // namespace

float keyword_font_size(float default_size, uint32_t index, float parent_size) {
  const int row = static_cast<int>(std::clamp(std::round(default_size), 9.0f, 16.0f)) - 9;
  if (index <= 6) return kFontSizeTable[row][index];
  return index == 7 ? parent_size / 1.2f : parent_size * 1.2f;
}

CssValue sheet_cascaded_value(const PatchOptions& options, const Document& document, ElementId element,
                              StringId property) {
  cascade::MatchContext match;
  match.document = &document;
  match.names = options.names;
  match.prune_ancestors = options.prune_ancestors;
  const CssValue* best = nullptr;
  bool important_taken = false;
  for (const SharedSelector& rule : document.master_sheet) {
    if (rule->layered != 0 || !rule->style) continue;
    const auto it = rule->style->store.declarations.find(property);
    if (it == rule->style->store.declarations.end()) continue;
    if (rule->media && !rule->media->matches) continue;
    if (important_taken && !it->second.important) continue;
    const cascade::MatchFlags r = cascade::matches(match, element, *rule, true);
    if (r == 0 || (r & (cascade::kBefore | cascade::kAfter)) != 0) continue;
    best = &it->second.value;
    important_taken = important_taken || it->second.important;
  }
  return best != nullptr ? *best : CssValue::none();
}

css_length::PxContext length_context_for(const ElementStyle& style, const StyleContext& context) {
  const Document& d = *context.document;
  css_length::PxContext px;
  px.viewport_width = d.media.width;
  px.viewport_height = d.media.height;
  if (d.root) {
    px.root_font_size = *d.root == context.element ? font_size_of(style) : font_size_of(d.at(*d.root).style);
  }
  px.font_size = style.font_metrics.font_size;
  px.ex_size = style.font_metrics.x_height;
  px.ch_size = style.font_metrics.ch_width;
  return px;
}

void compute(ElementStyle& style, const StyleContext& context) {
  const Element& e = context.document->at(context.element);
  Pass pass(context, e.declared);
  if (e.parent && is_element_box(context.document->at(*e.parent).kind)) {
    pass.parent = &context.document->at(*e.parent).style;
  }
  using S = ElementStyle;

  // 1. The colour, which current colours below refer to.
  pass.color(&S::color, style, prop::kColor, kInherited, kBlack);

  // 2. Box generation, position and overflow.
  pass.keyword(&S::position, style, prop::kPosition, kNotInherited, 0);
  pass.keyword(&S::display, style, prop::kDisplay, kNotInherited, 2);
  if (style.display == display::kInlineText) style.display = display::kInline;
  pass.keyword(&S::visibility, style, prop::kVisibility, kInherited, 0);
  pass.keyword(&S::float_side, style, prop::kFloat, kNotInherited, 0);
  pass.keyword(&S::clear, style, prop::kClear, kNotInherited, 0);
  pass.keyword(&S::appearance, style, prop::kAppearance, kNotInherited, 0);
  pass.keyword(&S::resize, style, prop::kResize, kNotInherited, 0);
  pass.keyword(&S::box_sizing, style, prop::kBoxSizing, kNotInherited, 0);
  pass.keyword(&S::overflow_x, style, prop::kOverflowX, kNotInherited, 0);
  pass.keyword(&S::overflow_y, style, prop::kOverflowY, kNotInherited, 0);
  style.overflow = style.overflow_y != 0 ? style.overflow_y : style.overflow_x;

  // 3. Text keywords. The -internal-th-center alignment and the dir
  // attribute are resolved with the computed text values.
  pass.keyword(&S::text_align, style, prop::kTextAlign, kInherited, 4);
  pass.keyword(&S::direction, style, prop::kDirection, kInherited, 0);
  pass.keyword(&S::vertical_align, style, prop::kVerticalAlign, kNotInherited, 0);
  pass.keyword(&S::text_transform, style, prop::kTextTransform, kInherited, 0);
  pass.keyword(&S::font_smoothing, style, prop::kFontSmoothing, kInherited, 0);
  pass.keyword(&S::white_space, style, prop::kWhiteSpace, kInherited, 0);
  pass.keyword(&S::overflow_wrap, style, prop::kOverflowWrap, kInherited, 0);
  pass.keyword(&S::word_break, style, prop::kWordBreak, kInherited, 0);
  pass.keyword(&S::user_select, style, prop::kUserSelect, kNotInherited, 0);
  pass.keyword(&S::caption_side, style, prop::kCaptionSide, kInherited, 0);

  // 4. The display fix-up: display, position and float made to agree.
  fix_up_display(style, e);

  // 5. The font: its size here; family, weight, style, decorations and the
  // font itself join it in the font step.
  compute_font_size(pass, style, context);

  // 6. Sizes.
  pass.length(&S::width, style, prop::kWidth, kNotInherited, keyword_length(0));
  pass.length(&S::height, style, prop::kHeight, kNotInherited, keyword_length(0));
  pass.length(&S::min_width, style, prop::kMinWidth, kNotInherited, keyword_length(0));
  pass.length(&S::min_height, style, prop::kMinHeight, kNotInherited, keyword_length(0));
  pass.length(&S::max_width, style, prop::kMaxWidth, kNotInherited, keyword_length(0));
  pass.length(&S::max_height, style, prop::kMaxHeight, kNotInherited, keyword_length(0));
  convert(style, context, {&S::width});
  style.layout_width = style.width;
  convert(style, context, {&S::height, &S::min_width, &S::min_height, &S::max_width, &S::max_height});

  // 7. Margins and paddings.
  pass.length(&S::margin_left, style, prop::kMarginLeft, kNotInherited, px_length(0));
  pass.length(&S::margin_right, style, prop::kMarginRight, kNotInherited, px_length(0));
  pass.length(&S::margin_top, style, prop::kMarginTop, kNotInherited, px_length(0));
  pass.length(&S::margin_bottom, style, prop::kMarginBottom, kNotInherited, px_length(0));
  convert(style, context, {&S::margin_left, &S::margin_right, &S::margin_top, &S::margin_bottom});
  pass.length(&S::padding_left, style, prop::kPaddingLeft, kNotInherited, px_length(0));
  pass.length(&S::padding_right, style, prop::kPaddingRight, kNotInherited, px_length(0));
  pass.length(&S::padding_top, style, prop::kPaddingTop, kNotInherited, px_length(0));
  pass.length(&S::padding_bottom, style, prop::kPaddingBottom, kNotInherited, px_length(0));
  convert(style, context, {&S::padding_left, &S::padding_right, &S::padding_top, &S::padding_bottom});

  // 8 and 9. Border colours, styles, widths and radii join the computed
  // border values here.

  // 10. Tables.
  pass.keyword(&S::border_collapse, style, prop::kBorderCollapse, kInherited, 1);
  pass.keyword(&S::table_layout, style, prop::kTableLayout, kNotInherited, 0);
  pass.length(&S::border_spacing_x, style, prop::kBorderSpacingX, kInherited, px_length(0));
  pass.length(&S::border_spacing_y, style, prop::kBorderSpacingY, kInherited, px_length(0));
  convert(style, context, {&S::border_spacing_x, &S::border_spacing_y});

  // 11. Offsets and the stacking order.
  pass.length(&S::left, style, prop::kLeft, kNotInherited, keyword_length(0));
  pass.length(&S::right, style, prop::kRight, kNotInherited, keyword_length(0));
  pass.length(&S::top, style, prop::kTop, kNotInherited, keyword_length(0));
  pass.length(&S::bottom, style, prop::kBottom, kNotInherited, keyword_length(0));
  convert(style, context, {&S::left, &S::right, &S::top, &S::bottom});
  pass.length(&S::z_index, style, prop::kZIndex, kNotInherited, keyword_length(0));

  // 12. Generated content, the cursor and the indent; the line height
  // joins them with the computed text values.
  pass.text(&S::content, style, prop::kContent, kNotInherited, "");
  pass.text(&S::cursor, style, prop::kCursor, kInherited, "auto");
  pass.length(&S::text_indent, style, prop::kTextIndent, kInherited, px_length(0));
  convert(style, context, {&S::text_indent});

  // 13. List markers; the marker image joins them with the list values.
  pass.keyword(&S::list_style_type, style, prop::kListStyleType, kInherited, 2);
  pass.keyword(&S::list_style_position, style, prop::kListStylePosition, kInherited, 1);

  // 14. Order and the background colour; the background layers join them.
  pass.field(&S::order, style, prop::kOrder, kNotInherited, 0,
             [](const CssValue& v) { return v.tag() == css_value::kInteger; },
             [](const CssValue& v) { return v.as_integer(); });
  pass.color(&S::background_color, style, prop::kBackgroundColor, kNotInherited, kTransparent);

  // 15. Flex and grid: container properties only for containers, item
  // properties only for their children, which are blockified.
  compute_flex_and_grid(pass, style, context);

  // 16. Effects: the opacity; filters, transforms, shadows and the rest
  // join it in the effects step.
  pass.number(&S::opacity, style, prop::kOpacity, kNotInherited, 1.0f);
  compute_transforms(style, context);
}

}  // namespace vireolay::computed
