// Versions of one document, separated by NUL bytes. The first is built;
// each later one is given to the update. A taken update must give the
// elements and computed values that a new build of that version gives; a
// refused one must leave the document as a build of the version it shows.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/cascade/cascade.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"
#include "vireolay/patch/holes.h"
#include "vireolay/patch/update.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/test_container.h"
#include "vireolay/string_id/string_table.h"

using namespace vireolay;

namespace {

// The selectors depend on tag, class, attribute, ancestor and parent, so an edit to any of these
// can change which rules match an element, or its descendants, without touching their own markup.
constexpr std::string_view kSheet =
    "p { margin: 2px } .a { color: red } .b span { padding: 1px } div > span { font-size: 20px }"
    " .x::before { content: 'x' } [title] { color: blue }";

// First builds and comparison builds both come through here with the same sheet and stages, so a
// difference between two descriptions points to the update path.
Document create(std::string_view html, const PatchOptions& options) {
    CreationStages stages;
    testing_support::use_every_stage(stages);
    patch::use_hole_discovery(stages);
    return Document::create_from_html(html, kSheet, options, stages);
}

// Appends the subtree in document order. The braces around the children make nesting part of the
// text, so a child that turns into a sibling shows up. Tags are resolved through names, which must
// be the table the document was built with.
void describe(const Document& d, StringTable& names, ElementId id, std::string& out) {
    const Element& e = d.at(id);
    out += std::to_string(static_cast<int>(e.kind));
    if (is_element_box(e.kind)) {
        out += "<" + *string_id::resolve(names, e.tag) + ">";
        for (const auto& [name, value] : e.attributes) out += " " + name + "=" + value;
        const ElementStyle& s = e.style;
        out += " " + std::to_string(s.display) + " " + std::to_string(s.color.red) + " " +
               std::to_string(font_size_px(s));
    } else {
        out += "'" + e.text + "'";
    }
    out += "{";
    for (const ElementId child : e.children) describe(d, names, child, out);
    out += "}";
}

std::string describe(const Document& d, StringTable& names) {
    std::string out;
    if (d.root) describe(d, names, *d.root, out);
    return out;
}

// Gives the markup the document now stands for. With usable holes it is put together from the
// pieces, which needs one more literal than holes: literals "<p>" and "</p>" around a hole "hi"
// give "<p>hi</p>".
std::string shown(const Document& d) {
    if (d.holes_usable == 0) return d.source;
    std::string out = d.literals.front();
    for (size_t i = 0; i < d.holes.size(); ++i) out += d.holes[i].value + d.literals[i + 1];
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> versions;
    for (size_t start = 0;;) {
        const size_t end = input.find('\0', start);
        versions.push_back(input.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // Stops at four versions and ignores the rest. Empty input still gives one empty version,
        // so front() below is valid; a NUL at the end adds an empty last version.
        if (end == std::string_view::npos || versions.size() == 4) break;
        start = end + 1;
    }
    static std::shared_ptr<StringTable> names;
    static uint32_t uses = 0;
    // The table is shared between runs and replaced from time to time, so names from old inputs
    // don't pile up. This has to come before the documents, which are built with a raw pointer to
    // it.
    if (!names || ++uses % 256 == 0) names = string_id::new_table();
    PatchOptions options;
    options.names = names.get();
    options.literal_updates = 1;
    options.structural_updates = 1;
    options.split_text_edits = 1;
    options.class_edits = 1;
    options.paint_only_option = 1;
    options.style_diff_option = 1;
    options.in_place_start = 1;
    // The parity of the input length switches these four options together: odd lengths turn them
    // on, even lengths off.
    options.render_item_fast_path = static_cast<uint8_t>(size & 1);
    options.keep_layout = options.render_item_fast_path;
    options.simple_style = options.render_item_fast_path;
    options.class_cache = options.render_item_fast_path;

    Document document = create(versions.front(), options);
    for (size_t i = 1; i < versions.size(); ++i) {
        // Taken before the update, because after a refusal this is the version the document must
        // still match.
        const std::string before = shown(document);
        uint8_t changed = 0;
        const bool taken = patch::update_from_html(document, options, versions[i], changed);
        if (taken && shown(document) != versions[i]) std::abort();
        if (!taken && changed != 0) std::abort();
        const Document fresh = create(taken ? std::string(versions[i]) : before, options);
        if (describe(document, *names) != describe(fresh, *names)) std::abort();
        // After a refusal the next round must still start from this version. If B is refused in A,
        // B, C, the document is checked against A, rebuilt as B, and then updated to C.
        if (!taken) document = create(versions[i], options);
    }
    return 0;
}
