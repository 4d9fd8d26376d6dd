/*
 * Turns a parse tree into text lines, so that two trees can be compared as strings. The walk
 * starts at the document node and recurses through child indices into output.nodes, appending to
 * one shared string, so a parent's line comes before those of its children. The source text is
 * passed along because element names are looked up through it.
 */
#include "vireolay/html_parser/tests/tree_dump.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "vireolay/html/strings.h"
#include "vireolay/html_parser/tag.h"

namespace vireolay::html_parser::testing_support {

namespace {

void line(std::string& out, uint32_t depth, std::string_view text) {
    out += "| ";
    // Depth 2 puts four spaces between the bar and the text.
    out.append(2 * depth, ' ');
    out += text;
    out += '\n';
}

void dump_node(std::string_view source, const ParseOutput& output, uint32_t index, uint32_t depth,
               std::string& out) {
    const ParseNode& node = output.nodes[index];
    // The document leaves the switch and goes on to the doctype code below; the other kinds listed
    // return from inside it.
    switch (node.node_type) {
        case NodeType::Document:
            break;
        case NodeType::Text:
        case NodeType::CData:
        case NodeType::Whitespace:
            line(out, depth, "\"" + as_text(output.nodes, index).text + "\"");
            return;
        case NodeType::Comment:
            line(out, depth, "<!-- " + as_text(output.nodes, index).text + " -->");
            return;
        case NodeType::Element:
        case NodeType::Template: {
            const ElementData& e = as_element(output.nodes, index);
            const std::string_view prefix = e.namespace_ == kNamespaceSvg      ? "svg "
                                            : e.namespace_ == kNamespaceMathMl ? "math "
                                                                               : "";
            line(out, depth, "<" + std::string(prefix) + element_name(source, output, index) + ">");
            std::vector<std::pair<std::string, std::string>> attributes;
            for (const ParseAttribute& a : e.attributes) {
                std::string name = a.name;
                if (a.namespace_ == kAttributeNamespaceXlink) name = "xlink " + name;
                if (a.namespace_ == kAttributeNamespaceXml) name = "xml " + name;
                if (a.namespace_ == kAttributeNamespaceXmlns) name = "xmlns " + name;
                attributes.emplace_back(std::move(name), a.value);
            }
            // Sorting follows the prefixing, so "xlink href" is placed under x and not under h.
            // Equal names fall back to the order of their values.
            std::sort(attributes.begin(), attributes.end());
            for (const auto& [name, value] : attributes)
                line(out, depth + 1, name + "=\"" + value + "\"");
            uint32_t child_depth = depth + 1;
            // A template at depth 2 prints "content" with six spaces and its children with eight,
            // one level deeper than those of a plain element.
            if (node.node_type == NodeType::Template) {
                line(out, depth + 1, "content");
                child_depth = depth + 2;
            }
            for (uint32_t c : e.children) dump_node(source, output, c, child_depth, out);
            return;
        }
    }
    const DocumentData& d = as_document(output.nodes, index);
    if (d.has_doctype != 0) {
        const std::string name = d.doctype_name.value_or("");
        const std::string public_id = d.public_identifier.value_or("");
        const std::string system_id = d.system_identifier.value_or("");
        // Absent identifiers have become empty strings above, so absent and empty print alike. If
        // either one has text, both are printed, the other as an empty pair of quotes.
        if (public_id.empty() && system_id.empty()) {
            line(out, 0, "<!DOCTYPE " + name + ">");
        } else {
            line(out, 0, "<!DOCTYPE " + name + " \"" + public_id + "\" \"" + system_id + "\">");
        }
    }
    for (uint32_t c : d.children) dump_node(source, output, c, 0, out);
}

}  // namespace

std::string element_name(std::string_view source, const ParseOutput& output, uint32_t index) {
    const ElementData& e = as_element(output.nodes, index);
    const std::string name = tag::element_name(source, e);
    // The tokenizer folds HTML names to lower case; the tree keeps them as
    // written.
    return e.namespace_ == kNamespaceHtml ? html::ascii_lower(name) : name;
}

std::string dump_tree(std::string_view source, const ParseOutput& output) {
    std::string out;
    dump_node(source, output, output.document, 0, out);
    return out;
}

}  // namespace vireolay::html_parser::testing_support
