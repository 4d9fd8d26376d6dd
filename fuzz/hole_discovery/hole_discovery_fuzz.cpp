// HTML in; the document is built with hole discovery. Usable holes must be
// in source order, within the source, and joined with the literal pieces
// give the source back; every hole must be listed under its node.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "vireolay/document/build.h"
#include "vireolay/patch/holes.h"
#include "vireolay/string_id/string_table.h"

using namespace vireolay;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    static std::shared_ptr<StringTable> names;
    static uint32_t uses = 0;
    if (!names || ++uses % 1024 == 0) names = string_id::new_table();
    PatchOptions options;
    options.names = names.get();
    CreationStages stages;
    use_html_parser(stages);
    patch::use_hole_discovery(stages);
    Document document = Document::create_from_html(source, "", options, stages);
    if (document.holes_usable == 0) return 0;
    if (document.literals.size() != document.holes.size() + 1) std::abort();
    std::string joined;
    for (size_t i = 0; i < document.holes.size(); ++i) {
        joined += document.literals[i];
        const Hole& hole = document.holes[i];
        joined += hole.value;
        const auto listed = document.holes_by_node.find(hole.node);
        if (listed == document.holes_by_node.end()) std::abort();
        if (hole.is_text == 0 && !hole.element) std::abort();
        if (hole.is_text != 0 && hole.text_elements.empty()) std::abort();
    }
    joined += document.literals.back();
    if (joined != source) std::abort();
    // Discovery again over the same tree gives the same holes.
    const size_t holes = document.holes.size();
    patch::finish_build(document);
    if (document.holes_usable == 0 || document.holes.size() != holes) std::abort();
    return 0;
}
