#pragma once
// The user-agent style sheet every layout document starts from: the layout
// engine's master sheet, the form-control sheet and the widget profile's
// sheet with the theme's variables resolved, joined in that order.

#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "vireolay/document/document.h"
#include "widget/renderer/element_query.h"

namespace document {
class DrawingContainer;
}

namespace renderer {

using ThemeVariable = std::pair<std::string, std::string>;

// The layout document the renderer keeps and what its loads remember.
struct LoadState {
    uint64_t load_count = 0;
    std::string ua_sheet;  // given to every new document
    int32_t height = 0;
    float width = 0;
    uint32_t font_handle_baseline = 0;
    uint8_t loaded = 0;
    uint8_t viewport_units = 0;
    // The text of the last load has an @media rule that asks for the
    // viewport's height, aspect ratio or orientation.
    uint8_t height_media = 0;
    uint8_t patched = 0;
};

struct DocumentState {
    LoadState load;
    NodeMap node_map;
    std::unique_ptr<vireolay::Document> document;
    // Every new document takes the front spare id, else the counter's new
    // value; the counter advances for every new document either way.
    uint64_t document_id = 0;
    std::deque<uint64_t> spare_document_ids;
    uint64_t document_counter = 0;
    uint64_t documents_built = 0;
    // The nodes whose elements carried the hover and the pressed state when
    // the document was last updated in place; 0 when none did, or when the
    // update took the state away.
    int64_t hover_node = 0;
    int64_t active_node = 0;
};

// The master sheet, read once per process out of the embedded header.
const std::string& master_css_text();
// The profile's "tables"."uaStylesheet", read once per process; empty when
// the profile does not hold one.
const std::string& profile_ua_stylesheet();
// The form-control sheet.
std::string_view form_control_css();

// The text with every var() reference to a theme variable replaced by its
// value, else by its fallback; references to neither stay as written, and
// inserted texts are not scanned again. An unterminated reference leaves
// the rest unchanged.
std::string substitute_theme_variables(std::string_view text,
                                       std::span<const ThemeVariable> variables);

std::string join_texts(std::string_view a, std::string_view b, std::string_view c);

// Assembles the sheet for `variables` and installs it when it differs from
// the one in use: the node map is emptied, the document dropped with its
// font handles (through `container` when there is one) and the next load
// builds a new document. Answers whether the sheet changed.
bool rebuild_ua_sheet(DocumentState& state, document::DrawingContainer* container,
                      std::span<const ThemeVariable> variables);

namespace detail {
// The text of the raw string literal that follows "master_css" in a
// source-header text, carriage returns before line feeds removed; empty
// when there is none.
std::string extract_master_css(std::string_view header);
// "tables"."uaStylesheet" of a profile text; empty when missing.
std::string read_profile_ua_stylesheet(std::string_view profile);
}  // namespace detail

}  // namespace renderer
