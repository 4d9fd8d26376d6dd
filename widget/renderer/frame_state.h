#pragma once
// What the renderer keeps for its frames and its endpoint: the text
// fragments that the selection is read from, the header and the selection
// text last sent to the client, and the composition's state.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "widget/compositor/compose.h"
#include "widget/remote/frames.h"

namespace renderer {

// One laid-out run of text: its block, its line position, its bytes, and
// where they start in their text node.
struct TextFragment {
    uint32_t block_id = 0;
    float y = 0;
    float h = 0;
    std::string text;
    bool selectable = true;
    bool no_separator = false;
    uint64_t node_id = 0;
    uint32_t node_offset = 0;
    friend bool operator==(const TextFragment&, const TextFragment&) = default;
};

// A selection resolved into the fragment list: fragments first..last, from
// byte `start` of the first to byte `end` of the last.
struct FragmentRange {
    size_t first = 0;
    size_t last = 0;
    uint32_t start = 0;
    uint32_t end = 0;
};

struct FrameState {
    std::optional<remote::FrameHeader> last_header;
    std::string last_selection_text;
    compositor::CompositionState composition;
    // The link targets' refresh key and whether the page has any.
    uint64_t link_key[2] = {0, 0};
    bool links_present = false;
    // The focused field's version last reported to the client.
    uint64_t field_version_sent = 0;
    // The layer list as last sent in message 74: its version and length,
    // and the content hash the client holds per layered node.
    bool layers_sent = false;
    uint64_t sent_layer_version = 0;
    size_t sent_layer_count = 0;
    std::map<int64_t, uint64_t> sent_layer_contents;
};

}  // namespace renderer
