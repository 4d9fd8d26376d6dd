// Applies arbitrary bytes as a style sheet (once as the document's own
// sheet, once as the master sheet) to a small fixed document, replays the
// recorded rules, and checks what every cascade pass must leave behind: no
// pass still open, at most 256 recorded rules an element, parent and child
// links that agree, and a generated-content charge that equals what the
// generated boxes hold and stays within its budget. The same bytes as a
// style attribute go through the shared cache of declaration texts twice
// (a miss, then hits) and must give the same declarations both times.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/css_viewport.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/document/build.h"

namespace {

using namespace vireolay;

constexpr std::string_view kPage =
    "<!DOCTYPE html><html lang=en><body class='a b'><div id=x><p>one <a href=#>two</a></p>"
    "<ul><li class=a>1<li>2<li id=l>3</ul><q>q <q>r</q></q><input type=checkbox checked>"
    "<table><tr><td>c</td></tr></table><!-- c --><span title=t>s</span><p></p></div></body></html>";

void check(const Document& d) {
    if (d.rule_application_depth != 0 || d.restyle_depth != 0) std::abort();
    int64_t nodes = 0;
    uint64_t bytes = 0;
    for (ElementId id = 0; id < d.elements.size(); ++id) {
        const Element& e = d.elements[id];
        if (e.matched_rules.size() > kMaxMatchedRules) std::abort();
        for (const ElementId child : e.children) {
            if (child >= d.elements.size() || d.elements[child].parent != id) std::abort();
        }
        if (e.kind == ElementKind::Before || e.kind == ElementKind::After) {
            if (e.content.nodes < 0) std::abort();
            nodes += e.content.nodes;
            bytes += e.content.bytes;
        }
    }
    if (nodes != d.generated_nodes || bytes != d.generated_bytes) std::abort();
    if (d.generated_nodes > cascade::kMaxGeneratedNodes ||
        d.generated_bytes > cascade::kMaxGeneratedBytes)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::shared_ptr<StringTable> names = string_id::new_table();
    const std::string sheet(reinterpret_cast<const char*>(data), size);
    DocumentContainer container{nullptr, &fuzz::kViewportContainerOps};
    PatchOptions options;
    options.names = names.get();
    options.container = &container;

    CreationStages stages;
    use_html_parser(stages);
    cascade::use_cascade(stages);
    stages.context = &sheet;
    stages.init_html_tag = [](const void* context, Document& d, const PatchOptions&, ElementId) {
        d.sheet_sources.push_back(
            SheetSource{*static_cast<const std::string*>(context), "base/", ""});
    };
    for (const bool as_master : {false, true}) {
        Document d = Document::create_from_html(kPage, as_master ? std::string_view(sheet) : "p {}",
                                                options, stages);
        check(d);
        if (!d.root) std::abort();
        cascade::reapply_rules(d, options, *d.root);
        check(d);
        cascade::parse_style_attributes(d, options);
        check(d);
    }

    static cascade::StyleTextCache cache;
    DeclarationStore first;
    DeclarationStore second;
    cascade::set_style_text(first, *names, cache, sheet, &container);
    cascade::set_style_text(second, *names, cache, sheet, &container);
    if (first.declarations.size() != second.declarations.size() ||
        first.next_order != second.next_order)
        std::abort();
    for (const auto& [property, declaration] : first.declarations) {
        const auto other = second.declarations.find(property);
        if (other == second.declarations.end() || other->second.order != declaration.order ||
            other->second.important != declaration.important ||
            other->second.value.tag() != declaration.value.tag()) {
            std::abort();
        }
        if (declaration.order < 1 || declaration.order > static_cast<uint32_t>(first.next_order))
            std::abort();
    }
    return 0;
}
