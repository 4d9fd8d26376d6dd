#pragma once
// Selector queries over a layout document and the node ids that the widget's
// elements carry into it in their "data-mwid" attribute.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "vireolay/cascade/match.h"
#include "vireolay/css_selector/selector.h"
#include "vireolay/document/document.h"
#include "vireolay/string_id/string_table.h"

namespace renderer {

// The context of one query: `steps` is the document's selector-step counter
// when the query runs within the step budget, null otherwise; the pruning
// and wide-sibling switches are the cascade's.
using QueryContext = vireolay::cascade::MatchContext;

// A context over `document`; with `budgeted` the query charges the
// document's step counter, which it never resets.
QueryContext query_context(vireolay::Document& document, const vireolay::StringTable& names,
                           bool budgeted);

// Appends every element of the subtree of `start`, `start` included, that
// matches `selector`, in document order. Entries that are not element boxes
// never match and their subtrees are not entered. Once the step counter has
// passed the budget nothing more matches, so the answer is a prefix of the
// true one.
void select_all(const QueryContext& context, vireolay::ElementId start,
                const vireolay::Selector& selector, std::vector<uint32_t>& out);

// The lenient integer reading of an attribute text: leading white space, an
// optional sign, decimal digits; clamped to 64 bits; 0 without digits;
// anything after the digits is ignored. Never fails.
int64_t parse_html_integer(std::string_view text);

inline constexpr std::string_view kNodeIdAttribute = "data-mwid";

// Shadow-node id to the layout element that carries it.
using NodeMap = std::map<int64_t, vireolay::ElementId>;

// The node map of `document`: every element that matches "[data-mwid]", in
// document order, filed under its id read up to the first NUL byte; a later
// element with the same id replaces an earlier one. Empty without a root.
NodeMap build_node_map(vireolay::Document& document, vireolay::StringTable& names);

// The shadow-node id an element carries in "data-mwid", read as the node
// map reads it; nothing without the attribute.
std::optional<int64_t> node_id_of(const vireolay::Element& element);

}  // namespace renderer
