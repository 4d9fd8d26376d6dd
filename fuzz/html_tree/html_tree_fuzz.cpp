// Arbitrary bytes through the whole HTML parser and the layout-element
// builder. The target checks the shape of the parse tree (every inserted
// node listed once, at its index, under its parent; spans inside the input;
// the open-element cap) and that the built document respects its caps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "vireolay/document/build.h"
#include "vireolay/html_parser/mod.h"

using namespace vireolay;
using namespace vireolay::html_parser;

namespace {

void check_span(const SourceSpan& span, size_t size) {
    if (span.present != 0 && span.offset + static_cast<uint64_t>(span.length) > size) std::abort();
}

void check_tree(const ParseOutput& out, size_t size) {
    if (out.nodes.empty() || out.nodes[0].node_type != NodeType::Document) std::abort();
    std::vector<uint8_t> listed(out.nodes.size(), 0);
    uint32_t max_depth = 0;
    for (uint32_t i = 0; i < out.nodes.size(); ++i) {
        const ParseNode& n = out.nodes[i];
        const NodeList* children = nullptr;
        if (const auto* d = std::get_if<DocumentData>(&n.data)) children = &d->children;
        if (const auto* e = std::get_if<ElementData>(&n.data)) {
            children = &e->children;
            check_span(e->start_tag, size);
            check_span(e->end_tag, size);
            for (const ParseAttribute& a : e->attributes) check_span(a.value_span, size);
        }
        if (const auto* t = std::get_if<TextData>(&n.data)) check_span(t->text_span, size);
        if (children == nullptr) continue;
        for (uint32_t k = 0; k < children->size(); ++k) {
            const uint32_t c = (*children)[k];
            if (c >= out.nodes.size() || listed[c] || !out.nodes[c].parent ||
                *out.nodes[c].parent != i || out.nodes[c].index_in_parent != k)
                std::abort();
            listed[c] = 1;
        }
    }
    for (uint32_t i = 1; i < out.nodes.size(); ++i) {
        if (out.nodes[i].parent && !listed[i]) std::abort();
        // Depth of the inserted nodes: bounded by the open-element cap.
        uint32_t depth = 0;
        for (std::optional<uint32_t> p = out.nodes[i].parent; p; p = out.nodes[*p].parent)
            if (++depth > out.nodes.size()) std::abort();  // a cycle
        if (depth > max_depth) max_depth = depth;
    }
    if (max_depth > 410) std::abort();
    if (out.root &&
        (out.nodes[*out.root].node_type != NodeType::Element || out.nodes[*out.root].parent != 0u))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    const ParseOutput out = parse(source);
    check_tree(out, size);

    // Seeding a table costs more than a small parse; one serves many inputs,
    // and a fresh one keeps the names of arbitrary tags from piling up.
    static std::shared_ptr<StringTable> names;
    static uint32_t uses = 0;
    if (!names || ++uses % 1024 == 0) names = string_id::new_table();
    PatchOptions options;
    options.names = names.get();
    CreationStages stages;
    use_html_parser(stages);
    const Document document = Document::create_from_html(source, "", options, stages);
    if (document.elements_built > kMaxElementBoxes || document.build_depth != 0) std::abort();
    if (document.root && document.at(*document.root).parent) std::abort();
    return 0;
}
