// The fonts of a document: one container call per distinct description.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "vireolay/base/invariant.h"
#include "vireolay/computed/computed.h"

namespace vireolay::font_cache {
namespace {

// Turns a font description into one string and uses that string as the key into the document's
// font map. get_font builds the key, looks it up under a shared borrow, asks the container for a
// font on a miss and stores the answer under an exclusive borrow. The append helpers add their
// piece at the end of the key, so the order of calls in description_key is part of the key's
// format. The borrow count lives in the document, so nested calls on one document see each other's
// borrows.
constexpr const char* kUnitNames[] = {"none", "%",    "in",  "cm", "mm",      "em",
                                      "ex",   "pt",   "pc",  "px", "vw",      "vh",
                                      "vmin", "vmax", "rem", "ch", "-vl-calc"};

void append_float(std::string& out, float value) {
    if (std::isnan(value)) {
        // The default quiet NaN, as the platform's own formatting writes it.
        const float quiet = std::numeric_limits<float>::quiet_NaN();
        // A NaN never equals itself, so == could not recognise the default one; the bytes are
        // compared instead.
        if (std::memcmp(&value, &quiet, sizeof value) == 0) {
            out += "-nan(ind)";
        } else {
            // A NaN is not below 0 either, so the sign has to be read from its sign bit.
            out += std::signbit(value) ? "-nan" : "nan";
        }
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // The longest finite float takes a sign, 39 digits, the point and 6 decimals, 47 characters
    // and the terminator, so the text is not cut.
    char buffer[64];
    // Six decimals set the key's precision: 16 becomes 16.000000, and two sizes that print alike
    // share one font.
    std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(value));
    out += buffer;
}

void append_int(std::string& out, int64_t value) {
    out += std::to_string(value);
}

// Red, green and blue as upper-case hex pairs, and the alpha when it is not
// 0 or when `with_alpha` asks for it.
void append_color(std::string& out, WebColor c, bool with_alpha = false) {
    char buffer[12];
    if (c.alpha != 0 || with_alpha) {
        std::snprintf(buffer, sizeof buffer, "%02X%02X%02X%02X", c.red, c.green, c.blue, c.alpha);
    } else {
        std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", c.red, c.green, c.blue);
    }
    out += buffer;
}

// A single-thread borrow of the document's font map.
struct Borrow {
    Document& document;
    bool exclusive;
    // The count is 0 while the map is free, -1 under a writer and otherwise the number of readers.
    // Readers may overlap; a writer needs the map to itself.
    Borrow(Document& d, bool write) : document(d), exclusive(write) {
        if (d.font_borrows < 0 || (write && d.font_borrows != 0))
            invariant_failed("font cache: the font map is free");
        d.font_borrows = write ? -1 : d.font_borrows + 1;
    }
    // A writer was alone, so the count returns to 0; a reader takes off just its own 1.
    ~Borrow() { document.font_borrows = exclusive ? 0 : document.font_borrows - 1; }
    // A copy would give the same borrow back twice.
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
};

// A decoration thickness or underline offset: "def(" + keyword index +
// ")", else the value and its unit's name in braces.
void append_thickness(std::string& key, const CssLength& thickness) {
    if (thickness.is_predefined) {
        key += "def(";
        append_int(key, thickness.keyword_index());
        key += ")";
    } else {
        append_float(key, thickness.value);
        key += "{";
        const int32_t unit = thickness.unit;
        // The table's 17 names cover units 0 to 16; a unit outside that range leaves the braces
        // empty instead of reading past the end. A value of 2 with unit 9 gives 2.000000{px}.
        key += unit >= 0 && unit <= 16 ? kUnitNames[unit] : "";
        key += "}";
    }
}

// Decoration lines, thickness (`length`, else `px`), style and colour,
// each name after `prefix`.
void append_decoration(std::string& key, std::string_view prefix, uint32_t lines,
                       const CssLength* length, float px, uint32_t style, WebColor color) {
    // The prefix keeps an element's own lines apart from inherited ones: ":" gives ":dl=", ":i"
    // gives ":idl=".
    const auto name = [&](std::string_view letters) {
        key += prefix;
        key += letters;
    };
    name("dl=");
    append_int(key, lines);
    name("dt=");
    if (length != nullptr)
        append_thickness(key, *length);
    else
        append_float(key, px);
    name("ds=");
    append_int(key, style);
    name("dc=");
    append_color(key, color);
}

}  // namespace

// Two descriptions with equal keys get the same font entry, so a field that changes the font has
// to be written here. Several parts are left out at their default value, which keeps common keys
// short.
std::string description_key(const FontDescription& d) {
    std::string key = d.family;
    key += ":sz=";
    append_float(key, d.size);
    key += ":st=";
    append_int(key, d.style);
    key += ":w=";
    append_int(key, d.weight);
    append_decoration(key, ":", d.decoration_line, &d.decoration_thickness, 0, d.decoration_style,
                      d.decoration_color);
    // Without a decoration line the offset draws nothing, so descriptions that differ just in it
    // share a key.
    if (d.decoration_line != 0 && !d.underline_offset.is_predefined) {
        key += ":uo=";
        append_thickness(key, d.underline_offset);
    }
    if (d.declared_decoration_line != 0) {
        key += ":dd=";
        append_int(key, d.declared_decoration_line);
    }
    // The ancestors' lines, each in its box's look.
    for (const DecorationLook& inherited : d.inherited_decorations) {
        append_decoration(key, ":i", inherited.lines, nullptr, inherited.thickness, inherited.style,
                          inherited.color);
        key += ":ifs=";
        append_float(key, inherited.font_size);
        key += ":ia=";
        append_float(key, inherited.ascent);
        if (!inherited.underline_offset_auto) {
            key += ":iuo=";
            append_float(key, inherited.underline_offset);
        }
    }
    key += ":ephs=";
    key += d.emphasis_style;
    key += ":ephc=";
    append_color(key, d.emphasis_color);
    key += ":ephp=";
    append_int(key, d.emphasis_position);
    if (d.letter_spacing != 0 || std::isnan(d.letter_spacing)) {
        key += ":ls=";
        append_float(key, d.letter_spacing);
    }
    if (d.word_spacing != 0 || std::isnan(d.word_spacing)) {
        key += ":wsp=";
        append_float(key, d.word_spacing);
    }
    if (!d.features.empty()) {
        key += ":ff=";
        key += d.features;
    }
    if (d.font_smoothing != 0) {
        key += ":fs=";
        append_int(key, d.font_smoothing);
    }
    // Just the first shadow is looked at, and one with alpha 0 gives the same key as no shadow.
    if (!d.shadows.empty() && d.shadows.front().color.alpha != 0) {
        const FontShadow& s = d.shadows.front();
        key += ":ts=";
        append_float(key, s.x);
        key += ",";
        append_float(key, s.y);
        key += ",";
        append_float(key, s.blur);
        key += ",";
        append_color(key, s.color, true);
    }
    return key;
}

FontEntry get_font(Document& document, const DocumentContainer* container,
                   const FontDescription& description) {
    // A size of practically 0 gets an empty entry, with no key built and the container not asked.
    if (std::fabs(description.size) < 0.0001f) return FontEntry{};
    const std::string key = description_key(description);
    {
        // This borrow ends with the block, before the container is called. Held any longer, it
        // would make the exclusive borrow below fail.
        const Borrow shared(document, false);
        const auto it = document.fonts.find(key);
        if (it != document.fonts.end()) return it->second;
    }
    FontEntry answer;
    // Without a container that can create fonts the answer stays a default entry, which is stored
    // like any other and returned by later lookups of this key.
    if (container != nullptr && container->ops != nullptr &&
        container->ops->create_font != nullptr) {
        answer = container->ops->create_font(container->self, description);
    }
    // Taken after the container call, so a nested get_font from inside that call would still find
    // the map free. If such a call stored the same key, this answer replaces it.
    const Borrow exclusive(document, true);
    document.fonts.insert_or_assign(key, answer);
    return answer;
}

}  // namespace vireolay::font_cache
