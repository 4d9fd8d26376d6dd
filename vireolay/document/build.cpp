/*
 * Turns a parsed HTML tree into the document's elements. The parse stage makes the tree, and the
 * root stage walks it from the root: build_node handles one node by its type and calls
 * build_element for elements, which calls build_node again for each child. Built elements are
 * handed back through an output vector, and the caller attaches them to their parent. The document
 * carries the state of the walk, namely the depth, the element count, the limit flag and, while
 * collecting is set, the map from parse nodes to elements.
 */
#include "vireolay/document/build.h"

#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "vireolay/base/invariant.h"
#include "vireolay/html_parser/tag.h"

namespace vireolay {
namespace {

using html_parser::NodeType;
using html_parser::ParseNode;
using html_parser::ParseOutput;

struct KindByName {
    std::string_view name;
    ElementKind kind;
};

constexpr KindByName kKinds[] = {
    {"a", ElementKind::Anchor},
    {"base", ElementKind::Base},
    {"body", ElementKind::Body},
    {"br", ElementKind::Break},
    {"div", ElementKind::Div},
    {"font", ElementKind::Font},
    {"img", ElementKind::Image},
    {"canvas", ElementKind::Image},
    {"link", ElementKind::Link},
    {"p", ElementKind::Paragraph},
    {"table", ElementKind::Table},
    {"td", ElementKind::Cell},
    {"th", ElementKind::Cell},
    {"title", ElementKind::Title},
    {"tr", ElementKind::Row},
    {"svg", ElementKind::Svg},
    {"input", ElementKind::Input},
    {"select", ElementKind::Select},
    {"button", ElementKind::Button},
    {"textarea", ElementKind::TextArea},
    {"fieldset", ElementKind::FieldSet},
    {"meter", ElementKind::Meter},
    {"progress", ElementKind::Meter},
    {"script", ElementKind::Script},
    {"style", ElementKind::Style},
};

// Names are compared byte for byte, so only the spelling in the table matches. No name appears
// twice, so the order of the table does not affect the result.
ElementKind kind_for_name(std::string_view name) {
    for (const KindByName& k : kKinds)
        if (k.name == name) return k.kind;
    return ElementKind::Generic;
}

// Without a container, an operations table or this hook, every element is admitted. The element is
// built from what name and attributes hold after the call.
bool admit(const PatchOptions& options, std::string& name, bool is_svg, AttributeMap& attributes) {
    const DocumentContainer* c = options.container;
    if (c == nullptr || c->ops == nullptr || c->ops->admit_element == nullptr) return true;
    return c->ops->admit_element(c->self, name, is_svg, attributes);
}

bool is_space_byte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A line feed or a tab is a piece of its own: where white space is kept,
// the one breaks the line and the other goes to the next tab stop, which
// line layout sees only in a piece of that one byte.
bool is_lone_space_byte(char c) {
    return c == '\n' || c == '\t';
}

// Maximal runs of white space and of other bytes; with `cut_lone`, every
// line feed and tab is cut out of its run.
void split_runs(std::string_view text, bool cut_lone, void* sink_context, TextPieceSink sink) {
    // With cut_lone, "a", a space, a line feed, a tab and "b" in a row give five pieces; without
    // it they give three, the middle one holding all three white space bytes. Empty text makes no
    // call.
    size_t start = 0;
    while (start < text.size()) {
        const bool space = is_space_byte(text[start]);
        // Every piece takes at least this one byte, so the loop always moves on.
        size_t end = start + 1;
        if (!(space && cut_lone && is_lone_space_byte(text[start]))) {
            // A run stops before a lone byte as well as at a change of kind, so the next pass can
            // emit that byte by itself.
            while (end < text.size() && is_space_byte(text[end]) == space &&
                   !(space && cut_lone && is_lone_space_byte(text[end])))
                ++end;
        }
        sink(sink_context, text.substr(start, end - start), space);
        start = end;
    }
}

// Used when the container brings no splitter.
void split_into_runs(std::string_view text, void* sink_context, TextPieceSink sink) {
    split_runs(text, true, sink_context, sink);
}

bool has_splitter(const PatchOptions& options) {
    const DocumentContainer* c = options.container;
    return c != nullptr && c->ops != nullptr && c->ops->split_text != nullptr;
}

// White space between elements gives a space element per byte up to this
// many bytes in one node.
constexpr size_t kMaxSpacePiecesPerNode = 1024;

// Two lists are kept because out may already hold elements of other nodes, while made holds only
// those of this node, as node_elements needs.
struct TextSink {
    Document* document;
    std::vector<ElementId>* out;
    std::vector<ElementId> made;
};

// The context must point to a TextSink, since the cast cannot check it. Pieces become elements in
// the order in which the splitter delivers them.
void take_piece(void* context, std::string_view chunk, bool is_space) {
    auto* sink = static_cast<TextSink*>(context);
    const ElementId id = Document::create_text_element(*sink->document, chunk, is_space);
    sink->out->push_back(id);
    sink->made.push_back(id);
}

// The limit is tested before the increment, as signed overflow is undefined. The name in the
// message tells which counter ran out.
void add_one(int32_t& counter, std::string_view what) {
    if (counter == std::numeric_limits<int32_t>::max())
        invariant_failed(std::string("build_node: ") + std::string(what) + " overflow");
    ++counter;
}

// The tag name of an element node: the table name, or for an unknown tag the
// name as written in the source; foreign names as SVG and MathML spell them.
std::string tag_name_of(const Document& document, const html_parser::ElementData& e) {
    return html_parser::tag::element_name(document.source, e);
}

// Builds one element with its whole subtree. Every early return leaves out unchanged and the
// children unvisited, so a node that is refused takes its descendants with it.
void build_element(Document& document, const PatchOptions& options, const ParseOutput& tree,
                   uint32_t node, std::vector<ElementId>& out, bool split_text) {
    const html_parser::ElementData& e = html_parser::as_element(tree.nodes, node);
    const std::vector<uint32_t> children(e.children.begin(), e.children.end());
    AttributeMap attributes;
    // When two attributes end up with the same name after the cut, the later one wins.
    for (const html_parser::ParseAttribute& a : e.attributes)
        attributes.insert_or_assign(std::string(html_parser::cut_at_nul(a.name)),
                                    std::string(html_parser::cut_at_nul(a.value)));
    std::string name = tag_name_of(document, e);
    if (name.empty()) return;
    // Tested before anything is created. An element is still built when build_depth equals
    // kMaxBuildDepth, and refused one level deeper. The walk goes on with the siblings, so
    // limit_reached is what records that the document is incomplete.
    if (document.build_depth > kMaxBuildDepth) {
        report_limit(options, "depth");
        document.limit_reached = 1;
        return;
    }
    // Refuses once elements_built has reached kMaxElementBoxes. Only elements made by this
    // function are counted, not the text and comment elements of build_node.
    if (document.elements_built > kMaxElementBoxes - 1) {
        report_limit(options, "elements");
        document.limit_reached = 1;
        return;
    }
    if (!admit(options, name, e.namespace_ == html_parser::kNamespaceSvg, attributes)) return;
    // The cut is repeated on the name as it stands after the admission hook, because the kind, the
    // stored name and the script test below all use it.
    name = std::string(html_parser::cut_at_nul(name));
    if (options.names == nullptr) invariant_failed("build_node: no name table");
    const ElementId id = create_element_for_name(document, *options.names, name, attributes);
    add_one(document.elements_built, "elements_built");
    // Script and style text is never laid out as words: it stays one piece,
    // so that a long sheet or script costs one text element, not one per word.
    const bool split_children = name == "script" || name == "style" ? false : split_text;
    if (document.collecting != 0) document.node_elements[node] = {id};
    // Raised only while the children are built and lowered right after, so siblings see the same
    // depth.
    add_one(document.build_depth, "build_depth");
    for (const uint32_t child : children) {
        // A fresh list per child, because one text node can give many elements and a refused child
        // gives none. They are appended in source order.
        std::vector<ElementId> built;
        build_node(document, options, tree, child, built, split_children);
        for (const ElementId c : built) Document::append_child(document, id, c);
    }
    --document.build_depth;
    // Handed over only after the subtree is finished. The caller does the attaching.
    out.push_back(id);
}

}  // namespace

void split_text_pieces(const PatchOptions& options, std::string_view text, void* sink_context,
                       TextPieceSink sink) {
    const DocumentContainer* c = options.container;
    if (has_splitter(options)) {
        c->ops->split_text(c->self, text, sink_context, sink);
    } else {
        split_into_runs(text, sink_context, sink);
    }
}

// The kind follows from the name alone and is fixed at creation; the attributes are then set one
// by one.
ElementId create_element_for_name(Document& document, StringTable& names, std::string_view name,
                                  const AttributeMap& attributes) {
    const ElementId id = Document::create_element_of_kind(document, kind_for_name(name));
    Document::set_element_name(document, names, id, name);
    for (const auto& [key, value] : attributes)
        Document::set_attribute(document, names, id, key, value);
    return id;
}

// Appends the elements of one parse node to out: none, one or many, depending on the type. The
// recursion through build_element is bounded by that function's depth limit.
void build_node(Document& document, const PatchOptions& options, const ParseOutput& tree,
                uint32_t node, std::vector<ElementId>& out, bool split_text) {
    // Has to come before the node is read, since operator[] on a vector does not check its index.
    if (node >= tree.nodes.size()) {
        invariant_failed("parse node index " + std::to_string(node) + " out of bounds (" +
                         std::to_string(tree.nodes.size()) + " nodes)");
    }
    const ParseNode& n = tree.nodes[node];
    switch (n.node_type) {
        case NodeType::Element:
            return build_element(document, options, tree, node, out, split_text);
        case NodeType::Text: {
            const std::string_view text =
                html_parser::cut_at_nul(html_parser::as_text(tree.nodes, node).text);
            TextSink sink{&document, &out, {}};
            if (split_text) {
                split_text_pieces(options, text, &sink, take_piece);
            } else {
                // Goes in whole and marked as not white space, whatever it contains. Even an empty
                // text makes one element here, whereas the built-in splitter makes none for it.
                take_piece(&sink, text, false);
            }
            if (document.collecting != 0) document.node_elements[node] = std::move(sink.made);
            return;
        }
        case NodeType::Whitespace: {
            const std::string_view text =
                html_parser::cut_at_nul(html_parser::as_text(tree.nodes, node).text);
            // Inside script or style, white space also stays one element, and an empty node gives
            // none.
            if (!split_text) {
                if (!text.empty())
                    out.push_back(Document::create_text_element(document, text, true));
                return;
            }
            // A node of exactly 1024 bytes still gives 1024 elements. One of 1025 goes to the
            // container's splitter, or without one gives a single element if all its bytes are
            // white space.
            if (text.size() > kMaxSpacePiecesPerNode) {
                // A long run of white space is split as text is by the
                // container, else it is one space piece: not an element per
                // byte, nor one per line feed.
                TextSink sink{&document, &out, {}};
                if (has_splitter(options))
                    split_text_pieces(options, text, &sink, take_piece);
                else
                    split_runs(text, false, &sink, take_piece);
                return;
            }
            // Each byte becomes a space element of its own, so line feeds and tabs are already
            // separate.
            for (size_t i = 0; i < text.size(); ++i)
                out.push_back(Document::create_text_element(document, text.substr(i, 1), true));
            return;
        }
        case NodeType::Comment:
        case NodeType::CData: {
            const std::string_view text =
                html_parser::cut_at_nul(html_parser::as_text(tree.nodes, node).text);
            // Both types keep their text inside the one element, with no text elements below it.
            const ElementId id = Document::create_element_of_kind(
                document,
                n.node_type == NodeType::Comment ? ElementKind::Comment : ElementKind::CData);
            document.at(id).text.append(text);
            out.push_back(id);
            return;
        }
        case NodeType::Document:
            // Neither a document node nor a template adds an element, and their children are not
            // visited from here.
            html_parser::as_document(tree.nodes, node);
            return;
        case NodeType::Template:
            html_parser::as_element(tree.nodes, node);
            return;
    }
}

// The flags are copied out of the output before the pointer to it is moved into the result,
// because output is empty after the move.
HtmlParse parse_html_stage(const void*, std::string_view source) {
    auto output = std::make_shared<ParseOutput>(html_parser::parse(source));
    HtmlParse parse;
    parse.stopped = output->stopped != 0;
    parse.quirks_mode = html_parser::as_document(output->nodes, output->document).quirks_mode;
    parse.has_root = output->root.has_value();
    parse.tree = std::move(output);
    return parse;
}

// The cast relies on the tree having come from parse_html_stage. Tag names are looked up with
// document.source, so that must already hold the text the tree was parsed from. Without a tree or
// a root, out stays as it was.
void build_root_stage(const void*, Document& document, const PatchOptions& options,
                      const HtmlParse& parse, std::vector<ElementId>& out) {
    const auto* tree = static_cast<const ParseOutput*>(parse.tree.get());
    if (tree == nullptr || !tree->root) return;
    build_node(document, options, *tree, *tree->root, out, true);
}

// The two stages belong together: the second casts the tree back to the type that the first one
// stored, so replacing only one of them would break that cast.
void use_html_parser(CreationStages& stages) {
    stages.parse_html = parse_html_stage;
    stages.build_root = build_root_stage;
}

// Gives null when the document holds no tree. The document owns the result, so the pointer must
// not outlive its parse_tree.
const html_parser::ParseOutput* parse_output(const Document& document) {
    return static_cast<const ParseOutput*>(document.parse_tree.get());
}

}  // namespace vireolay
