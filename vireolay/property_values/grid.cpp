// The grid properties: each longhand is checked and kept as written for the
// computed style to read; the shorthands are split into their longhands so
// that the cascade orders each one.

#include <array>

#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/property_values/handlers.h"

namespace vireolay::style {
namespace {

using Values = std::vector<ComponentValue>;

ComponentValue ident(std::string_view text) {
    return css_tokenizer::make_token(css_kind::kIdent, std::string(text));
}

bool is_word(const ComponentValue& v, std::string_view word) {
    return css_parser::ident_text(v) == word;
}

bool valid_tracks(const Values& v) {
    GridTrackList unused;
    return css_effects::parse_grid_tracks(v.data(), v.size(), unused);
}

// grid-template-rows and grid-template-columns: none or a track list.
bool valid_template_tracks(const Values& v) {
    return !v.empty() && valid_tracks(v);
}

// grid-auto-rows and grid-auto-columns: one or more track sizes.
bool valid_auto_tracks(const Values& v) {
    if (v.empty()) return false;
    GridTrack unused;
    for (const ComponentValue& t : v) {
        if (!css_effects::parse_grid_track_size(t, unused)) return false;
    }
    return true;
}

// An explicit track list as the columns of the grid-template form with
// areas: no auto-repeated group.
bool valid_explicit_tracks(const Values& v) {
    GridTrackList list;
    return !v.empty() && css_effects::parse_grid_tracks(v.data(), v.size(), list) &&
           list.auto_index < 0 && !(v.size() == 1 && is_word(v[0], "none"));
}

void store_raw(const PropertyCall& call, std::string_view longhand, Values v) {
    call.store_value(longhand, CssValue::raw(std::move(v)));
}

// The three longhands of a grid-template value; false when it is not
// valid. Either none, rows / columns, or rows of area strings, each with
// its size and line names, and then the columns after a "/".
bool expand_template(const PropertyCall& call, const Values& v, Values& rows, Values& columns,
                     Values& areas) {
    if (v.size() == 1 && is_word(v[0], "none")) {
        rows = columns = areas = {ident("none")};
        return true;
    }
    size_t slash = v.size();
    for (size_t i = 0; i < v.size(); ++i) {
        if (!css_parser::is_delim(v[i], '/')) continue;
        if (slash != v.size()) return false;
        slash = i;
    }
    bool strings = false;
    for (const ComponentValue& c : v) strings = strings || c.kind == css_kind::kString;
    if (!strings) {
        if (slash == v.size()) return false;
        rows.assign(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(slash));
        columns.assign(v.begin() + static_cast<std::ptrdiff_t>(slash) + 1, v.end());
        areas = {ident("none")};
        return valid_template_tracks(rows) && valid_template_tracks(columns);
    }
    // [ names? string size? names? ]+: the names after one row and before the
    // next name the same line, so they join into one bracket.
    rows.clear();
    areas.clear();
    size_t i = 0;
    while (i < slash) {
        if (v[i].kind == css_kind::kBracketBlock) {
            if (!rows.empty() && rows.back().kind == css_kind::kBracketBlock) return false;
            rows.push_back(v[i++]);
        }
        if (i >= slash || v[i].kind != css_kind::kString) return false;
        areas.push_back(v[i++]);
        if (i < slash && v[i].kind != css_kind::kBracketBlock && v[i].kind != css_kind::kString) {
            GridTrack size;
            if (!css_effects::parse_grid_track_size(v[i], size)) return false;
            rows.push_back(v[i++]);
        } else {
            rows.push_back(ident("auto"));
        }
        if (i < slash && v[i].kind == css_kind::kBracketBlock) {
            rows.push_back(v[i++]);
            if (i < slash && v[i].kind == css_kind::kBracketBlock) {
                ComponentValue& joined = rows.back();
                joined.children.insert(joined.children.end(), v[i].children.begin(),
                                       v[i].children.end());
                ++i;
            }
        }
    }
    GridTemplateAreas checked;
    if (!css_effects::parse_grid_template_areas(areas.data(), areas.size(), checked, call.names))
        return false;
    if (!valid_tracks(rows)) return false;
    if (slash == v.size()) {
        columns = {ident("none")};
        return true;
    }
    columns.assign(v.begin() + static_cast<std::ptrdiff_t>(slash) + 1, v.end());
    return valid_explicit_tracks(columns);
}

// "auto-flow" and "dense" in either order at the front of `side`: the
// flow's words and the track sizes after them; false without auto-flow.
bool split_auto_flow(const Values& side, bool column, Values& flow, Values& sizes) {
    bool auto_flow = false, dense = false;
    size_t i = 0;
    for (; i < side.size() && i < 2; ++i) {
        if (is_word(side[i], "auto-flow") && !auto_flow) {
            auto_flow = true;
        } else if (is_word(side[i], "dense") && !dense) {
            dense = true;
        } else {
            break;
        }
    }
    if (!auto_flow) return false;
    flow = {ident(column ? "column" : "row")};
    if (dense) flow.push_back(ident("dense"));
    sizes.assign(side.begin() + static_cast<std::ptrdiff_t>(i), side.end());
    if (sizes.empty()) sizes = {ident("auto")};
    return true;
}

void parse_grid_template(const PropertyCall& call) {
    Values rows, columns, areas;
    if (!expand_template(call, call.value, rows, columns, areas)) return;
    store_raw(call, "grid-template-rows", std::move(rows));
    store_raw(call, "grid-template-columns", std::move(columns));
    store_raw(call, "grid-template-areas", std::move(areas));
}

// grid: a grid-template value with the auto tracks and flow at their
// initial values, or the rows / an auto flow of columns, or an auto flow
// of rows / the columns.
void parse_grid(const PropertyCall& call) {
    const Values& v = call.value;
    Values rows, columns, areas, flow = {ident("row")}, auto_rows = {ident("auto")},
                                 auto_columns = {ident("auto")};
    if (!expand_template(call, v, rows, columns, areas)) {
        size_t slash = v.size();
        for (size_t i = 0; i < v.size(); ++i) {
            if (css_parser::is_delim(v[i], '/')) slash = i;
        }
        if (slash == v.size()) return;
        const Values left(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(slash));
        const Values right(v.begin() + static_cast<std::ptrdiff_t>(slash) + 1, v.end());
        areas = {ident("none")};
        if (split_auto_flow(left, false, flow, auto_rows)) {
            rows = {ident("none")};
            columns = right;
            if (!valid_auto_tracks(auto_rows) || !valid_template_tracks(columns)) return;
        } else if (split_auto_flow(right, true, flow, auto_columns)) {
            rows = left;
            columns = {ident("none")};
            if (!valid_auto_tracks(auto_columns) || !valid_template_tracks(rows)) return;
        } else {
            return;
        }
    }
    store_raw(call, "grid-template-rows", std::move(rows));
    store_raw(call, "grid-template-columns", std::move(columns));
    store_raw(call, "grid-template-areas", std::move(areas));
    store_raw(call, "grid-auto-rows", std::move(auto_rows));
    store_raw(call, "grid-auto-columns", std::move(auto_columns));
    store_raw(call, "grid-auto-flow", std::move(flow));
}

void parse_placement(const PropertyCall& call, size_t parts) {
    std::array<Values, 4> longhands;
    if (!css_effects::expand_grid_placement(call.value.data(), call.value.size(), parts, longhands,
                                            call.names))
        return;
    static constexpr std::array<std::string_view, 4> kArea = {"grid-row-start", "grid-column-start",
                                                              "grid-row-end", "grid-column-end"};
    if (parts == 4) {
        for (size_t k = 0; k < 4; ++k) store_raw(call, kArea[k], std::move(longhands[k]));
        return;
    }
    const bool row = call.name == "grid-row";
    store_raw(call, row ? "grid-row-start" : "grid-column-start", std::move(longhands[0]));
    store_raw(call, row ? "grid-row-end" : "grid-column-end", std::move(longhands[1]));
}

}  // namespace

bool parse_grid_value(const PropertyCall& call) {
    const std::string_view name = call.name;
    const Values& v = call.value;
    if (name == "grid-template-columns" || name == "grid-template-rows") {
        if (valid_template_tracks(v)) store_raw(call, name, v);
    } else if (name == "grid-auto-rows" || name == "grid-auto-columns") {
        if (valid_auto_tracks(v)) store_raw(call, name, v);
    } else if (name == "grid-template-areas") {
        GridTemplateAreas unused;
        if (css_effects::parse_grid_template_areas(v.data(), v.size(), unused, call.names))
            store_raw(call, name, v);
    } else if (name == "grid-auto-flow") {
        if (css_effects::parse_grid_auto_flow(v.data(), v.size())) store_raw(call, name, v);
    } else if (name == "grid-row-start" || name == "grid-row-end" || name == "grid-column-start" ||
               name == "grid-column-end") {
        GridLine unused;
        if (css_effects::parse_grid_edge(v.data(), v.size(), unused, call.names,
                                         name.ends_with("-end"))) {
            store_raw(call, name, v);
        }
    } else if (name == "grid-row" || name == "grid-column") {
        parse_placement(call, 2);
    } else if (name == "grid-area") {
        parse_placement(call, 4);
    } else if (name == "grid-template") {
        parse_grid_template(call);
    } else if (name == "grid") {
        parse_grid(call);
    } else {
        return false;
    }
    return true;
}

}  // namespace vireolay::style
