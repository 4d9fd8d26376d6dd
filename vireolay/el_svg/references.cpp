// Paint references, the external-content tag test, element content hashes
// and subtree fingerprints.

#include <algorithm>

#include "vireolay/css_parser/values.h"
#include "vireolay/el_svg/el_svg.h"
#include "vireolay/html/strings.h"
#include "vireolay/svg_text/svg_text.h"

namespace vireolay::el_svg {
namespace {

StringId fill_id() {
    return string_id::builtin_id("fill");
}
StringId stroke_id() {
    return string_id::builtin_id("stroke");
}

// The element's declared value of `property` when it is kept as raw values.
std::optional<std::vector<ComponentValue>> declared_raw(const Element& e, StringId property) {
    const auto it = e.declared.declarations.find(property);
    // A value held in any other form counts as absent here, so paint_reference_ids then turns to
    // the attribute.
    if (it == e.declared.declarations.end() || it->second.value.tag() != css_value::kRaw)
        return std::nullopt;
    return it->second.value.as_raw();
}

// Only the text is lowered; a needle with a capital letter would never be found.
bool lower_contains(std::string_view text, std::string_view lower_needle) {
    return html::ascii_lower(text).find(lower_needle) != std::string::npos;
}

bool attribute_contains(const Element& e, const char* name, std::string_view lower_needle) {
    const auto it = e.attributes.find(name);
    return it != e.attributes.end() && lower_contains(it->second, lower_needle);
}

// FNV-1a: xor the byte in, then multiply, with unsigned wrap-around. The result depends on the
// order of the bytes, so changing the order of the calls changes the hashes.
struct Fnv {
    uint64_t h = kHashSeed;
    void byte(uint8_t b) { h = (h ^ b) * kHashPrime; }
    void bytes(std::string_view text) {
        for (const char c : text) byte(static_cast<uint8_t>(c));
    }
    void u32(uint32_t v) {
        // Shifts feed the lowest byte first on any machine: 0x0102 goes in as 02, 01, 00, 00.
        for (int i = 0; i < 4; ++i) byte(static_cast<uint8_t>(v >> (8 * i)));
    }
};

}  // namespace

bool is_reference_id(std::string_view id) {
    if (id.empty() || id.size() > 128) return false;
    return std::all_of(id.begin(), id.end(), [](char ch) {
        // Without the cast, a signed char would make bytes from 0x80 up negative, and the last
        // test would refuse them. The limit of 128 counts bytes, not characters.
        const auto c = static_cast<unsigned char>(ch);
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c >= 0x80;
    });
}

std::optional<Rect> points_bounds(std::span<const float> points) {
    if (points.size() < 2) return std::nullopt;
    float left = points[0], top = points[1], right = left, bottom = top;
    // Stepping by pairs leaves out an odd last value. The points 1, 2, 5, 0 give left 1, top 0,
    // width 4 and height 2.
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        left = std::min(left, points[i]);
        right = std::max(right, points[i]);
        top = std::min(top, points[i + 1]);
        bottom = std::max(bottom, points[i + 1]);
    }
    return Rect{left, top, right - left, bottom - top};
}

std::string url_reference_id(const std::vector<ComponentValue>& values) {
    // Both forms are needed because CSS tokenizes url(#a) as a url token but url("#a") as a
    // function. An address that does not start with "#" does not end the search: url(a.svg)
    // url(#g) gives "g".
    for (const ComponentValue& v : values) {
        std::optional<std::string> address;
        if (v.kind == css_kind::kUrl) {
            address = v.text;
        } else if (v.kind == css_kind::kFunction && html::ascii_lower(v.text) == "url") {
            address = css_parser::url_value(v);
        }
        if (address && address->size() >= 2 && (*address)[0] == '#') return address->substr(1);
    }
    return {};
}

void paint_reference_ids(const Document& document, const PatchOptions& options, ElementId element,
                         std::vector<std::string>& out) {
    const Element& e = document.at(element);
    if (!is_element_box(e.kind)) return;
    for (const auto& [property, name] :
         {std::pair{fill_id(), "fill"}, std::pair{stroke_id(), "stroke"}}) {
        std::string id;
        // A raw declaration settles the property even when it holds no reference; the attribute is
        // not consulted then.
        if (const auto raw = declared_raw(e, property)) {
            // The "(" test spares the attributes that cannot hold a url, such as a plain colour
            // name, the cost of being parsed.
            id = url_reference_id(*raw);
        } else if (const auto it = e.attributes.find(name);
                   it != e.attributes.end() && it->second.find('(') != std::string::npos) {
            id = url_reference_id(
                svg_paint::property_values(document, options, {}, element, property, false));
        }
        // Nothing removes duplicates: when fill and stroke name the same id, it is appended twice.
        if (!id.empty()) out.push_back(std::move(id));
    }
}

bool is_external_content_tag(std::string_view tag) {
    return tag == "img" || tag == "use" || tag == "image" || tag == "canvas" ||
           tag == "foreignobject";
}

uint64_t element_hash(const Document& document, const StringTable& names, ElementId element) {
    const Element& e = document.at(element);
    Fnv fnv;
    if (e.kind == ElementKind::Text || e.kind == ElementKind::Space) fnv.bytes(e.text);
    for (const MatchedRule& rule : e.matched_rules) {
        // A rule enters by its order and origin, not by its declarations, and a null rule as
        // zeros. The applied flag is included, so a rule that starts or stops applying changes the
        // hash.
        fnv.u32(rule.rule ? rule.rule->order : 0);
        fnv.u32(rule.rule ? rule.rule->origin : 0);
        fnv.byte(rule.applied);
    }
    if (is_element_box(e.kind)) {
        fnv.bytes(Document::tag_name(document, names, element));
        for (const auto& [name, value] : e.attributes) {
            // The byte 0xFF does not occur in valid UTF-8, so it marks where names and values end.
            // Without it, the name "ab" with value "c" would hash like "a" with "bc".
            fnv.byte(0xFF);
            fnv.bytes(name);
            fnv.byte(0xFF);
            fnv.bytes(value);
        }
        fnv.byte(0xFF);
    }
    return fnv.h;
}

// All the refusals come before `state` is written, which is what keeps it unchanged on false. An
// element that passes depends on nothing its own hash would miss through these references.
bool fold_fingerprint(const Document& document, const StringTable& names, uint64_t& state,
                      ElementId element) {
    const Element& e = document.at(element);
    if (is_element_box(e.kind)) {
        static constexpr const char* kReferring[] = {"fill",         "stroke",     "style",
                                                     "mask",         "clip-path",  "filter",
                                                     "marker-start", "marker-mid", "marker-end"};
        for (const char* name : kReferring) {
            if (attribute_contains(e, name, "url(")) return false;
        }
        // The attributes alone are not enough, since a stylesheet can set fill or stroke as well.
        // Here a url counts only when it names an id in the form url(#id).
        for (const StringId property : {fill_id(), stroke_id()}) {
            if (const auto raw = declared_raw(e, property)) {
                if (css_parser::contains_var(*raw) || !url_reference_id(*raw).empty()) return false;
            }
        }
        if (attribute_contains(e, "fill", "var(") || attribute_contains(e, "stroke", "var("))
            return false;
    }
    // Xor before multiply makes the fold depend on order, so a subtree must be walked in the same
    // order for its fingerprints to compare.
    state = (state ^ element_hash(document, names, element)) * kHashPrime;
    return true;
}

}  // namespace vireolay::el_svg
