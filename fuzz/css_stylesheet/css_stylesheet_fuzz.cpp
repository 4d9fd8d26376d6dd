// Feeds arbitrary bytes to the style-sheet parser (with a host that serves
// the input itself to every @import), evaluates the media records it made,
// and runs the colour, gradient, value-item and folding parsers over every
// declared value. Checks the sheet's invariants: orders count up, every
// entry has its rule and its specificity matches a fresh computation.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vireolay/css_effects/css_effects.h"
#include "vireolay/gradient/gradient.h"
#include "vireolay/style/value_items.h"
#include "vireolay/stylesheet/stylesheet.h"
#include "vireolay/web_color/web_color.h"

namespace {

using namespace vireolay;

// Owns the bytes. The host's self pointer and the view given to the parser both refer to it, so it
// must outlive the parse.
struct Input {
    std::string text;
};

// The slots are filled by position, so their order must follow StyleHostOps. The name callback
// answers "#123" when the length divides by three and the name itself otherwise: "red" becomes
// "#123", "blue" stays "blue".
const StyleHostOps kOps = {
    nullptr,
    [](void* self, std::string_view, std::string& base) {
        // Whatever address is asked for, the same text comes back, so a sheet with one working
        // @import imports itself again and again until the parser stops it.
        base = "fuzz/";
        return static_cast<Input*>(self)->text;
    },
    nullptr,
    [](void*, std::string_view name) { return std::string(name.size() % 3 == 0 ? "#123" : name); },
    nullptr,
};

void exercise_values(StringTable& names, const std::vector<ComponentValue>& values) {
    // Names of even length resolve to "red" and others to themselves, so both a changed and an
    // unchanged answer occur.
    const ColorResolver resolver{nullptr, [](void*, std::string_view name) {
                                     return std::string(name.size() % 2 == 0 ? "red" : name);
                                 }};
    for (const ComponentValue& v : values) {
        (void)web_color::parse_any(names, v, &resolver);
        (void)gradient::parse(names, v, nullptr);
        (void)css_effects::resolve_color_mix(names, v, nullptr);
    }
    // The cursor goes back to 0 before each parser that takes one, so each starts at the first
    // value wherever the last one stopped.
    size_t cursor = 0;
    CssLength x, y;
    (void)style::parse_position(values, cursor, x, y, true);
    cursor = 0;
    (void)style::parse_background_size(values, cursor, x, y);
    (void)style::parse_border_items(names, values, nullptr);
    cursor = 0;
    Dimension d;
    (void)css_effects::fold_sum(values, cursor, d, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::shared_ptr<StringTable> names = string_id::new_table();
    Input input{std::string(reinterpret_cast<const char*>(data), size)};
    StyleHost host;
    host.self = &input;
    host.ops = &kOps;
    stylesheet::SheetParseContext context;
    context.environment.names = names.get();
    context.environment.host = &host;
    context.features.width = 800;
    context.features.height = 600;
    // The length picks the mode: 6 bytes give 1, 7 bytes give 0.
    context.document_mode = size % 3 == 0 ? 1 : 0;
    stylesheet::Stylesheet sheet;
    stylesheet::Stylesheet::parse(sheet, std::string_view(input.text), "", context, nullptr, true);
    // Both depths must be back at zero, however the nested imports and blocks ended.
    if (sheet.layer_depth != 0 || context.nesting != 0) std::abort();
    (void)media_query::reevaluate(context.media_records, *names, context.features);
    for (size_t i = 0; i < sheet.entries.size(); ++i) {
        const Selector& entry = *sheet.entries[i];
        // Orders start at 0 and have no gaps, so they equal the index. The rule pointer is tested
        // here because the loop below dereferences it.
        if (entry.order != i || !entry.style) std::abort();
        // Recomputed on a copy, since doing it in place would overwrite the stored value it is
        // compared with.
        Selector copy = entry;
        css_selector::compute_specificity(copy);
        if (!(copy.specificity == entry.specificity)) std::abort();
        for (const auto& [property, declared] : entry.style->store().declarations) {
            (void)property;
            // The environment was given no property parser, so the declared values are still the
            // raw component values that as_raw reads.
            exercise_values(*names, declared.value.as_raw());
        }
    }
    return 0;
}
