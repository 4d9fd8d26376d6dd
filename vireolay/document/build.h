#pragma once

// Building layout elements from the HTML parse tree, and the parser and
// builder stages of document creation.

#include <cstdint>
#include <string_view>
#include <vector>

#include "vireolay/document/document.h"
#include "vireolay/html_parser/mod.h"

namespace vireolay {

// Build caps of one document: elements nested deeper than this are not
// built, and neither are element boxes beyond the count.
inline constexpr int32_t kMaxBuildDepth = 127;
inline constexpr int32_t kMaxElementBoxes = 20000;

// Builds the subtree of parse node `node` into `document` and appends the ids
// built for the node itself (not its descendants) to `out`. Element nodes
// become element boxes (when the container admits them and the caps allow),
// text is split into words and spaces when `split_text` is set (never below
// script and style elements, whose text stays one piece), whitespace nodes
// give one space element per byte (one for the whole node where text is not
// split or the node holds more than 1,024 bytes), comments and CDATA their own
// elements; templates and their contents build nothing. A cap reports
// "depth" or "elements" to the container and sets `limit_reached`.
void build_node(Document& document, const PatchOptions& options,
                const html_parser::ParseOutput& tree, uint32_t node, std::vector<ElementId>& out,
                bool split_text);

// Splits a text into words and white space as the container does, or,
// with a container that brings no splitter, into maximal runs of white
// space and of other bytes.
void split_text_pieces(const PatchOptions& options, std::string_view text, void* sink_context,
                       TextPieceSink sink);

// One element box for a tag name: its kind by the exact name, the name and
// then the attributes in ascending name order.
ElementId create_element_for_name(Document& document, StringTable& names, std::string_view name,
                                  const AttributeMap& attributes);

// The parse stage: parses the HTML (the document's source) and keeps the
// parse output as the document's parse tree.
HtmlParse parse_html_stage(const void* context, std::string_view source);
// The build stage: builds the parse tree's root element with text splitting.
void build_root_stage(const void* context, Document& document, const PatchOptions& options,
                      const HtmlParse& parse, std::vector<ElementId>& out);
// Sets the two stages above in `stages`.
void use_html_parser(CreationStages& stages);

// The parse output that a document keeps, when it holds one. Only for
// documents created with the stages of use_html_parser: the tree is kept
// untyped, and another parse stage may keep something else there.
const html_parser::ParseOutput* parse_output(const Document& document);

}  // namespace vireolay
