#pragma once

// Element set-up by tag: what an element's HTML tag carries beyond the
// style sheets. Presentational attributes become declarations queued for
// the inline-style pass (they rank between the master sheet and the
// author's sheets), images record their source, base, title and link
// elements talk to the container, style and link elements queue their
// sheet texts, form controls get their inner boxes, and SVG text elements
// turn their font attributes into declarations. One call on the root sets
// up the whole tree, parents before children.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vireolay/document/document.h"

namespace vireolay::html_tag {

// Appends a presentational declaration (empty base URL, never important).
void add_presentational_declaration(Document& document, ElementId element, StringId property,
                                    std::variant<std::string, std::vector<ComponentValue>> value,
                                    bool with_container);

// Appends a declaration of one number token: a dimension with `unit`, or
// a percentage (`kind` css_kind::kPercentage, empty unit); `number_type` 1
// marks a number with a fraction. Parsed without the container.
void add_presentational_length(Document& document, ElementId element, float number,
                               StringId property, int32_t kind, uint8_t number_type,
                               std::string_view unit);

// The SVG font attributes of svg elements and of a, g, text, tspan and
// textPath inside an svg, then the set-up of every child in order.
void init_svg_fonts_and_children(Document& document, const PatchOptions& options,
                                 ElementId element);

// Sets up the element by its kind and, for most kinds, its subtree.
void init_html_tag(Document& document, const PatchOptions& options, ElementId element);

// The inner boxes of an input, select or textarea (called by
// init_html_tag after the control's own children were set up); earlier
// inner boxes are removed first.
void build_form_control(Document& document, const PatchOptions& options, ElementId element);

// The keyword of a font element's size attribute ("+1" → "large").
std::string_view font_size_keyword(std::string_view size);

}  // namespace vireolay::html_tag
