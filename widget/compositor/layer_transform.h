#pragma once
// Where a layered node is drawn at a time while the client plays the
// layers: the node's own track and those of its layered ancestors, played to
// that time and composed. Also the renderer's side of canvas drawing: draws
// are counted per canvas (three make it hot) and keep a canvas-only change
// on the fast road when the canvas has a layer of its own.
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "widget/document/display_list.h"
#include "widget/renderer/layers/layer_tree.h"
#include "widget/renderer/layers/static_layer.h"

namespace compositor {

// One layer's track at `time` (seconds of the frame clock); none when the
// layer has no sample.
std::optional<layers::LayerSample> sample_at(const layers::Layer& layer, double time);

// The node's motion first, then each layered ancestor's; tag 0 when the
// node has no layer or a layer of the chain has no sample.
layers::NodeTransform layer_transform_at(const layers::PageState& page, double time,
                                         int64_t node_id);

inline constexpr uint64_t kHotCanvasDraws = 3;

// The record hash of layer contents.
using RecordHash = std::function<uint64_t(const std::vector<document::DisplayRecord>&)>;

// The content hash of layer records: each record's own hash from the
// display-record seed, and the draw count of every canvas a record shows.
uint64_t hash_layer_records(const std::vector<document::DisplayRecord>& records,
                            const std::unordered_map<uint32_t, uint64_t>& canvas_draw_counts);

// A draw on the canvas was reported. `canvas_id` is the id its records
// show; `node_id` the canvas node, under which its layer and its entry of
// the layer list are found.
void canvas_drawn(layers::PageState& page, uint32_t canvas_id, int64_t node_id,
                  const RecordHash& hash_records);

// The canvas's node was removed: it is forgotten, and `send_removed` tells
// the client (the one-way message with the id).
void canvas_removed(layers::PageState& page, uint32_t canvas_id, int64_t node_id,
                    const std::function<void(uint32_t)>& send_removed);

inline constexpr size_t kPendingFlushThreshold = 64;

// Runs the flush when more than 64 entries are pending.
void flush_if_backlogged(size_t pending_entries, const std::function<void()>& flush);

}  // namespace compositor
