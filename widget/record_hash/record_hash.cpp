/*
 * Folds animation records, animation state and display records into 64-bit hashes, and turns bytes
 * into base64 text. The field helpers take the running state and return the next one, so callers
 * chain them and the order of the calls is part of the result.
 */
#include "widget/record_hash/record_hash.h"

#include "widget/css/css.h"

namespace record_hash {

// The closing bar marks where a field ends: without it the pairs `ab`, `c` and `a`, `bc` would
// hash alike.
uint64_t mix_text_field(uint64_t state, std::string_view text) {
    return mix_bytes(mix_bytes(state, text), "|");
}

// Hashes the formatted text rather than the bits, so two doubles that format alike count as equal.
uint64_t mix_number_field(uint64_t state, double number) {
    return mix_text_field(state, css::format_number(number, 6));
}

uint64_t mix_flag_field(uint64_t state, bool flag) {
    return mix_text_field(state, flag ? "1" : "0");
}

uint64_t hash_animation_record(const AnimationRecord& r, uint64_t state) {
    state = mix_text_field(state, r.name);
    // Just the sum counts: 2 + 3 and 1 + 4 give the same hash.
    state = mix_number_field(state, r.start_time + r.current_time);
    state = mix_number_field(state, r.duration);
    state = mix_text_field(state, r.timing_function);
    state = mix_number_field(state, r.delay);
    state = mix_number_field(state, r.iteration_count);
    state = mix_text_field(state, r.direction);
    state = mix_text_field(state, r.fill_mode);
    return mix_flag_field(state, r.paused);
}

// The first result is kept in the record and returned from then on, so a later change to the
// record shows only once `cached_hash` is emptied.
uint64_t hash_animation_record_once(const AnimationRecord& record) {
    if (!record.cached_hash) record.cached_hash = hash_animation_record(record, kFnvOffsetBasis);
    return *record.cached_hash;
}

uint64_t hash_animation_state(const AnimationStateMap& map, uint64_t state, std::string_view prefix,
                              std::string_view name) {
    std::string key(prefix);
    key += name;
    const auto it = map.find(key);
    // An unknown key leaves the state untouched, while an entry's absent `first` or `second` is
    // hashed as -1.
    if (it == map.end()) return state;
    const AnimationStateEntry& e = it->second;
    state = mix_text_field(state, key);
    state = mix_number_field(state, e.start);
    state = mix_number_field(state, e.first.value_or(-1));
    state = mix_number_field(state, e.second.value_or(-1));
    state = mix_number_field(state, e.last);
    return mix_flag_field(state, e.flag);
}

uint64_t hash_display_records(const DisplayRecordHashing& records,
                              const std::unordered_map<uint32_t, uint64_t>& handle_values) {
    uint64_t state = kDisplayRecordsSeed;
    for (size_t i = 0; i < records.count; ++i)
        state = records.content_hash(records.context, i, state);
    for (size_t i = 0; i < records.count; ++i) {
        const uint32_t handle = records.handle_of(records.context, i);
        if (handle == 0) continue;
        const auto it = handle_values.find(handle);
        const uint64_t value = it != handle_values.end() ? it->second : 0;
        // The handle is widened as a signed number, so 0xFFFFFFFF becomes 64 one bits. Widening it
        // unsigned would change the hash for handles from 0x80000000 up.
        const auto extended =
            static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(handle)));
        state = (state ^ (extended ^ (value << 20))) * kFnvPrime;
    }
    return state;
}

std::string encode_base64(std::span<const uint8_t> bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.resize_and_overwrite((bytes.size() + 2) / 3 * 4, [&](char* p, size_t size) {
        size_t i = 0;
        for (; i + 3 <= bytes.size(); i += 3) {
            const uint32_t v =
                (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
            *p++ = kAlphabet[v >> 18];
            *p++ = kAlphabet[(v >> 12) & 63];
            *p++ = kAlphabet[(v >> 6) & 63];
            *p++ = kAlphabet[v & 63];
        }
        const size_t rest = bytes.size() - i;
        // A single last byte 0xFF gives v = 0xFF0000, so indices 63 and 48 and the text `/w==`.
        if (rest != 0) {
            const uint32_t v =
                (uint32_t{bytes[i]} << 16) | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
            *p++ = kAlphabet[v >> 18];
            *p++ = kAlphabet[(v >> 12) & 63];
            *p++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
            *p++ = '=';
        }
        return size;
    });
    return out;
}

std::string encode_base64_zeros(size_t n) {
    // Every whole group of three zero bytes is "AAAA"; a last byte alone
    // gives "AA==", a last pair "AAA=".
    std::string out((n + 2) / 3 * 4, 'A');
    // For n = 4 the eight characters become `AAAAAA==`. For n = 0 the string is empty, and this
    // test keeps `back()` from being called on it.
    if (n % 3 != 0) {
        out.back() = '=';
        if (n % 3 == 1) out[out.size() - 2] = '=';
    }
    return out;
}

}  // namespace record_hash
