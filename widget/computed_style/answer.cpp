// The computed-style answer: the record's values written as CSS text, one
// member per property in a fixed order.

#include <cmath>
#include <cstdlib>

#include "platform/utf8/utf8.h"
#include "widget/computed_style/computed_style.h"
#include "widget/css/css.h"
#include "platform/cstd/cstd.h"

namespace computed_style {
namespace {

using Words = std::initializer_list<std::string_view>;

// The place in each of these lists is the number stored in the record, so a word added in the
// middle would shift the meaning of all later ones. Index 2 (inline) and 15 (inline-text) are also
// tested by number in sizes() and write(). An initializer_list variable keeps its array alive as
// long as itself, so at namespace scope the words last for the whole program.
const Words kDisplay = {"none",
                        "block",
                        "inline",
                        "inline-block",
                        "inline-table",
                        "list-item",
                        "table",
                        "table-caption",
                        "table-cell",
                        "table-column",
                        "table-column-group",
                        "table-footer-group",
                        "table-header-group",
                        "table-row",
                        "table-row-group",
                        "inline-text",
                        "flex",
                        "inline-flex",
                        "grid",
                        "inline-grid",
                        "flow-root",
                        "contents"};
// Static has to stay at 0: write() takes any other value as a positioned box when it decides on
// z-index.
const Words kPosition = {"static", "relative", "absolute", "fixed", "sticky"};
const Words kFloat = {"none", "left", "right"};
const Words kClear = {"none", "left", "right", "both"};
// sizes() tests for 1, border-box, by number.
const Words kBoxSizing = {"content-box", "border-box"};
const Words kVisibility = {"visible", "hidden", "collapse"};
const Words kDirection = {"ltr", "rtl"};
// None and hidden must stay at 0 and 1, because border and outline widths treat any style above 1
// as a drawn line.
const Words kBorderStyle = {"none",   "hidden", "dotted", "dashed", "solid",
                            "double", "groove", "ridge",  "inset",  "outset"};
const Words kBorderCollapse = {"collapse", "separate"};
const Words kCaptionSide = {"top", "bottom"};
const Words kOverflow = {"visible", "hidden", "scroll", "auto", "no-display", "no-content", "clip"};
const Words kWhiteSpace = {"normal", "nowrap", "pre", "pre-line", "pre-wrap", "break-spaces"};
const Words kOverflowWrap = {"normal", "break-word", "anywhere"};
const Words kWordBreak = {"normal", "break-all", "keep-all", "break-word"};
const Words kFontStyle = {"normal", "italic"};
const Words kTextAlign = {"left",
                          "right",
                          "center",
                          "justify",
                          "start",
                          "end",
                          "-internal-th-center",
                          "-webkit-left",
                          "-webkit-right",
                          "-webkit-center"};
const Words kTextTransform = {"none", "capitalize", "uppercase", "lowercase"};
// A vertical-align given as a length has a marker value of its own, which write() handles before
// it looks here.
const Words kVerticalAlign = {"baseline", "sub",    "super",  "top",
                              "text-top", "middle", "bottom", "text-bottom"};
const Words kDecorationStyle = {"solid", "double", "dotted", "dashed", "wavy"};
const Words kListStyleType = {"none",
                              "circle",
                              "disc",
                              "square",
                              "disclosure-open",
                              "disclosure-closed",
                              "armenian",
                              "cjk-ideographic",
                              "decimal",
                              "decimal-leading-zero",
                              "georgian",
                              "hebrew",
                              "hiragana",
                              "hiragana-iroha",
                              "katakana",
                              "katakana-iroha",
                              "lower-alpha",
                              "lower-greek",
                              "lower-latin",
                              "lower-roman",
                              "upper-alpha",
                              "upper-latin",
                              "upper-roman"};
const Words kListStylePosition = {"inside", "outside"};
const Words kBackgroundRepeat = {"repeat", "repeat-x", "repeat-y", "no-repeat"};
const Words kFlexDirection = {"row", "row-reverse", "column", "column-reverse"};
const Words kFlexWrap = {"nowrap", "wrap", "wrap-reverse"};
const Words kJustifyContent = {"normal",        "flex-start",   "flex-end",     "center",
                               "space-between", "space-around", "start",        "end",
                               "left",          "right",        "space-evenly", "stretch"};
// The order differs from kJustifyContent, where index 1 is flex-start and not start. A number from
// one field must not be looked up in the other list.
const Words kAlignContent = {"flex-start",    "start",        "flex-end", "end",         "center",
                             "space-between", "space-around", "stretch",  "space-evenly"};
const Words kFlexBasis = {"auto", "content", "fit-content", "min-content", "max-content"};

// The entry of the list; an index past its end is the empty text.
std::string keyword(const Words& list, uint32_t index) {
    return index < list.size() ? std::string(*(list.begin() + index)) : std::string();
}

std::string colour(const Rgba& c) {
    return color_text(c.r, c.g, c.b, c.a);
}

// A colour whose alpha is 0 stands for the element's colour.
std::string colour_or(const Rgba& c, const Rgba& fallback) {
    return colour(c.a != 0 ? c : fallback);
}

std::string number(double x, int32_t decimals) {
    return css::format_number(x, decimals);
}

// The bytes as UTF-8 with every malformed stretch replaced by U+FFFD.
std::string well_formed(std::string_view bytes) {
    std::string out;
    // The size is a first guess. U+FFFD takes three bytes in UTF-8, so replacing single bad bytes
    // can make the result longer than the input.
    out.reserve(bytes.size());
    for (size_t pos = 0; pos < bytes.size();) {
        const platform::utf8::Decoded d = platform::utf8::decode(bytes, pos);
        platform::utf8::append(out, d.code_point);
        // The loop ends only if the decoder reports a length of at least 1, for malformed bytes
        // too.
        pos += d.length;
    }
    return out;
}

// The leading run of a number's characters read as a decimal number (as
// far as it reads as one: "1.5e" of "1.5ex" is 1.5); 0 when it does not.
double leading_number(const std::string& text) {
    // The scan stops at the first character that cannot belong to a number, so "12px" gives "12"
    // and "auto" gives an empty run. If no such character exists, the position is npos and substr
    // takes the whole text.
    const std::string_view run =
        std::string_view(text).substr(0, text.find_first_not_of("0123456789+-.eE"));
    const cstd::DoubleParse r = cstd::strtod_exact(run);
    // An end of 0 means that nothing was read. A value that overflows to infinity also becomes 0,
    // so the result is finite in every case.
    return r.end != 0 && std::isfinite(r.value) ? r.value : 0;
}

// Collects the answer for one record. It holds references to the record and the overrides, so both
// must outlive it; compute() makes one, calls write() once and moves the result out. The order of
// the put() calls in write() and its helpers sets the order of the members, so moving a call moves
// the member.
struct Writer {
    const ComputedStyle& r;
    bool pseudo;
    const std::vector<std::pair<std::string, std::string>>& overrides;
    json::JsonValue out = json::JsonValue::make_object();

    void put(std::string_view key, std::string text) { out.insert_owned_str(key, std::move(text)); }

    std::string length(const ResolvedLength& l, std::string_view keyword_text) const {
        return length_text(l, r.font_size, keyword_text);
    }

    // Looks up the text as declared, for properties that the record does not hold as a resolved
    // value. The first entry with the name decides: if it is blank after trimming, the fallback is
    // used and later entries of that name are not tried. Records that are not elements go straight
    // to the fallback.
    std::string declared(std::string_view name, std::string_view fallback) const {
        if (r.is_element) {
            for (const auto& [key, text] : r.declared) {
                if (key != name) continue;
                std::string trimmed = css::trim_to_string(text);
                if (!trimmed.empty()) return trimmed;
                break;
            }
        }
        return std::string(fallback);
    }

    // Overrides come before declared text and are searched from the back, so of two entries for
    // "transform" the later one wins. An override that trims to nothing is still returned, as
    // empty text. For a pseudo-element the overrides are skipped, because they belong to the
    // element itself.
    std::string overridable(std::string_view name, std::string_view fallback) const {
        if (!pseudo) {
            for (auto it = overrides.rbegin(); it != overrides.rend(); ++it) {
                if (it->first == name) return css::trim_to_string(it->second);
            }
        }
        return declared(name, fallback);
    }

    // Walks the ancestry in list order until an entry settles the value. Blank text, "inherit" and
    // "unset" pass the question on, since both quotes and pointer-events are inherited properties
    // in CSS. "initial" ends the walk with "auto". For example, entries of "inherit", blank and
    // "none" give "none", and a walk that finds nothing gives "auto".
    std::string inherited(bool quotes) const {
        for (const AncestryEntry& entry : r.ancestry) {
            if (!entry.is_element) continue;
            const std::string text =
                css::trim_to_string(quotes ? entry.quotes : entry.pointer_events);
            if (text.empty() || text == "inherit" || text == "unset") continue;
            if (text == "initial") return "auto";
            return text;
        }
        return "auto";
    }

    // Tries the override or declared text first and then the record's own paint, where kind 2 is
    // "none" and any other kind is written as its colour. Text that names no colour ends up at the
    // record's paint as well.
    std::string paint(std::string_view name, const PaintColor& own) const {
        const auto fallback = [&own] {
            return own.kind == 2 ? std::string("none") : colour(own.rgba);
        };
        const std::string text = overridable(name, "");
        if (text.empty()) return fallback();
        // A reference to a paint such as a gradient is passed on as written. This has to come
        // before the colour parser, which would not read it as a colour and would send it to the
        // fallback.
        if (text.find("url(") != std::string::npos) return text;
        if (const std::optional<css::RgbaColor> c = css::parse_color(text))
            return color_text(c->r, c->g, c->b, c->a);
        return fallback();
    }

    // Width and height have three sources. Without a box there is no layout result, so the
    // specified lengths are written. Inline boxes answer "auto", since width and height do not
    // apply to them. Any other box gives its laid-out size in pixels.
    void sizes() {
        const bool inline_box = r.display == 2 || r.display == 15;
        if (!r.has_box) {
            put("width", length(r.width, "auto"));
            put("height", length(r.height, "auto"));
        } else if (inline_box) {
            put("width", "auto");
            put("height", "auto");
        } else {
            double w = r.box_size[0];
            double h = r.box_size[1];
            // box_size is the content box, so border-box sizing adds padding and border on both
            // sides. A content width of 100 with padding 10 and border 1 on each side is written
            // as 122. Sides are numbered top 0, right 1, bottom 2, left 3, hence 3 and 1 for the
            // width and 0 and 2 for the height.
            if (r.box_sizing == 1) {
                w += r.used_padding[3] + r.used_padding[1] + r.used_border[3] + r.used_border[1];
                h += r.used_padding[0] + r.used_padding[2] + r.used_border[0] + r.used_border[2];
            }
            put("width", px_text(w));
            put("height", px_text(h));
        }
    }

    // Writes the four sides of margin, padding and border, then the shorthands. The texts are kept
    // in arrays so that each shorthand is built from the same strings as its longhands and cannot
    // disagree with them.
    void sides() {
        // The order must match the index of the record's side arrays, and it is also the order in
        // which CSS shorthands list their sides.
        static constexpr std::string_view kSides[] = {"top", "right", "bottom", "left"};
        std::array<std::string, 4> margins, paddings, widths, styles, colours;
        for (size_t i = 0; i < 4; ++i) {
            const std::string side(kSides[i]);
            const BorderSide& border = r.border[i];
            if (r.has_box) {
                double margin = r.used_margin[i];
                const ResolvedLength& specified = r.margin[i];
                // Units of 1 mean a percentage. A keyword such as auto, or a percentage, has a
                // number only after layout, so the used margin is kept for these. Any other
                // specified length replaces it, read back from its text without the unit.
                if (!specified.is_keyword && specified.units != 1)
                    margin = leading_number(length(specified, "0px"));
                margins[i] = px_text(margin);
                paddings[i] = px_text(r.used_padding[i]);
                widths[i] = px_text(r.used_border[i]);
            } else {
                margins[i] = length(r.margin[i], "0px");
                paddings[i] = length(r.padding[i], "0px");
                // A side whose style is none or hidden has no width, whatever length was
                // specified.
                widths[i] = border.style > 1 ? length(border.width, "3px") : "0px";
            }
            styles[i] = keyword(kBorderStyle, border.style);
            colours[i] = colour(border.color);
            put("margin-" + side, margins[i]);
            put("padding-" + side, paddings[i]);
            put("border-" + side + "-width", widths[i]);
            put("border-" + side + "-style", styles[i]);
            put("border-" + side + "-color", colours[i]);
        }
        const auto shorthand = [](const std::array<std::string, 4>& t) {
            return four_sides(t[0], t[1], t[2], t[3]);
        };
        const auto uniform = [](const std::array<std::string, 4>& t) {
            return t[0] == t[1] && t[1] == t[2] && t[2] == t[3];
        };
        put("margin", shorthand(margins));
        put("padding", shorthand(paddings));
        put("border-width", shorthand(widths));
        put("border-style", shorthand(styles));
        put("border-color", shorthand(colours));
        // The border shorthand can describe just one line for all four sides. When width, style or
        // colour differs between sides, the member is still written but holds empty text.
        put("border", uniform(widths) && uniform(styles) && uniform(colours)
                          ? widths[0] + " " + styles[0] + " " + colours[0]
                          : "");
        // Corners run clockwise from the top left, the order that both the record's radius array
        // and the shorthand use.
        static constexpr std::string_view kCorners[] = {
            "border-top-left-radius", "border-top-right-radius", "border-bottom-right-radius",
            "border-bottom-left-radius"};
        std::array<std::string, 4> corners;
        for (size_t i = 0; i < 4; ++i) {
            // Each corner has two radii, and the font size goes along to resolve lengths that
            // depend on it.
            corners[i] = radius_text(r.radius[i].first, r.radius[i].second, r.font_size);
            put(kCorners[i], corners[i]);
        }
        put("border-radius", shorthand(corners));
    }

    // The weight, or none when it is missing.
    std::optional<int32_t> weight() const {
        const float w = r.font_weight;
        // Converting a float outside the range of int32_t is undefined, so NaN, infinities and
        // large values are turned away first. The upper bound is 2^31 with >=, because 2^31 - 1
        // has no exact float. The lower bound, -2^31, does fit and is let through.
        if (std::isnan(w) || w >= 2147483648.0f || w < -2147483648.0f) return std::nullopt;
        return static_cast<int32_t>(w);
    }

    void fonts() {
        put("font-size", px_text(r.font_size));
        const std::optional<int32_t> w = weight();
        // A missing weight, or one below 1, is written as 400, the normal weight.
        put("font-weight", w && *w >= 1 ? integer_text(*w) : "400");
        const std::string style = keyword(kFontStyle, r.font_style);
        put("font-style", style);
        put("font-family", r.font_family);
        const std::string line_height = r.line_height_normal ? "normal" : px_text(r.line_height);
        put("line-height", line_height);
        // The shorthand leaves out what is normal: the style, a weight of 400 or none, and the
        // line height. Italic at weight 700, size 16 and line height 24 gives "italic 700 16px /
        // 24px" and then the family. Size and family are required in CSS, so they are added in
        // every case.
        std::string font;
        if (style != "normal") font += style + " ";
        if (w && *w != 400 && *w > 0) font += integer_text(*w) + " ";
        font += px_text(r.font_size);
        if (line_height != "normal") font += " / " + line_height;
        font += " " + r.font_family;
        put("font", std::move(font));
        put("font-variant-numeric", declared("font-variant-numeric", "normal"));
    }

    void decorations() {
        std::string line;
        // Each line is one bit, so several can be set together. A value of 5 is 1 + 4 and gives
        // "underline line-through"; 0 gives "none".
        static constexpr std::pair<uint32_t, std::string_view> kLines[] = {
            {1, "underline"}, {2, "overline"}, {4, "line-through"}};
        for (const auto& [bit, name] : kLines) {
            if ((r.text_decoration_line & bit) == 0) continue;
            if (!line.empty()) line += ' ';
            line += name;
        }
        if (line.empty()) line = "none";
        const std::string style = keyword(kDecorationStyle, r.text_decoration_style);
        const std::string color = colour_or(r.text_decoration_color, r.color);
        put("text-decoration-line", line);
        put("text-decoration-style", style);
        put("text-decoration-color", color);
        // Style and colour are written even when the line is "none", so the shorthand keeps its
        // three parts.
        put("text-decoration", line + " " + style + " " + color);
    }

    void list_image() {
        if (r.list_style_image.empty()) {
            put("list-style-image", "none");
            return;
        }
        // The stored bytes may not be proper UTF-8, so they are repaired before they go into the
        // JSON text.
        put("list-style-image", "url(\"" + well_formed(r.list_style_image) + "\")");
    }

    // Joins the background layers into comma-separated lists, one piece per layer. The layers set
    // the count. The size, position and repeat lists run beside them by index and may be shorter,
    // in which case they add nothing for the remaining layers.
    void backgrounds() {
        std::string images, sizes, positions, repeats;
        const auto add = [](std::string& text, size_t index, const std::string& piece) {
            // The comma depends on the index and not on whether text is already there, so an empty
            // piece keeps its place and later pieces still line up with their layers.
            if (index > 0) text += ", ";
            text += piece;
        };
        for (size_t i = 0; i < r.background_layers.size(); ++i) {
            const BackgroundLayer& layer = r.background_layers[i];
            // Kind 1 is an image address and kind 2 a gradient, of which only the function name is
            // written, with "(...)" for its arguments. Any other kind holds its place as "none".
            add(images, i,
                layer.kind == 1   ? "url(\"" + layer.url + "\")"
                : layer.kind == 2 ? layer.gradient + "(...)"
                                  : std::string("none"));
            if (i < r.background_sizes.size()) {
                const auto& [w, h] = r.background_sizes[i];
                std::string piece;
                // Cover and contain are stored in the width alone, as keywords 1 and 2, and the
                // height is then ignored. Keywords above 2 leave the piece empty.
                if (w.is_keyword && (w.keyword == 1 || w.keyword == 2)) {
                    piece = w.keyword == 1 ? "cover" : "contain";
                } else if (!(w.is_keyword && w.keyword > 2)) {
                    const std::string ws = length(w, "auto");
                    const std::string hs = length(h, "auto");
                    // Two autos shrink to one word. If just one side is auto, both are written,
                    // such as "50px auto".
                    piece = ws == "auto" && hs == "auto" ? "auto" : ws + " " + hs;
                }
                add(sizes, i, piece);
            }
            // A position needs both axes, so the shorter of the two lists decides how many are
            // written.
            if (i < r.background_position_x.size() && i < r.background_position_y.size()) {
                add(positions, i,
                    length(r.background_position_x[i], "0%") + " " +
                        length(r.background_position_y[i], "0%"));
            }
            if (i < r.background_repeat.size())
                add(repeats, i, keyword(kBackgroundRepeat, r.background_repeat[i]));
        }
        // An empty list, as when there are no layers, is answered with the property's initial
        // value.
        put("background-image", images.empty() ? "none" : images);
        put("background-size", sizes.empty() ? "auto" : sizes);
        put("background-position", positions.empty() ? "0% 0%" : positions);
        put("background-repeat", repeats.empty() ? "repeat" : repeats);
    }

    // Percentages in a transform and its origin refer to the border box, so padding and border are
    // added to the content size, whatever box-sizing says. Without a box the stored size is used
    // as it is.
    void transforms() {
        double width = r.box_size[0];
        double height = r.box_size[1];
        if (r.has_box) {
            width += r.used_padding[3] + r.used_padding[1] + r.used_border[3] + r.used_border[1];
            height += r.used_padding[0] + r.used_padding[2] + r.used_border[0] + r.used_border[2];
        }
        const std::string text = overridable("transform", "none");
        if (text == "none") {
            // "none" must be kept apart from the matrix branch, since an identity matrix is a
            // different answer. Text that parses becomes a matrix with up to six decimals, its
            // percentages resolved against the size above. Text that does not parse is passed on
            // trimmed.
            put("transform", text);
        } else if (const std::optional<css::Affine2D> m = css::parse_transform(
                       text, static_cast<float>(width), static_cast<float>(height))) {
            put("transform", "matrix(" + number(m->a, 6) + ", " + number(m->b, 6) + ", " +
                                 number(m->c, 6) + ", " + number(m->d, 6) + ", " + number(m->e, 6) +
                                 ", " + number(m->f, 6) + ")");
        } else {
            put("transform", css::trim_to_string(text));
        }
        const auto origin = [this](const ResolvedLength& l, double size) {
            // Units of 1 are a percentage of the box: 50 on a width of 200 gives 100 pixels. Other
            // lengths go through the usual text.
            return l.units == 1 && !l.is_keyword ? px_text(size * l.value / 100) : length(l, "0px");
        };
        put("transform-origin",
            origin(r.transform_origin_x, width) + " " + origin(r.transform_origin_y, height));
    }

    // An element answers "normal", and a pseudo-element gives its own content, or "none" when that
    // is blank.
    std::string content() const {
        if (!pseudo) return "normal";
        std::string text = css::trim_to_string(r.content);
        // Matching single or double quotes are rewritten as double ones, so 'a' becomes "a". The
        // length check keeps a lone quote from counting as both ends, where size() - 2 would wrap
        // round. An empty quoted string keeps its two quotes and is therefore not taken for
        // "none".
        if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
            text.back() == text.front()) {
            text = "\"" + text.substr(1, text.size() - 2) + "\"";
        }
        return text.empty() ? "none" : text;
    }

    void write() {
        // Index 15 is a separate kind of box in the record and not a CSS value, so it is shown as
        // plain inline.
        const std::string display = r.display == 15 ? "inline" : keyword(kDisplay, r.display);
        put("display", display);
        put("position", keyword(kPosition, r.position));
        put("float", keyword(kFloat, r.float_mode));
        put("clear", keyword(kClear, r.clear));
        put("box-sizing", keyword(kBoxSizing, r.box_sizing));
        put("visibility", keyword(kVisibility, r.visibility));
        // A number is written only when the box is positioned and its index is not 0; the rest
        // read "auto".
        put("z-index", r.position != 0 && r.z_index != 0 ? integer_text(r.z_index) : "auto");
        put("direction", keyword(kDirection, r.direction));
        put("unicode-bidi", "normal");
        sizes();
        sides();
        put("border-collapse", keyword(kBorderCollapse, r.border_collapse));
        put("border-spacing",
            length(r.border_spacing_x, "0px") + " " + length(r.border_spacing_y, "0px"));
        put("caption-side", keyword(kCaptionSide, r.caption_side));
        // The fallback word differs by property: minimum sizes and offsets use "auto", maximum
        // sizes use "none".
        put("min-width", length(r.min_width, "auto"));
        put("min-height", length(r.min_height, "auto"));
        put("max-width", length(r.max_width, "none"));
        put("max-height", length(r.max_height, "none"));
        put("top", length(r.top, "auto"));
        put("right", length(r.right, "auto"));
        put("bottom", length(r.bottom, "auto"));
        put("left", length(r.left, "auto"));
        const std::string overflow_x = keyword(kOverflow, r.overflow_x);
        const std::string overflow_y = keyword(kOverflow, r.overflow_y);
        put("overflow-x", overflow_x);
        put("overflow-y", overflow_y);
        // The shorthand takes one word when both axes agree, and otherwise x before y.
        put("overflow", overflow_x == overflow_y ? overflow_x : overflow_x + " " + overflow_y);
        put("white-space", keyword(kWhiteSpace, r.white_space));
        const std::string wrap = keyword(kOverflowWrap, r.overflow_wrap);
        put("overflow-wrap", wrap);
        // word-wrap is the older CSS name of overflow-wrap, so both get the same text.
        put("word-wrap", wrap);
        put("word-break", keyword(kWordBreak, r.word_break));
        put("color", colour(r.color));
        fonts();
        put("text-align", keyword(kTextAlign, r.text_align));
        put("text-indent", length(r.text_indent, "0px"));
        put("text-transform", keyword(kTextTransform, r.text_transform));
        // Zero letter spacing reads "normal", while zero word spacing below is written as a pixel
        // length.
        put("letter-spacing", r.letter_spacing == 0 ? "normal" : px_text(r.letter_spacing));
        put("word-spacing", px_text(r.word_spacing));
        // The marker for a length is not an index into the word list, so it must be tested before
        // the lookup.
        put("vertical-align", r.vertical_align == vireolay::kVerticalAlignLength
                                  ? px_text(r.vertical_align_px)
                                  : keyword(kVerticalAlign, r.vertical_align));
        decorations();
        const std::string select = r.user_select == 1   ? "text"
                                   : r.user_select == 2 ? "none"
                                                        : "auto";
        put("user-select", select);
        put("-webkit-user-select", select);
        put("list-style-type", keyword(kListStyleType, r.list_style_type));
        // The flag picks which text of each ancestry entry is read: true for quotes, false for
        // pointer-events further down.
        put("quotes", inherited(true));
        put("list-style-position", keyword(kListStylePosition, r.list_style_position));
        list_image();
        put("background-color", colour(r.background_color));
        backgrounds();
        put("opacity", number(r.opacity, 3));
        put("cursor", r.cursor.empty() ? "auto" : r.cursor);
        put("pointer-events", inherited(false));
        put("touch-action", declared("touch-action", "auto"));
        // These properties are answered with the override or the declared text, trimmed but
        // otherwise as written, and with "none" when neither exists. No lengths or colours in them
        // are resolved.
        for (std::string_view name :
             {"filter", "backdrop-filter", "box-shadow", "translate", "rotate", "scale"}) {
            put(name, overridable(name, "none"));
        }
        transforms();
        put("outline-style", keyword(kBorderStyle, r.outline_style));
        // As with borders, style 0 or 1 draws no outline, so its width is 0 whatever was
        // specified.
        put("outline-width", r.outline_style <= 1 ? "0px" : length(r.outline_width, "3px"));
        put("outline-color", colour_or(r.outline_color, r.color));
        put("outline-offset", px_text(r.outline_offset));
        put("fill", paint("fill", r.fill));
        put("stroke", paint("stroke", r.stroke));
        put("flex-direction", keyword(kFlexDirection, r.flex_direction));
        put("flex-wrap", keyword(kFlexWrap, r.flex_wrap));
        put("justify-content", keyword(kJustifyContent, r.justify_content));
        put("align-items", alignment_text(r.align_items));
        put("align-self", alignment_text(r.align_self));
        put("align-content", keyword(kAlignContent, r.align_content));
        put("flex-grow", number(r.flex_grow, 3));
        put("flex-shrink", number(r.flex_shrink, 3));
        // flex-basis has keywords of its own, such as 3 for min-content. They are looked up in
        // their list and do not go through length(), which could offer just one word for all of
        // them.
        put("flex-basis", r.flex_basis.is_keyword ? keyword(kFlexBasis, r.flex_basis.keyword)
                                                  : length(r.flex_basis, "auto"));
        put("order", integer_text(r.order));
        const std::string row_gap = length(r.row_gap, "normal");
        const std::string column_gap = length(r.column_gap, "normal");
        put("row-gap", row_gap);
        put("column-gap", column_gap);
        // One value stands for both gaps when they agree; otherwise the row gap comes first, as in
        // the CSS shorthand.
        put("gap", row_gap == column_gap ? row_gap : row_gap + " " + column_gap);
        // The ratio is stored as one number, so 16 by 9 becomes "1.7778 / 1". Zero, negative
        // values and NaN all fail the comparison and give "auto".
        put("aspect-ratio", r.aspect_ratio > 0 ? number(r.aspect_ratio, 4) + " / 1" : "auto");
        put("content", content());
    }
};

}  // namespace

// Picks the record to write, the element's own or that of its before or after pseudo-element, and
// runs a Writer over it. An empty pseudo text means the element itself.
json::JsonValue compute(const ComputedStyle& record, std::string_view pseudo,
                        const std::vector<std::pair<std::string, std::string>>& overrides) {
    const ComputedStyle* selected = &record;
    if (!pseudo.empty()) {
        const bool before = pseudo == ":before" || pseudo == "::before";
        const bool after = pseudo == ":after" || pseudo == "::after";
        // The spellings with one and with two colons are both accepted. Any other non-empty name
        // selects nothing, and neither does a pseudo-element without a record.
        selected = before ? record.before.get() : after ? record.after.get() : nullptr;
        if (!record.is_element) selected = nullptr;
        // With no record to read, the answer has just these two members, so callers cannot count
        // on the full set of properties for a pseudo-element.
        if (selected == nullptr) {
            json::JsonValue out = json::JsonValue::make_object();
            out.insert_str("content", "none");
            out.insert_str("display", "inline");
            return out;
        }
    }
    // The second field tells the Writer to ignore the overrides and to write the pseudo-element's
    // content.
    Writer writer{*selected, !pseudo.empty(), overrides};
    writer.write();
    // A member of a local object is not moved by itself on return, so without std::move the whole
    // JSON object would be copied.
    return std::move(writer.out);
}

}  // namespace computed_style
