#pragma once
// The layer message (kind 74): the frame's layers in paint order, each with
// its identity, serials, motion track, geometry, clip and raster scale, and
// its drawing when the client does not hold that content yet. The client
// keeps each layer's content by node until a message brings new content or
// leaves the node out.
#include <array>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "widget/document/display_list.h"
#include "widget/remote/frames.h"
#include "widget/remote/remote.h"

namespace remote {

inline constexpr uint8_t kLayersKind = 74;

struct LayerTrackSample {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    float t = 0;
    float opacity = 1;
};

struct LayerMessageEntry {
    int64_t node = 0;
    uint64_t content_serial = 0;
    uint64_t content_hash = 0;
    int64_t parent = 0;
    double segment_start = 0;   // seconds of the renderer's clock
    double segment_length = 0;  // seconds
    uint8_t periodic = 0;
    uint8_t has_clip = 0;
    float raster_scale = 1;
    std::array<float, 4> rect{};
    std::array<float, 4> clip_rect{};
    std::array<float, 8> clip_radii{};
    std::vector<LayerTrackSample> samples;
    // Present only when the client is to take new content.
    bool has_content = false;
    std::vector<document::DisplayRecord> content;
};

struct LayersMessage {
    uint64_t version = 0;
    std::vector<LayerMessageEntry> entries;
};

// Appends message 74; false, with the output cut back, when it is past the
// caps.
bool encode_layers_message(const LayersMessage& message, const RemoteCaps& caps, Bytes& out);

inline constexpr std::string_view kNotALayersMessage = "not a layers message";
inline constexpr std::string_view kLayersTruncated = "the layers message ends early";

// The client's reading of message 74; a message with bytes after its
// last entry gives kTrailingBytes.
std::expected<LayersMessage, std::string_view> decode_layers_message(std::string_view bytes,
                                                                     const RemoteCaps& caps);

}  // namespace remote
