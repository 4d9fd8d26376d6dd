/*
 * Splits the document's source into fixed literal pieces and the holes between them, which are
 * attribute values and texts that can be edited later. finish_build walks the parsed tree, gathers
 * candidates with their byte ranges, sorts them by position and cuts the source at them. The walk
 * gives up on the whole document as soon as it meets a text or an attribute that it cannot place
 * exactly, and holes_usable becomes 1 only when the cut succeeds. use_hole_discovery hooks this
 * into document creation, and elements_of_node reads the result.
 */
#include "vireolay/patch/holes.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>

#include "platform/sort/stable_sort.h"
#include "vireolay/document/build.h"
#include "vireolay/html_parser/mod.h"
#include "vireolay/html_parser/tag.h"

namespace vireolay::patch {
namespace {

namespace hp = html_parser;

// These two have to agree with the parser's tag numbering, since classify compares them with
// `element.tag` directly.
constexpr uint32_t kTagImg = 71;
constexpr uint32_t kTagCanvas = 81;

constexpr std::array<std::string_view, 32> kPresentationNames = {"points",
                                                                 "d",
                                                                 "x",
                                                                 "y",
                                                                 "x1",
                                                                 "y1",
                                                                 "x2",
                                                                 "y2",
                                                                 "cx",
                                                                 "cy",
                                                                 "r",
                                                                 "rx",
                                                                 "ry",
                                                                 "dx",
                                                                 "dy",
                                                                 "transform",
                                                                 "fill",
                                                                 "stroke",
                                                                 "stroke-width",
                                                                 "stroke-dasharray",
                                                                 "stroke-dashoffset",
                                                                 "opacity",
                                                                 "fill-opacity",
                                                                 "stroke-opacity",
                                                                 "offset",
                                                                 "stop-color",
                                                                 "stop-opacity",
                                                                 "text-anchor",
                                                                 "width",
                                                                 "height",
                                                                 "display",
                                                                 "visibility"};

bool is_presentation_name(std::string_view name) {
    return std::find(kPresentationNames.begin(), kPresentationNames.end(), name) !=
           kPresentationNames.end();
}

bool is_name_char(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == ':' || c == '_';
}

// Every non-empty run of name characters right after a "[".
std::set<std::string, std::less<>> placeholder_names(std::string_view source) {
    // The scan covers the entire source, style elements and plain text included, and does not
    // check that the bracket belongs to a selector. `[fill="red"]` yields "fill"; "[ x]" yields
    // nothing, because a space follows the bracket.
    std::set<std::string, std::less<>> out;
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] != '[') continue;
        size_t end = i + 1;
        while (end < source.size() && is_name_char(static_cast<unsigned char>(source[end]))) ++end;
        if (end > i + 1) out.emplace(source.substr(i + 1, end - i - 1));
    }
    return out;
}

// The range is in bytes of the source, with `start` included and `end` excluded; for attributes
// the quotes lie outside it.
struct Candidate {
    uint32_t start = 0;
    uint32_t end = 0;
    Hole hole;
};

enum class AttributeClass { None, Src, Presentation, Class, Style };

// Refers to the document and the tree without owning them, so it must not outlive either. Once
// `active` is cleared the recursion unwinds and the candidates gathered so far are not used.
struct Walk {
    const Document& document;
    const hp::ParseOutput& tree;
    std::string_view source;
    std::set<std::string, std::less<>> placeholders;
    std::vector<Candidate> candidates;
    bool active = true;

    AttributeClass classify(const hp::ElementData& element, std::string_view name) const {
        if ((element.tag == kTagImg || element.tag == kTagCanvas) && name == "src") {
            return AttributeClass::Src;
        }
        // The svg root is left out, so its width and height stay literal text. A presentation name
        // found after a "[" anywhere in the source makes no hole in the whole document, since a
        // selector may test that attribute.
        if (element.namespace_ == hp::kNamespaceSvg && element.tag != hp::tag::kSvg &&
            is_presentation_name(name)) {
            return placeholders.contains(name) ? AttributeClass::None
                                               : AttributeClass::Presentation;
        }
        if (element.namespace_ == hp::kNamespaceHtml && name == "class")
            return AttributeClass::Class;
        if (name == "style") return AttributeClass::Style;
        return AttributeClass::None;
    }

    void element_node(uint32_t index) {
        const auto entry = document.node_elements.find(index);
        // A node that produced no element is skipped together with its subtree, and this does not
        // end the walk.
        if (entry == document.node_elements.end()) return;
        const hp::ElementData& element = hp::as_element(tree.nodes, index);
        const uint64_t size = source.size();
        for (const hp::ParseAttribute& attribute : element.attributes) {
            const std::string_view name = hp::cut_at_nul(attribute.name);
            const AttributeClass kind = classify(element, name);
            if (kind == AttributeClass::None) continue;
            const hp::SourceSpan span = attribute.value_span;
            const uint64_t offset = span.offset;
            const uint64_t length = span.length;
            // The span has to include both quotes, so unquoted values and attributes without a
            // value fail, and the node must stand for exactly one element. Offsets are added in 64
            // bits, so the sum cannot wrap before it is compared with the size.
            const bool usable = span.present != 0 && offset < size && length >= 2 &&
                                (source[offset] == '"' || source[offset] == '\'') &&
                                offset + length <= size && entry->second.size() == 1;
            if (!usable) {
                // A class value that cannot be placed merely stays part of the literal text,
                // whereas a src, style or presentation value gives up hole discovery for the
                // document.
                if (kind == AttributeClass::Class) continue;
                active = false;
                return;
            }
            Candidate c;
            // Strips the quotes: for `"abc"` at offset 10 the length is 5, so the hole runs from
            // 11 to 14 and holds 3 bytes.
            c.start = static_cast<uint32_t>(offset + 1);
            c.end = static_cast<uint32_t>(offset + length - 1);
            c.hole.node = index;
            c.hole.element = entry->second.front();
            c.hole.attribute.assign(name);
            if (kind == AttributeClass::Presentation) c.hole.presentation_attribute.assign(name);
            // The value is the raw source text, so a character reference such as `&amp;` stays as
            // written.
            c.hole.value.assign(source.substr(c.start, c.end - c.start));
            c.hole.is_src = kind == AttributeClass::Src ? 1 : 0;
            c.hole.is_class = kind == AttributeClass::Class ? 1 : 0;
            c.hole.quote = static_cast<uint8_t>(source[offset]);
            candidates.push_back(std::move(c));
        }
        // Text directly inside these elements stays literal. The flag reaches only direct text
        // children, because a child element works out its own.
        bool skip_text = element.tag == hp::tag::kTitle || element.tag == hp::tag::kStyle ||
                         element.tag == hp::tag::kScript || element.tag == hp::tag::kNoscript;
        if (element.tag == hp::tag::kTextarea && element.start_tag.present != 0) {
            const uint64_t after = uint64_t{element.start_tag.offset} + element.start_tag.length;
            // HTML parsing drops a newline that comes right after a textarea's start tag, so the
            // source and the parsed text would differ at that point. The text is then left
            // literal.
            if (after < size && (source[after] == '\n' || source[after] == '\r')) skip_text = true;
        }
        for (const uint32_t child : element.children) {
            if (!active) return;
            visit(child, skip_text);
        }
    }

    void text_node(uint32_t index, bool skip_text) {
        if (skip_text) return;
        const hp::TextData& text = hp::as_text(tree.nodes, index);
        const hp::SourceSpan span = text.text_span;
        const uint64_t end = uint64_t{span.offset} + span.length;
        const auto entry = document.node_elements.find(index);
        // A text must end right before a "<", and one that runs to the end of the source fails as
        // well. Unlike an attribute, a text may stand for several elements, but having none ends
        // the walk.
        if (span.present == 0 || span.length == 0 || end >= source.size() ||
            entry == document.node_elements.end() || entry->second.empty() || source[end] != '<') {
            active = false;
            return;
        }
        Candidate c;
        c.start = span.offset;
        c.end = static_cast<uint32_t>(end);
        c.hole.node = index;
        c.hole.value.assign(source.substr(c.start, c.end - c.start));
        c.hole.text_elements = entry->second;
        c.hole.is_text = 1;
        candidates.push_back(std::move(c));
    }

    void visit(uint32_t index, bool skip_text) {
        if (index >= tree.nodes.size()) {
            hp::as_element(tree.nodes, index);  // stops the process with the accessor's message
        }
        switch (tree.nodes[index].node_type) {
            case hp::NodeType::Document:
                for (const uint32_t child : hp::as_document(tree.nodes, index).children) {
                    if (!active) return;
                    visit(child, false);
                }
                return;
            case hp::NodeType::Element:
            case hp::NodeType::Template:
                element_node(index);
                return;
            case hp::NodeType::Text:
                text_node(index, skip_text);
                return;
            default:
                return;
        }
    }
};

}  // namespace

void finish_build(Document& document) {
    // Everything is reset first, so each early return below leaves the document marked as having
    // no usable holes.
    document.holes_usable = 0;
    document.literals.clear();
    document.holes.clear();
    document.holes_by_node.clear();
    document.duplicate_hole_starts = 0;
    const hp::ParseOutput* tree = parse_output(document);
    if (tree == nullptr || tree->nodes.empty()) return;

    const std::string_view source = document.source;
    Walk walk{document, *tree, source, placeholder_names(source), {}, true};
    walk.visit(tree->document, false);
    if (!walk.active) return;

    std::vector<Candidate>& candidates = walk.candidates;
    // Tree order can differ from source order, because HTML parsing moves misplaced content, for
    // example out of a table. The cut below needs ascending starts, and a stable sort keeps walk
    // order for equal ones.
    platform::stable_sort(candidates.begin(), candidates.end(),
                          [](const Candidate& a, const Candidate& b) { return a.start < b.start; });
    for (size_t i = 1; i < candidates.size(); ++i) {
        // Counts repeats rather than groups: starts 5, 5, 5 add 2. It is done before the overlap
        // check, so the number is set even if the holes end up unusable.
        if (candidates[i].start == candidates[i - 1].start) ++document.duplicate_hole_starts;
    }
    uint32_t p = 0;
    for (Candidate& c : candidates) {
        if (c.start < p) return;  // overlapping holes: what was appended stays, unusable
        // One literal goes in front of each hole, even an empty one when two holes touch.
        // `<p>hi</p>` with its text at 3 to 5 gives the literals "<p>" and "</p>" around the hole
        // "hi".
        document.literals.emplace_back(source.substr(p, c.start - p));
        const uint32_t hole_index = static_cast<uint32_t>(document.holes.size());
        document.holes_by_node[c.hole.node].push_back(hole_index);
        p = c.end;
        document.holes.push_back(std::move(c.hole));
    }
    // The tail makes one literal more than there are holes, so joining literals and values in turn
    // gives back the source.
    document.literals.emplace_back(source.substr(p));
    document.holes_usable = 1;
}

void use_hole_discovery(CreationStages& stages) {
    // The lambda ignores its first argument and the options, as finish_build needs nothing but the
    // document.
    stages.finish_build = [](const void*, Document& document, const PatchOptions&) {
        finish_build(document);
    };
}

std::vector<ElementId> elements_of_node(const Document& document, uint32_t node) {
    // The flag is tested because an overlap can leave `holes` and `holes_by_node` partly filled. A
    // text hole's own list takes precedence; nodes with only attribute holes fall through to
    // node_elements, and an unknown node gives an empty list.
    if (document.holes_usable != 0) {
        const auto holes = document.holes_by_node.find(node);
        if (holes != document.holes_by_node.end()) {
            for (const uint32_t index : holes->second) {
                const Hole& hole = document.holes.at(index);
                if (hole.is_text != 0) return hole.text_elements;
            }
        }
    }
    const auto entry = document.node_elements.find(node);
    if (entry != document.node_elements.end()) return entry->second;
    return {};
}

}  // namespace vireolay::patch
