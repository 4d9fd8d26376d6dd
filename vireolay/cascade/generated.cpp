// Rules applied to generated ::before and ::after boxes: their declarations,
// and the nodes their content generates (words and white space, quotation
// marks by nesting depth, counters, attributes of the originating element,
// images), charged to the document's generated-content budget.

#include <algorithm>
#include <array>
#include <utility>

#include "vireolay/base/invariant.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/element/lookups.h"
#include "vireolay/html/strings.h"
#include "vireolay/html_tag/html_tag.h"
#include "vireolay/property_values/handlers.h"
#include "vireolay/property_values/property_values.h"

namespace vireolay::cascade {
namespace {

// A box honours the content of at most this many rules.
constexpr int32_t kMaxContentGenerations = 8;

constexpr std::array<std::string_view, 4> kDefaultQuotes = {"\u201C", "\u201D", "\u2018", "\u2019"};
// Tab, line feed, vertical tab, form feed, carriage return and space.
constexpr std::string_view kTextSpace{"\t\n\v\f\r ", 6};

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Wider than is_hex on purpose of the escape scan: letters past f are still collected there, and
// css_escape_code_point_text then stops at the first one that is not a hex digit.
bool is_alnum(char c) {
    return is_hex(c) || (c >= 'g' && c <= 'z') || (c >= 'G' && c <= 'Z');
}

// Expects a code point of at most 0x10FFFF that is not a surrogate; the caller filters those out.
// For example 0x201C takes the three-byte branch and gives E2 80 9C.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void report_content_limit(const PatchOptions& options) {
    report_limit(options, "content");
}

StringTable& names_of(const PatchOptions& options) {
    if (options.names == nullptr) invariant_failed("cascade: the options carry the name table");
    return *options.names;
}

// The strings of a quotes text: each quote byte opens a string that runs to
// the next same byte; an unclosed one ends the scan.
std::vector<std::string> quote_strings(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '"' && c != '\'') {
            ++i;
            continue;
        }
        // The other kind of quote inside a string is ordinary text, because the search is for the
        // same byte that opened it. After the close the scan resumes one byte further, so whatever
        // separates two strings is skipped.
        const size_t close = text.find(c, i + 1);
        if (close == std::string_view::npos) break;
        out.emplace_back(text.substr(i + 1, close - i - 1));
        i = close + 1;
    }
    return out;
}

}  // namespace

// Reads hex digits up to the first other character and returns the UTF-8 bytes of that code point.
// A leading 0x is skipped only when a hex digit follows it. add_generated_text passes at most four
// characters, so from there the value stays within 0xFFFF.
std::string css_escape_code_point_text(std::string_view text) {
    size_t i = 0;
    if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && is_hex(text[2]))
        i = 2;
    uint32_t value = 0;
    for (; i < text.size() && is_hex(text[i]); ++i) {
        const char c = text[i];
        const uint32_t digit = c <= '9' ? static_cast<uint32_t>(c - '0')
                                        : static_cast<uint32_t>((c | 0x20) - 'a' + 10);
        value = (value << 4) | digit;
    }
    std::string out;
    // Zero also covers text without a leading hex digit. Such values, surrogates and numbers past
    // the last code point yield no text at all, so the escape simply vanishes from the word.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return out;
    append_utf8(out, value);
    return out;
}

// Reads the raw copy of a property, the unparsed component values stored under a separate id, and
// serializes it. An empty result stands alike for no raw id, a node that is not an element box, an
// undeclared property and a value of another kind.
std::string property_text(const Document& document, StringTable& names, ElementId element,
                          std::string_view name) {
    const std::optional<StringId> raw = style::raw_copy_id(names, string_id::intern(names, name));
    if (!raw) return {};
    const Element& e = document.at(element);
    if (!is_element_box(e.kind)) return {};
    const auto it = e.declared.declarations.find(*raw);
    if (it == e.declared.declarations.end() || it->second.value.tag() != css_value::kRaw) return {};
    return css_parser::serialize_component_values(it->second.value.as_raw(), -1, true);
}

// Makes an already created node a child of the box, provided the document's budget has room. The
// charge is booked twice, on the document and on the box, so that create_pseudo_elements can later
// give back exactly what the box's replaced content had cost.
bool adopt_generated(Document& document, const PatchOptions& options, ElementId pseudo,
                     ElementId node, uint32_t byte_length) {
    if (document.limit_reached != 0) return false;
    // Comparing with the remaining bytes instead of adding first keeps the unsigned sum from
    // wrapping. The first refusal sets the flag tested above, so later calls return before
    // reaching the report again.
    if (document.generated_nodes >= kMaxGeneratedNodes || byte_length > kMaxGeneratedNodeBytes ||
        byte_length > kMaxGeneratedBytes - document.generated_bytes) {
        document.limit_reached = 1;
        report_content_limit(options);
        return false;
    }
    ++document.generated_nodes;
    document.generated_bytes += byte_length;
    Element& box = document.at(pseudo);
    ++box.content.nodes;
    box.content.bytes += byte_length;
    box.children.push_back(node);
    document.at(node).parent = pseudo;
    return true;
}

// Cuts the text into one node per word and one per white-space byte, so "a  b" becomes four nodes
// charged four bytes. Returns false as soon as the budget refuses a node; nodes adopted before
// that stay in the box.
bool add_generated_text(Document& document, const PatchOptions& options, ElementId pseudo,
                        std::string_view text, bool decode_escapes) {
    std::string word;
    std::string escape;
    bool in_escape = false;
    const auto finish_escape = [&] {
        word += css_escape_code_point_text(escape);
        escape.clear();
        in_escape = false;
    };
    const auto emit = [&](std::string_view chunk, bool space) {
        const ElementId node = Document::create_text_element(document, chunk, space);
        return adopt_generated(document, options, pseudo, node,
                               static_cast<uint32_t>(chunk.size()));
    };
    for (const char c : text) {
        if (in_escape) {
            // An escape takes at most four characters: in "\201Cx" the x finds four collected,
            // closes the escape and joins the word as a plain letter.
            if (is_alnum(c) && escape.size() < 4) {
                escape += c;
                continue;
            }
            // The character that ends an escape is not consumed. It goes on to the tests below,
            // which lets a backslash open the next escape directly.
            finish_escape();
        }
        if (decode_escapes && c == '\\') {
            in_escape = true;
            continue;
        }
        if (kTextSpace.find(c) != std::string_view::npos) {
            // The exchange empties the word before the node is made, and the returned temporary
            // lives until the call ends, so the view passed to emit stays valid.
            if (!word.empty() && !emit(std::exchange(word, {}), false)) return false;
            if (!emit(std::string_view(&c, 1), true)) return false;
            continue;
        }
        word += c;
    }
    // An escape that runs to the end of the text has met no character to close it.
    if (in_escape) finish_escape();
    if (!word.empty()) return emit(word, false);
    return true;
}

// The nearest element, from the originating one upwards, whose quotes value is set decides the
// strings; empty, unset and inherit pass the question on to the parent. With none nothing is
// added, which still counts as success.
bool add_quote(Document& document, const PatchOptions& options, ElementId pseudo, bool open) {
    StringTable& names = names_of(options);
    const std::optional<ElementId> origin = document.at(pseudo).parent;
    std::vector<std::string> strings;
    for (std::optional<ElementId> at = origin; at; at = document.at(*at).parent) {
        const std::string text =
            html::trim(property_text(document, names, *at, "quotes"), html::kWhitespace);
        if (text.empty() || text == "unset" || text == "inherit") continue;
        if (text == "none") return true;
        strings = quote_strings(text);
        break;
    }
    // Fewer than two strings cannot form a pair, so the defaults step in. This also guarantees at
    // least one pair below, which keeps pairs - 1 from wrapping.
    if (strings.size() < 2) strings.assign(kDefaultQuotes.begin(), kDefaultQuotes.end());
    // Counting starts above the originating element, so a q element's own quotes have depth 0 and
    // those of a q directly inside it depth 1.
    size_t depth = 0;
    if (origin) {
        for (std::optional<ElementId> at = document.at(*origin).parent; at;
             at = document.at(*at).parent) {
            const Element& e = document.at(*at);
            if (is_element_box(e.kind) && e.tag == names::kQ) ++depth;
        }
    }
    const size_t pairs = strings.size() / 2;
    // Strings lie as open, close, open, close. With the two default pairs, depth 1 gives index 2
    // for opening and 3 for closing, and deeper nesting reuses that last pair. An odd string at
    // the end is left out by the halving.
    const size_t index = (open ? 0 : 1) + 2 * std::min(pairs - 1, depth);
    return add_generated_text(document, options, pseudo, strings[index], true);
}

namespace {

// One item of a content value.
void add_content_item(Document& document, const PatchOptions& options, ElementId pseudo,
                      const ComponentValue& item) {
    StringTable& names = names_of(options);
    // Identifiers other than the two quote words add nothing.
    if (item.kind == css_kind::kIdent) {
        const std::string word = html::ascii_lower(item.text);
        if (word == "open-quote" || word == "close-quote")
            add_quote(document, options, pseudo, word == "open-quote");
        return;
    }
    // The token's text goes in undecoded: a backslash here is an ordinary character, unlike in
    // quotes and counters.
    if (item.kind == css_kind::kString) {
        add_generated_text(document, options, pseudo, item.text, false);
        return;
    }
    // The image costs the length of its address, not of any picture data. Its attributes and name
    // are in place before it is adopted, because the set-up that follows adoption reads the
    // element; an image the budget refuses is not set up.
    if (const std::optional<std::string> url = style::url_value(item); url && !url->empty()) {
        const ElementId image = Document::create_element_of_kind(document, ElementKind::Image);
        Document::set_attribute(document, names, image, "src", *url);
        Document::set_attribute(document, names, image, "style", "display:inline-block");
        Document::set_element_name(document, names, image, "img");
        if (adopt_generated(document, options, pseudo, image, static_cast<uint32_t>(url->size()))) {
            html_tag::init_html_tag(document, options, image);
            parse_style_attributes(document, options);
        }
        return;
    }
    if (item.kind != css_kind::kFunction) return;
    const std::string name = html::ascii_lower(item.text);
    const std::string arguments = css_parser::serialize_component_values(item.children, -1, false);
    std::vector<std::string> parts = html::trim_all(html::split_string(arguments, ",", "\""));
    if (name == "counters") {
        add_generated_text(document, options, pseudo,
                           element::counters_text(document.elements, names, pseudo, parts), true);
    } else if (name == "counter") {
        const std::string counter = parts.empty() ? std::string() : parts.front();
        add_generated_text(document, options, pseudo,
                           element::counter_text(document, names, pseudo, counter), true);
    } else if (name == "attr") {
        // The box's parent is the originating element, and attr() reads from there. A missing
        // attribute adds nothing.
        const std::optional<ElementId> origin = document.at(pseudo).parent;
        if (!origin) return;
        const std::optional<std::string> value =
            element::attribute(document.elements, *origin,
                               html::ascii_lower(html::trim(arguments, html::kWhitespace)));
        if (value) add_generated_text(document, options, pseudo, *value, false);
    }
}

}  // namespace

// Applies one rule to a generated box, so it may run several times for the same box. New content
// is built into an emptied child list and afterwards either replaces the old nodes or, if nothing
// was adopted, gives way to them. A box without declarations yet is taken as fresh and its
// generation count restarts.
void create_pseudo_elements(Document& document, const PatchOptions& options, ElementId pseudo,
                            DeclarationView declarations) {
    if (document.at(pseudo).declared.declarations.empty())
        document.at(pseudo).content.generation = 0;
    apply_declarations(document, names_of(options), pseudo, declarations);

    const auto content = declarations.declarations.find(names::kContent);
    if (content == declarations.declarations.end() ||
        content->second.value.tag() != css_value::kText)
        return;
    const std::string& text = content->second.value.as_text();
    if (text.empty()) return;
    {
        GeneratedContent& state = document.at(pseudo).content;
        // Past the cap the rule's other declarations still hold, since they were applied above.
        if (state.generation >= kMaxContentGenerations) return;
        ++state.generation;
    }
    // The totals are copied before anything is adopted, because adopt_generated raises the live
    // ones. The old nodes stay charged during the build, so the budget must briefly hold both old
    // and new content.
    const GeneratedContent previous = document.at(pseudo).content;
    std::vector<ElementId> detached = std::exchange(document.at(pseudo).children, {});

    if (text == "open-quote" || text == "close-quote") {
        add_quote(document, options, pseudo, text == "open-quote");
    } else if (text != "none" && text != "normal" && text != "no-open-quote" &&
               text != "no-close-quote") {
        for (const ComponentValue& item :
             css_parser::parse_component_values(text, css_parser::kGroupAndStrip)) {
            if (document.limit_reached != 0) break;
            add_content_item(document, options, pseudo, item);
        }
    }

    GeneratedContent& state = document.at(pseudo).content;
    if (state.nodes == previous.nodes && state.bytes == previous.bytes) {
        // Nothing was adopted: the earlier content stays.
        document.at(pseudo).children = std::move(detached);
        return;
    }
    // The new nodes replace the earlier ones, whose charge goes back.
    document.generated_nodes = std::max(0, document.generated_nodes - previous.nodes);
    // Clamped so that the unsigned total cannot wrap below zero.
    document.generated_bytes -= std::min(document.generated_bytes, previous.bytes);
    // With 3 old nodes of 7 bytes and 2 new ones of 5, the box stands at 5 and 12 here and ends at
    // 2 and 5, the new content alone.
    state.nodes -= previous.nodes;
    state.bytes -= previous.bytes;
    // A detached node that has been given another parent meanwhile keeps it.
    for (const ElementId child : detached) {
        if (document.at(child).parent == pseudo) document.at(child).parent.reset();
    }
}

}  // namespace vireolay::cascade
