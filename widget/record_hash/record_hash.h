#pragma once
// Content hashes that tell the layer builder and the compositor whether a
// node's animations or a canvas's drawing changed since the last frame, and
// the Base64 text of canvas pixels. The hashes are change detectors only:
// they are never stored, sent or compared across processes.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace record_hash {

inline constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325u;
inline constexpr uint64_t kFnvPrime = 0x100000001b3u;
inline constexpr uint64_t kDisplayRecordsSeed = 0x14650fb0739d0383u;

// One FNV-1a 64 step per byte.
inline uint64_t mix_bytes(uint64_t state, std::string_view bytes) {
    for (const char c : bytes) state = (state ^ static_cast<uint8_t>(c)) * kFnvPrime;
    return state;
}

// The hash fields: a text, a number as CSS text with at most 6 decimals,
// and a flag as "0" or "1"; each followed by the separator '|'.
uint64_t mix_text_field(uint64_t state, std::string_view text);
uint64_t mix_number_field(uint64_t state, double number);
uint64_t mix_flag_field(uint64_t state, bool flag);

// A running CSS animation of a node, as the animation module keeps it.
struct AnimationRecord {
    std::string name;
    double start_time = 0;  // the two time values are hashed as their sum
    double current_time = 0;
    double duration = 0;
    std::string timing_function;
    double delay = 0;
    double iteration_count = 0;
    std::string direction;
    std::string fill_mode;
    bool paused = false;
    // The record's hash from the offset basis, once computed.
    mutable std::optional<uint64_t> cached_hash;
};

// An animation state entry: start, two optional numbers, one number and a
// flag, under "animation:" or "transition:" followed by the name.
struct AnimationStateEntry {
    double start = 0;
    std::optional<double> first;
    std::optional<double> second;
    double last = 0;
    bool flag = false;
};
using AnimationStateMap = std::map<std::string, AnimationStateEntry, std::less<>>;

uint64_t hash_animation_record(const AnimationRecord& record, uint64_t state);
uint64_t hash_animation_record_once(const AnimationRecord& record);
uint64_t hash_animation_state(const AnimationStateMap& map, uint64_t state, std::string_view prefix,
                              std::string_view name);

// What the hash reads of a list of display records: the canvas module's
// per-record hash, and the image or canvas handle a record refers to (0 for
// none).
struct DisplayRecordHashing {
    const void* context = nullptr;
    size_t count = 0;
    uint64_t (*content_hash)(const void* context, size_t index, uint64_t state) = nullptr;
    uint32_t (*handle_of)(const void* context, size_t index) = nullptr;
};

// The content hash of a display list with the renderer's value for every
// handle it refers to.
uint64_t hash_display_records(const DisplayRecordHashing& records,
                              const std::unordered_map<uint32_t, uint64_t>& handle_values);

std::string encode_base64(std::span<const uint8_t> bytes);
// The same text for `n` zero bytes, made without them.
std::string encode_base64_zeros(size_t n);

}  // namespace record_hash
