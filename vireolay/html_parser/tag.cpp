/*
 * Converts between tag names and tag numbers, and recovers the written name of an element from its
 * source span. A number is an index into one array of names, and a hash table built from that
 * array at compile time serves the reverse lookup. For a tag outside the array, the name is cut
 * out of the source text by narrowing the start tag's span. SVG elements then pass through a
 * second, sorted table that restores their mixed case. All tables are constants, so calls share no
 * changing state and need no order.
 */
#include "vireolay/html_parser/tag.h"

#include <algorithm>
#include <array>
#include <string>

#include "vireolay/base/invariant.h"
#include "vireolay/html/strings.h"

namespace vireolay::html_parser::tag {

namespace {

// The position of a name is its tag number, so inserting or moving an entry renumbers every later
// one and must be matched in the enum and kUnknown of tag.h.
constexpr std::array<std::string_view, kUnknown> kNames = {
    "html",
    "head",
    "title",
    "base",
    "link",
    "meta",
    "style",
    "script",
    "noscript",
    "template",
    "body",
    "article",
    "section",
    "nav",
    "aside",
    "h1",
    "h2",
    "h3",
    "h4",
    "h5",
    "h6",
    "hgroup",
    "header",
    "footer",
    "address",
    "p",
    "hr",
    "pre",
    "blockquote",
    "ol",
    "ul",
    "li",
    "dl",
    "dt",
    "dd",
    "figure",
    "figcaption",
    "main",
    "div",
    "a",
    "em",
    "strong",
    "small",
    "s",
    "cite",
    "q",
    "dfn",
    "abbr",
    "data",
    "time",
    "code",
    "var",
    "samp",
    "kbd",
    "sub",
    "sup",
    "i",
    "b",
    "u",
    "mark",
    "ruby",
    "rt",
    "rp",
    "bdi",
    "bdo",
    "span",
    "br",
    "wbr",
    "ins",
    "del",
    "image",
    "img",
    "picture",
    "iframe",
    "embed",
    "object",
    "param",
    "video",
    "audio",
    "source",
    "track",
    "canvas",
    "map",
    "area",
    "math",
    "mi",
    "mo",
    "mn",
    "ms",
    "mtext",
    "mglyph",
    "malignmark",
    "annotation-xml",
    "svg",
    "foreignobject",
    "desc",
    "table",
    "caption",
    "colgroup",
    "col",
    "tbody",
    "thead",
    "tfoot",
    "tr",
    "td",
    "th",
    "form",
    "fieldset",
    "legend",
    "label",
    "input",
    "button",
    "select",
    "datalist",
    "optgroup",
    "option",
    "textarea",
    "keygen",
    "output",
    "progress",
    "meter",
    "details",
    "summary",
    "menu",
    "menuitem",
    "applet",
    "acronym",
    "bgsound",
    "dir",
    "frame",
    "frameset",
    "noframes",
    "isindex",
    "listing",
    "xmp",
    "nextid",
    "noembed",
    "plaintext",
    "rb",
    "strike",
    "basefont",
    "big",
    "blink",
    "center",
    "font",
    "marquee",
    "multicol",
    "nobr",
    "spacer",
    "dialog",
    "search",
    "tt",
    "rtc",
};

// An open-addressed hash table over the names, built at compile time.
constexpr uint32_t kSlots = 512;

// FNV-1a over the bytes, wrapping modulo 2^32. The cast to uint8_t keeps bytes from 0x80 up from
// being sign-extended, which would change the hash where char is signed.
constexpr uint32_t hash(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

// Each slot holds a tag number, or 0xFF when empty, and a collision moves to the next slot,
// wrapping from 511 to 0. With 153 names in 512 slots there are empty slots left, so probing ends.
// The byte-sized slots and the 0xFF marker limit this layout to 255 names.
constexpr std::array<uint8_t, kSlots> kTable = [] {
    std::array<uint8_t, kSlots> t{};
    for (auto& slot : t) slot = 0xFF;
    for (uint32_t i = 0; i < kNames.size(); ++i) {
        uint32_t s = hash(kNames[i]) & (kSlots - 1);
        while (t[s] != 0xFF) s = (s + 1) & (kSlots - 1);
        t[s] = static_cast<uint8_t>(i);
    }
    return t;
}();

// Ties hand-written numbers to array positions. The check of entry 152 also catches a missing
// name, since the array would then end in empty strings.
static_assert(kNames[kDiv] == "div" && kNames[kTextarea] == "textarea" &&
              kNames[kPlaintext] == "plaintext" && kNames[kXmp] == "xmp" && kNames[kSvg] == "svg" &&
              kNames[kMath] == "math" && kNames[kBr] == "br" && kNames[kIframe] == "iframe" &&
              kNames[kNoembed] == "noembed" && kNames[kNoframes] == "noframes" &&
              kNames[152] == "rtc");

// SVG element names whose spelling is not all lower case, sorted by their
// lower-case form.
struct SvgName {
    std::string_view lower;
    std::string_view adjusted;
};
constexpr SvgName kSvgNames[] = {
    {"altglyph", "altGlyph"},
    {"altglyphdef", "altGlyphDef"},
    {"altglyphitem", "altGlyphItem"},
    {"animatecolor", "animateColor"},
    {"animatemotion", "animateMotion"},
    {"animatetransform", "animateTransform"},
    {"clippath", "clipPath"},
    {"feblend", "feBlend"},
    {"fecolormatrix", "feColorMatrix"},
    {"fecomponenttransfer", "feComponentTransfer"},
    {"fecomposite", "feComposite"},
    {"feconvolvematrix", "feConvolveMatrix"},
    {"fediffuselighting", "feDiffuseLighting"},
    {"fedisplacementmap", "feDisplacementMap"},
    {"fedistantlight", "feDistantLight"},
    {"fedropshadow", "feDropShadow"},
    {"feflood", "feFlood"},
    {"fefunca", "feFuncA"},
    {"fefuncb", "feFuncB"},
    {"fefuncg", "feFuncG"},
    {"fefuncr", "feFuncR"},
    {"fegaussianblur", "feGaussianBlur"},
    {"feimage", "feImage"},
    {"femerge", "feMerge"},
    {"femergenode", "feMergeNode"},
    {"femorphology", "feMorphology"},
    {"feoffset", "feOffset"},
    {"fepointlight", "fePointLight"},
    {"fespecularlighting", "feSpecularLighting"},
    {"fespotlight", "feSpotLight"},
    {"fetile", "feTile"},
    {"feturbulence", "feTurbulence"},
    {"foreignobject", "foreignObject"},
    {"glyphref", "glyphRef"},
    {"lineargradient", "linearGradient"},
    {"radialgradient", "radialGradient"},
    {"textpath", "textPath"},
};
// The strict comparison rejects duplicates as well as disorder; the binary search in
// adjust_svg_name depends on this order.
constexpr bool svg_names_sorted() {
    for (size_t i = 1; i < std::size(kSvgNames); ++i)
        if (!(kSvgNames[i - 1].lower < kSvgNames[i].lower)) return false;
    return true;
}
static_assert(svg_names_sorted());

// '>' is absent because name_span_in_source already leaves the closing bracket out of the length
// it scans.
bool is_name_delimiter(uint8_t b) {
    return b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ' || b == '/';
}

}  // namespace

std::string_view name(uint32_t tag) {
    if (tag > kLast)
        vireolay::invariant_failed("tag number " + std::to_string(tag) + " out of bounds");
    return tag < kUnknown ? kNames[tag] : std::string_view{};
}

uint32_t lookup(std::string_view lower_case_name) {
    // 14 is the length of "annotation-xml", the longest name in the table. Adding a longer name
    // means raising this bound, or lookup would not find it.
    if (lower_case_name.empty() || lower_case_name.size() > 14) return kUnknown;
    uint32_t s = hash(lower_case_name) & (kSlots - 1);
    // An empty slot ends the probe: had the name been in the table, building it would have filled
    // that slot first.
    while (kTable[s] != 0xFF) {
        if (kNames[kTable[s]] == lower_case_name) return kTable[s];
        s = (s + 1) & (kSlots - 1);
    }
    return kUnknown;
}

SourceSpan name_span_in_source(std::string_view source, SourceSpan span) {
    if (span.present != 1) return span;
    const uint32_t o = span.offset;
    const uint32_t n = span.length;
    // Adding 1 to this offset would wrap to 0 and read the name from the start of the source.
    if (o == 0xFFFFFFFFu)
        vireolay::invariant_failed("tag::name_span_in_source: a span at offset 4294967295");
    uint32_t start = o + 1;
    // Drops the two angle brackets. For "<div id>" at offset 0, n is 8, so start is 1 and length
    // 6, and the scan stops at the space with a cut of 3.
    uint32_t length = n >= 2 ? n - 2 : 0;
    if (start < source.size() && source[start] == '/') {
        // An end tag: the name is cut the same way as a start tag's, so that
        // "</foo >" names "foo".
        start = o + 2;
        length = n >= 3 ? n - 3 : 0;
    }
    uint32_t cut = 0;
    while (cut < length && static_cast<uint64_t>(start) + cut < source.size() &&
           !is_name_delimiter(static_cast<uint8_t>(source[start + cut])))
        ++cut;
    return SourceSpan::of(start, cut);
}

// The result views either the static table or the caller's own argument, so the argument must
// outlive it when the name is not in the table.
std::string_view adjust_svg_name(std::string_view lower_case_name) {
    const auto* found =
        std::lower_bound(std::begin(kSvgNames), std::end(kSvgNames), lower_case_name,
                         [](const SvgName& n, std::string_view key) { return n.lower < key; });
    if (found != std::end(kSvgNames) && found->lower == lower_case_name) return found->adjusted;
    return lower_case_name;
}

std::string element_name(std::string_view source, const ElementData& element) {
    std::string name;
    if (element.tag < kUnknown) {
        name = kNames[element.tag];
    } else {
        if (element.start_tag.present == 0 || element.start_tag.length == 0) return {};
        const SourceSpan span = name_span_in_source(source, element.start_tag);
        // Both ends are clamped to the source, as substr throws when its start lies past the end.
        // The sum is taken in size_t so that it does not wrap at 32 bits.
        const size_t begin = std::min<size_t>(span.offset, source.size());
        const size_t end =
            std::min<size_t>(static_cast<size_t>(span.offset) + span.length, source.size());
        name = source.substr(begin, end > begin ? end - begin : 0);
        if (element.namespace_ == kNamespaceHtml) return name;
        name = html::ascii_lower(name);
    }
    // Known tags reach this point too: "foreignobject" from the table becomes "foreignObject" in
    // SVG but stays lower case in other namespaces.
    if (element.namespace_ == kNamespaceSvg) return std::string(adjust_svg_name(name));
    return name;
}

}  // namespace vireolay::html_parser::tag
