/*
 * Maps a shorthand property's id to the ids of the longhands it sets. Two constant tables hold the
 * rows as text, one keyed by numeric id and one by built-in name. The first lookup turns both into
 * a single list of ids, which it and later lookups scan from the front. No string table is passed
 * in, so the rows can only use names whose ids are fixed in advance. Callers get the longhands in
 * the order the row lists them.
 */
#include <array>

#include "vireolay/base/invariant.h"
#include "vireolay/style/value_items.h"

namespace vireolay::style {
namespace {

// The key is the bare number, so a row is right only while the built-in numbering gives that
// number to the intended name. The tests tie 202 to "margin" this way; renumbering the built-in
// names means changing these keys too.
struct Shorthand {
    StringId id;
    std::vector<std::string_view> longhands;
};

// Shorthands named by their built-in name rather than their id.
struct NamedShorthand {
    // Views of string literals, which live as long as the program, so the rows own no text and
    // cannot dangle.
    std::string_view name;
    std::vector<std::string_view> longhands;
};

// The rows are flat: "border-radius" lists the eight -x and -y radii, not the four corner
// shorthands, because the lookup does not expand its result again. A new shorthand made of other
// shorthands has to spell out the final longhands in the same way.
const std::vector<NamedShorthand>& named_table() {
    static const std::vector<NamedShorthand> rows = {
        {"border-top-left-radius", {"border-top-left-radius-x", "border-top-left-radius-y"}},
        {"border-top-right-radius", {"border-top-right-radius-x", "border-top-right-radius-y"}},
        {"border-bottom-right-radius",
         {"border-bottom-right-radius-x", "border-bottom-right-radius-y"}},
        {"border-bottom-left-radius",
         {"border-bottom-left-radius-x", "border-bottom-left-radius-y"}},
        {"border-radius",
         {"border-top-left-radius-x", "border-top-left-radius-y", "border-top-right-radius-x",
          "border-top-right-radius-y", "border-bottom-right-radius-x",
          "border-bottom-right-radius-y", "border-bottom-left-radius-x",
          "border-bottom-left-radius-y"}},
        {"border-start-start-radius",
         {"border-start-start-radius-x", "border-start-start-radius-y"}},
        {"border-start-end-radius", {"border-start-end-radius-x", "border-start-end-radius-y"}},
        {"border-end-start-radius", {"border-end-start-radius-x", "border-end-start-radius-y"}},
        {"border-end-end-radius", {"border-end-end-radius-x", "border-end-end-radius-y"}},
        {"border-inline-start",
         {"border-inline-start-width", "border-inline-start-style", "border-inline-start-color"}},
        {"border-inline-end",
         {"border-inline-end-width", "border-inline-end-style", "border-inline-end-color"}},
        {"margin-inline", {"margin-inline-start", "margin-inline-end"}},
        {"padding-inline", {"padding-inline-start", "padding-inline-end"}},
        {"inset-inline", {"inset-inline-start", "inset-inline-end"}},
        {"border-inline-width", {"border-inline-start-width", "border-inline-end-width"}},
        {"border-inline-style", {"border-inline-start-style", "border-inline-end-style"}},
        {"border-inline-color", {"border-inline-start-color", "border-inline-end-color"}},
        {"border-inline",
         {"border-inline-start-width", "border-inline-start-style", "border-inline-start-color",
          "border-inline-end-width", "border-inline-end-style", "border-inline-end-color"}},
        {"grid-row", {"grid-row-start", "grid-row-end"}},
        {"grid-column", {"grid-column-start", "grid-column-end"}},
        {"grid-area", {"grid-row-start", "grid-column-start", "grid-row-end", "grid-column-end"}},
        {"grid-template", {"grid-template-rows", "grid-template-columns", "grid-template-areas"}},
        {"grid",
         {"grid-template-rows", "grid-template-columns", "grid-template-areas", "grid-auto-rows",
          "grid-auto-columns", "grid-auto-flow"}},
    };
    return rows;
}

// Rows may overlap: 159 holds twelve longhands grouped as widths, styles and colours, and 160, 161
// and 162 each hold one of those groups of four, while 166 to 169 cut the same twelve by side.
const std::vector<Shorthand>& table() {
    static const std::vector<Shorthand> rows = {
        {146,
         {"background-color", "background-position-x", "background-position-y", "background-repeat",
          "background-attachment", "background-image", "background-image-baseurl",
          "background-size", "background-origin", "background-clip"}},
        {159,
         {"border-top-width", "border-right-width", "border-bottom-width", "border-left-width",
          "border-top-style", "border-right-style", "border-bottom-style", "border-left-style",
          "border-top-color", "border-right-color", "border-bottom-color", "border-left-color"}},
        {160,
         {"border-top-width", "border-right-width", "border-bottom-width", "border-left-width"}},
        {161,
         {"border-top-style", "border-right-style", "border-bottom-style", "border-left-style"}},
        {162,
         {"border-top-color", "border-right-color", "border-bottom-color", "border-left-color"}},
        {166, {"border-top-width", "border-top-style", "border-top-color"}},
        {167, {"border-right-width", "border-right-style", "border-right-color"}},
        {168, {"border-bottom-width", "border-bottom-style", "border-bottom-color"}},
        {169, {"border-left-width", "border-left-style", "border-left-color"}},
        {197,
         {"list-style-image", "list-style-image-baseurl", "list-style-position",
          "list-style-type"}},
        {202, {"margin-top", "margin-right", "margin-bottom", "margin-left"}},
        {207, {"padding-top", "padding-right", "padding-bottom", "padding-left"}},
        {212,
         {"font-style", "font-variant", "font-variant-numeric", "font-weight", "font-size",
          "line-height", "font-family"}},
        {219,
         {"text-decoration-color", "text-decoration-line", "text-decoration-style",
          "text-decoration-thickness"}},
        {224, {"text-emphasis-style", "text-emphasis-color"}},
        {265, {"flex-grow", "flex-shrink", "flex-basis"}},
        {266, {"flex-direction", "flex-wrap"}},
    };
    return rows;
}

}  // namespace

std::span<const StringId> shorthand_longhands(StringId property) {
    // Every longhand is a built-in name, so its id is the same in every table.
    static const std::vector<std::pair<StringId, std::vector<StringId>>> ids = [] {
        // This initializer runs once, on the first call, and the language makes other threads that
        // arrive meanwhile wait for it. After that the list is only read, so lookups need no lock.
        std::vector<std::pair<StringId, std::vector<StringId>>> rows;
        const auto builtin = [](std::string_view name) {
            const StringId id = string_id::builtin_id(name);
            // An id at or past kBuiltinCount is not a built-in one and could not be shared between
            // tables. The check covers all rows during the first call, so a misspelt name shows up
            // on whichever lookup comes first, not just on a lookup of its own row.
            if (id >= names::kBuiltinCount)
                invariant_failed("style::shorthand_longhands: a built-in name");
            return id;
        };
        const auto ids_of = [&](const std::vector<std::string_view>& names) {
            std::vector<StringId> longhands;
            for (std::string_view name : names) longhands.push_back(builtin(name));
            return longhands;
        };
        // Numbered rows go in before named ones. The scan below stops at the first match, so if an
        // id stood in both tables the numbered row would win.
        for (const Shorthand& row : table()) rows.emplace_back(row.id, ids_of(row.longhands));
        for (const NamedShorthand& row : named_table())
            rows.emplace_back(builtin(row.name), ids_of(row.longhands));
        return rows;
    }();
    // The returned span points into the static list, so callers may keep it without copying.
    for (const auto& [id, longhands] : ids) {
        if (id == property) return longhands;
    }
    // An empty span covers both a plain longhand such as "margin-top" and a shorthand without a
    // row, such as "outline"; callers cannot tell the two apart from the result.
    return {};
}

}  // namespace vireolay::style
