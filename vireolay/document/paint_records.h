#pragma once

// The records that the painter hands to the container's drawing slots:
// corner radii, list markers, background layers, gradients, borders, box
// shadows, transform groups, filter lists and the content callbacks.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "vireolay/css_length/css_length.h"
#include "vireolay/document/shape_path.h"
#include "vireolay/render_item/render_item.h"
#include "vireolay/web_color/web_color.h"

namespace vireolay {

// The horizontal and vertical radius of each corner, in the order top-left,
// top-right, bottom-right, bottom-left.
struct CornerRadii {
    float top_left_x = 0;
    float top_left_y = 0;
    float top_right_x = 0;
    float top_right_y = 0;
    float bottom_right_x = 0;
    float bottom_right_y = 0;
    float bottom_left_x = 0;
    float bottom_left_y = 0;

    bool all_zero() const {
        return top_left_x == 0 && top_left_y == 0 && top_right_x == 0 && top_right_y == 0 &&
               bottom_right_x == 0 && bottom_right_y == 0 && bottom_left_x == 0 &&
               bottom_left_y == 0;
    }
    friend bool operator==(const CornerRadii&, const CornerRadii&) = default;
};
// The painter's name for the same eight numbers.
using BorderRadii = CornerRadii;

// A list item's marker (`paint_list_marker`).
struct ListMarker {
    Rect box;
    uint64_t font = 0;
    uint32_t list_style = 0;  // the list-style-type keyword index, none 0 … upper-roman 22
    int32_t ordinal = 0;
    std::string_view image_url;  // both empty without a marker image
    std::string_view base_url;
    WebColor color;
};

namespace background_repeat {
inline constexpr uint32_t kRepeat = 0, kRepeatX = 1, kRepeatY = 2, kNoRepeat = 3;
}

// One layer of an element's background, already resolved.
struct BackgroundPaint {
    Rect border_box;
    CornerRadii radii;
    Rect clip_box;
    Rect image_rect;  // one tile's position and size
    uint32_t attachment = 0;
    uint32_t repeat = background_repeat::kRepeat;
    uint8_t is_root = 0;
    // The widths of the border sides that hide what lies under them (solid
    // and opaque), left, top, right, bottom; 0 for the others.
    std::array<float, 4> opaque_border{};
};

// The stops and four geometry numbers of a gradient fill: linear start x,
// start y, end x, end y; radial centre x, centre y, radius x, radius y;
// conic centre x, centre y, start angle, radius to the farthest corner.
struct GradientArgs {
    std::span<const GradientStopArg> stops;
    std::array<float, 4> geometry{};
};

namespace border_style {
inline constexpr uint32_t kNone = 0, kHidden = 1, kDotted = 2, kDashed = 3, kSolid = 4, kDouble = 5;
}

struct BorderSide {
    float width = 0;
    uint32_t style = border_style::kNone;
    WebColor color;
};

namespace border_side {
inline constexpr size_t kLeft = 0, kTop = 1, kRight = 2, kBottom = 3;
}

struct BorderSet {
    CornerRadii radii;
    std::array<BorderSide, 4> sides{};  // left, top, right, bottom
};

struct BoxShadowPaint {
    float offset_x = 0;
    float offset_y = 0;
    float blur = 0;
    float spread = 0;
    WebColor color;
    uint8_t inset = 0;
};

// A transformed or translucent group (`push_transform`): the element's own
// matrix (a, b, c, d, e, f), not composed with its ancestors'.
struct TransformGroup {
    uint8_t has_id = 0;
    uint32_t id = 0;  // the element's index in the document's element list
    float opacity = 1;
    std::array<float, 6> matrix{1, 0, 0, 1, 0, 0};
    Rect bounds;
    uint8_t backface_hidden = 0;
};

// A length of a filter function; unit 16 is a calc() expression.
struct LengthArg {
    uint32_t unit = 0;
    float value = 0;
    const CalcNode* expression = nullptr;
    uint8_t absent = 0;
};

namespace filter_function {
inline constexpr uint8_t kDropShadow = 9;  // 1 … 8 take one amount; any other value is a blur
}

// One function of an element's computed filter list.
struct FilterArg {
    LengthArg dx;
    LengthArg dy;
    LengthArg blur;
    float amount = 0;
    uint8_t current_color = 0;
    WebColor color;
    uint8_t function = 0;
};

struct FilterArgs {
    uint8_t uses_element_color = 0;
    uint32_t element_id = 0;
    std::span<const FilterArg> filters;
    Rect box;
    Rect backdrop_box;
    CornerRadii backdrop_radii;
};

// Content that a drawing slot runs in place (filter groups, cached and
// uncached subtrees): `run(context, argument)`.
struct DrawCallback {
    void (*run)(void* context, void* argument) = nullptr;
    void* context = nullptr;
    void* argument = nullptr;

    void operator()() const {
        if (run != nullptr) run(context, argument);
    }
};

}  // namespace vireolay
