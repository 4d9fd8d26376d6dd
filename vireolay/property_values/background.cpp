/*
 * Turns the parsed values of the background shorthand and of several background longhands into
 * typed values stored through the PropertyCall. A value is split at its commas into layers, and
 * layer n fills entry n of each list that is stored. The shorthand sends its layers one by one
 * through a reader that takes the parts in nearly free order and fills in defaults, while the
 * longhands read one kind of part per layer. Storing waits until the last layer has been read, so
 * a bad layer leaves nothing stored.
 */
#include <algorithm>

#include "vireolay/css_parser/values.h"
#include "vireolay/gradient/gradient.h"
#include "vireolay/html/strings.h"
#include "vireolay/property_values/handlers.h"
#include "vireolay/style/value_items.h"

namespace vireolay::style {
namespace {

using Layers = std::vector<std::vector<ComponentValue>>;

CssLength percent(float value) {
    CssLength l;
    l.unit = css_unit::kPercent;
    l.value = value;
    return l;
}

CssLength auto_size() {
    CssLength l;
    l.set_keyword(kAuto);
    return l;
}

// "none", a url or a gradient.
std::optional<CssImage> parse_image(const PropertyCall& call, const ComponentValue& value) {
    CssImage image;
    if (css_parser::ident_text(value) == "none") return image;
    if (auto url = url_value(value)) {
        image.kind = 1;
        image.url = std::move(*url);
        return image;
    }
    if (auto gradient = gradient::parse(call.names, value, call.resolver)) {
        image.kind = 2;
        image.gradient = std::move(*gradient);
        return image;
    }
    return std::nullopt;
}

std::span<const std::string_view> list_of(const PropertyCall& call, std::string_view property) {
    return keyword_list(string_id::intern(call.names, property));
}

// The result is the keyword's position in the list of the given property, and that number is what
// gets stored. The numeric defaults in read_layer are positions in the same lists, so reordering a
// list changes their meaning.
std::optional<uint32_t> keyword_in(const PropertyCall& call, std::string_view property,
                                   const ComponentValue& v) {
    return find_keyword(list_of(call, property), css_parser::ident_text(v));
}

// The lists run in parallel: read_layer adds one entry to each of them per accepted layer and none
// for a rejected one, so they stay equally long.
struct LayerLists {
    std::vector<CssImage> images;
    std::vector<CssLength> x, y;
    std::vector<LengthPair> sizes;
    std::vector<uint32_t> repeat, attachment, origin, clip;
};

// Offers each value to the parts still unset, in a fixed order, and moves on after the first
// match. A part already set is not tried again, so a repeated one falls through to the final
// return and rejects the layer.
bool read_layer(const PropertyCall& call, std::span<const ComponentValue> layer, bool last,
                LayerLists& lists, std::optional<WebColor>& color) {
    std::optional<CssImage> image;
    std::optional<CssLength> x, y;
    std::optional<LengthPair> size;
    std::optional<uint32_t> repeat, attachment, origin, clip;
    size_t boxes = 0;
    size_t i = 0;
    while (i < layer.size()) {
        const ComponentValue& v = layer[i];
        // Only the last layer may carry the colour. In "url(a.png), red" the second layer yields
        // the colour and a default image; in "red, url(a.png)" nothing accepts red in the first
        // layer, and the whole declaration is dropped.
        if (last && !color) {
            if (auto c = parse_single_color(call.names, v, call.resolver)) {
                color = *c;
                ++i;
                continue;
            }
        }
        if (!image) {
            if (auto parsed = parse_image(call, v)) {
                image = std::move(*parsed);
                ++i;
                continue;
            }
        }
        if (!x) {
            // Parsing works on a copy of the index, so a failed attempt leaves i in place for the
            // keyword checks below.
            size_t cursor = i;
            CssLength px, py;
            if (parse_position(layer, cursor, px, py, true)) {
                x = std::move(px);
                y = std::move(py);
                i = cursor;
                // A size is looked for only straight after a position and a slash. If it doesn't
                // parse, i stays on the slash, which the next round then treats as an ordinary
                // value.
                if (i < layer.size() && layer[i].kind == '/') {
                    size_t after = i + 1;
                    CssLength w, h;
                    if (parse_background_size(layer, after, w, h)) {
                        size = LengthPair{std::move(w), std::move(h)};
                        i = after;
                    }
                }
                continue;
            }
        }
        if (!repeat) {
            if ((repeat = keyword_in(call, "background-repeat", v))) {
                ++i;
                continue;
            }
        }
        if (!attachment) {
            if ((attachment = keyword_in(call, "background-attachment", v))) {
                ++i;
                continue;
            }
        }
        // One box keyword sets both origin and clip; a second replaces clip alone, so "padding-box
        // content-box" gives origin padding-box and clip content-box. A third rejects the layer.
        // Both indexes come from the background-origin list, so the background-clip list must
        // number these keywords alike.
        if (const auto box = keyword_in(call, "background-origin", v)) {
            if (boxes == 0) {
                origin = *box;
                clip = *box;
            } else if (boxes == 1) {
                clip = *box;
            } else {
                return false;
            }
            ++boxes;
            ++i;
            continue;
        }
        return false;
    }
    // Omitted parts still get an entry, otherwise later layers would shift against each other
    // across the lists.
    lists.images.push_back(image ? std::move(*image) : CssImage{});
    lists.x.push_back(x ? *x : percent(0));
    lists.y.push_back(y ? *y : percent(0));
    lists.sizes.push_back(size ? *size : LengthPair{auto_size(), auto_size()});
    lists.repeat.push_back(repeat.value_or(0));
    lists.attachment.push_back(attachment.value_or(0));
    lists.origin.push_back(origin.value_or(1));
    lists.clip.push_back(clip.value_or(0));
    return true;
}

void parse_background(const PropertyCall& call) {
    const Layers layers = css_parser::split_commas(call.value);
    LayerLists lists;
    std::optional<WebColor> color;
    for (size_t i = 0; i < layers.size(); ++i) {
        if (!read_layer(call, layers[i], i + 1 == layers.size(), lists, color)) return;
    }
    // Parts the author left out are stored too, with their defaults, so the shorthand sets the
    // colour even when none was given.
    call.store_value("background-color", CssValue::color(color.value_or(WebColor{0, 0, 0, 0, 0})));
    call.store_value("background-image", CssValue::background_images(std::move(lists.images)));
    call.store_value("background-image-baseurl", CssValue::text(std::string(call.base_url)));
    call.store_value("background-position-x", CssValue::length_list(std::move(lists.x)));
    call.store_value("background-position-y", CssValue::length_list(std::move(lists.y)));
    call.store_value("background-size", CssValue::size_list(std::move(lists.sizes)));
    call.store_value("background-repeat", CssValue::integer_list(std::move(lists.repeat)));
    call.store_value("background-attachment", CssValue::integer_list(std::move(lists.attachment)));
    call.store_value("background-origin", CssValue::integer_list(std::move(lists.origin)));
    call.store_value("background-clip", CssValue::integer_list(std::move(lists.clip)));
}

}  // namespace

// The answer tells whether the property name is handled here, not whether the value was valid: an
// invalid value also returns true, with nothing stored.
bool parse_background_value(const PropertyCall& call) {
    const std::string_view name = call.name;
    if (name == "background") {
        parse_background(call);
        return true;
    }
    if (name == "background-image") {
        std::vector<CssImage> images;
        for (const auto& layer : css_parser::split_commas(call.value)) {
            if (layer.size() != 1) return true;
            auto image = parse_image(call, layer[0]);
            if (!image) return true;
            images.push_back(std::move(*image));
        }
        call.store_value(call.property, CssValue::background_images(std::move(images)));
        // The base URL is stored with the image list here as in the shorthand, so both come from
        // the same declaration.
        call.store_value("background-image-baseurl", CssValue::text(std::string(call.base_url)));
        return true;
    }
    if (name == "background-position") {
        std::vector<CssLength> xs, ys;
        for (const auto& layer : css_parser::split_commas(call.value)) {
            size_t cursor = 0;
            CssLength x, y;
            // The cursor must end at the layer's end; values left over after a valid position
            // invalidate the whole list.
            if (!parse_position(layer, cursor, x, y, true) || cursor != layer.size()) return true;
            xs.push_back(std::move(x));
            ys.push_back(std::move(y));
        }
        call.store_value("background-position-x", CssValue::length_list(std::move(xs)));
        call.store_value("background-position-y", CssValue::length_list(std::move(ys)));
        return true;
    }
    if (name == "background-size") {
        std::vector<LengthPair> sizes;
        for (const auto& layer : css_parser::split_commas(call.value)) {
            size_t cursor = 0;
            CssLength w, h;
            if (!parse_background_size(layer, cursor, w, h) || cursor != layer.size()) return true;
            sizes.emplace_back(std::move(w), std::move(h));
        }
        call.store_value(call.property, CssValue::size_list(std::move(sizes)));
        return true;
    }
    if (name == "background-repeat" || name == "background-origin" || name == "background-clip" ||
        name == "background-attachment") {
        std::vector<uint32_t> indexes;
        for (const auto& layer : css_parser::split_commas(call.value)) {
            if (layer.size() != 1) return true;
            // Looks in the list of the property being set, unlike the shorthand, which reads clip
            // from the origin list.
            const auto index = keyword_in(call, name, layer[0]);
            if (!index) return true;
            indexes.push_back(*index);
        }
        call.store_value(call.property, CssValue::integer_list(std::move(indexes)));
        return true;
    }
    return false;
}

}  // namespace vireolay::style
