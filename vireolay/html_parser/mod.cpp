#include "vireolay/html_parser/mod.h"

#include <string>

#include "vireolay/base/invariant.h"
#include "vireolay/html/strings.h"

namespace vireolay::html_parser {

namespace {

// Every node is as wide as the widest variant; the document's must not be it.
static_assert(sizeof(DocumentData) <= sizeof(ElementData));

const ParseNode& node_at(const std::vector<ParseNode>& nodes, uint32_t index) {
    if (index >= nodes.size()) {
        vireolay::invariant_failed("parse node index " + std::to_string(index) +
                                   " out of bounds (" + std::to_string(nodes.size()) + " nodes)");
    }
    return nodes[index];
}

[[noreturn]] void wrong_type(const ParseNode& node, std::string_view ending) {
    vireolay::invariant_failed("a node of type " +
                               std::to_string(static_cast<uint32_t>(node.node_type)) +
                               std::string(ending));
}

bool is_element_type(NodeType type) {
    return type == NodeType::Element || type == NodeType::Template;
}

bool is_text_type(NodeType type) {
    return type == NodeType::Text || type == NodeType::CData || type == NodeType::Comment ||
           type == NodeType::Whitespace;
}

}  // namespace

std::string_view cut_at_nul(std::string_view text) {
    const size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

const DocumentData& as_document(const std::vector<ParseNode>& nodes, uint32_t index) {
    const ParseNode& node = node_at(nodes, index);
    const auto* data = std::get_if<DocumentData>(&node.data);
    if (node.node_type != NodeType::Document || data == nullptr)
        wrong_type(node, " read as the document");
    return *data;
}

const ElementData& as_element(const std::vector<ParseNode>& nodes, uint32_t index) {
    const ParseNode& node = node_at(nodes, index);
    const auto* data = std::get_if<ElementData>(&node.data);
    if (!is_element_type(node.node_type) || data == nullptr)
        wrong_type(node, " read as an element");
    return *data;
}

ElementData& as_element_mut(std::vector<ParseNode>& nodes, uint32_t index) {
    node_at(nodes, index);
    ParseNode& node = nodes[index];
    auto* data = std::get_if<ElementData>(&node.data);
    if (!is_element_type(node.node_type) || data == nullptr)
        vireolay::invariant_failed("a node read as an element");
    return *data;
}

const TextData& as_text(const std::vector<ParseNode>& nodes, uint32_t index) {
    const ParseNode& node = node_at(nodes, index);
    const auto* data = std::get_if<TextData>(&node.data);
    if (!is_text_type(node.node_type) || data == nullptr) wrong_type(node, " read as text");
    return *data;
}

std::string_view data_vl_id(const std::vector<ParseNode>& nodes, uint32_t index) {
    const ParseNode& node = node_at(nodes, index);
    if (!is_element_type(node.node_type)) return {};
    static constexpr std::string_view kName = "data-vl-id";
    for (const ParseAttribute& attribute : as_element(nodes, index).attributes) {
        if (html::equals_ignoring_ascii_case(cut_at_nul(attribute.name), kName))
            return cut_at_nul(attribute.value);
    }
    return {};
}

}  // namespace vireolay::html_parser
