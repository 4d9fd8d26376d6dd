#pragma once
// Layout driving: the renderer's drawing container and layout document,
// kept in step with the shadow document by hole patches or full loads, and
// the layout run with its box budget and the texts measured ahead.
//
// Renderer task only.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vireolay/cascade/inline_style.h"
#include "vireolay/document/document.h"
#include "widget/document/drawing_container.h"
#include "widget/renderer/document_patch.h"
#include "widget/renderer/ua_sheet.h"
#include "widget/shadow/shadow_tree.h"

namespace remote {
class RemoteChannel;
}

namespace renderer {

class Renderer;
struct Services;

// A node's animated properties (name, value) in the order the animation
// stage produced them, by shadow-node id.
using AnimatedStyles = std::map<int64_t, std::vector<shadow::NameValue>>;

// Whether the renderer is being closed: its layout and drawing are cut
// short.
bool closing(const Renderer& r);

// "renderer memory: ..." for a page past the drawing container's
// document memory limit.
std::string renderer_memory_text();
inline constexpr std::string_view kRendererMemoryTitle = "Renderer memory exceeded";

// The layout half of the renderer: one member of `Renderer`.
struct LayoutDriving {
    LayoutDriving(std::shared_ptr<vireolay::StringTable> names,
                  std::shared_ptr<remote::RemoteChannel> channel);
    // Drops the document with its font handles.
    ~LayoutDriving();
    LayoutDriving(const LayoutDriving&) = delete;
    LayoutDriving& operator=(const LayoutDriving&) = delete;

    std::shared_ptr<vireolay::StringTable> names;
    document::DrawingContainer container;
    vireolay::DocumentContainer container_handle;
    vireolay::cascade::StyleTextCache style_cache;
    // The layout engine's switches for every document of this renderer.
    vireolay::PatchOptions options;
    vireolay::CreationStages stages;
    // The load state, the node map and the layout document.
    DocumentState state;
    // The HTML text of the full load under way; empty between loads.
    std::string html_text;
    // Set once the frozen page of a stopped widget has a name table of its
    // own (`names` is then that table).
    bool names_renewed = false;
    // Layout runs so far, also runs without a document.
    uint64_t layout_count = 0;
    // Set when anything was laid out; the layer-list builder reads and
    // clears it.
    bool layer_rebuild = false;
    // Advanced at the start of every run on a document (0 is skipped).
    uint32_t document_layout_generation = 0;
    // The animated values of the last animation patch.
    AnimatedStyles animated_styles;
    // Set once the renderer is being closed (none: never); a layout step
    // stops its passes then, and nothing more is laid out.
    const std::atomic<bool>* closing = nullptr;

    vireolay::Document* document() { return state.document.get(); }
    bool loaded() const { return state.load.loaded != 0 && state.document != nullptr; }
};

// The layout step: brings the layout document in step with the shadow
// document, by hole patches when `incremental` allows and the recorded
// changes can be expressed as edits, else by a full load; settles the
// layout viewport height, replaces a document over its box budget by the
// frozen page and records the document height. The change record is taken
// and left empty.
void full_build(Renderer& r, bool incremental);

// The hole edits of a change record: attribute values escaped for an
// attribute, canvas sources, style texts with the animated values, and the
// single text child (or a textarea's text) escaped as text content; none
// when one change cannot be expressed as an edit.
std::optional<std::vector<AttributeEdit>> hole_edits(Renderer& r,
                                                     const shadow::TreeChanges& changes);

// One layout run of the current document at `width`: texts measured ahead
// through the client, the box budget of 100000 + 50 per element, the root
// and the relayout queue laid out. Answers the box count when the budget
// ran out.
std::optional<uint64_t> run_layout(Renderer& r, float width);

// Brings a frame's animated values into the layout document: the style
// texts of the nodes whose values changed spliced into their elements'
// style holes and laid out in place when possible, else the full build.
// The map replaces the stored one; an equal map changes nothing.
void apply_document_patch(Renderer& r, AnimatedStyles styles);

// Lays the current document out again after a restyle that kept its
// elements (a hover or pressed state): the invalidated boxes are laid out,
// the content height follows; a change of the layout viewport height owes
// the full step. Whether anything was laid out.
bool relayout_in_place(Renderer& r);

// Moves the drawing container's image diagnostics to the end of the
// shadow document's violation texts; a document that the memory limit cut
// short stops the renderer ("Renderer memory exceeded").
void hand_over_image_diagnostics(Renderer& r);

// The height the layout runs against for the current document: its laid-out
// height (0 without one) within the widget's height limits, rounded up;
// -2147483648 when out of range.
int32_t viewport_height_candidate(const Renderer& r);

// The viewport height candidate of a height, and the document height.
int32_t clamp_viewport_height(double height, double min_height, double max_height);

// The laid-out height of the loaded document, 0 without one.
double laid_out_height(const Renderer& r);

// Fills the layout entries of the table that the caller left empty.
void install_layout_services(Services& services);

}  // namespace renderer
