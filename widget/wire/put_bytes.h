#pragma once
// Little-endian writers of the wire forms.
#include <bit>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace wire {

inline void put_u8(std::string& out, uint8_t v) {
    out.push_back(static_cast<char>(v));
}

inline void put_u32(std::string& out, uint32_t v) {
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    out.append(bytes, 4);
}

inline void put_u64(std::string& out, uint64_t v) {
    put_u32(out, static_cast<uint32_t>(v));
    put_u32(out, static_cast<uint32_t>(v >> 32));
}

inline void put_f32(std::string& out, float v) {
    put_u32(out, std::bit_cast<uint32_t>(v));
}
inline void put_f64(std::string& out, double v) {
    put_u64(out, std::bit_cast<uint64_t>(v));
}

inline void patch_u32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = static_cast<char>(v >> (8 * i));
}

// The index of a shared payload in a block: one already written answers
// its index (from 1); a new one takes the next index and answers 0, and is
// written in place.
template <typename T>
uint32_t payload_reference(std::unordered_map<const T*, uint32_t>& index, const T* payload) {
    const auto [it, inserted] = index.try_emplace(payload, 0);
    if (!inserted) return it->second;
    it->second = static_cast<uint32_t>(index.size());
    return 0;
}

}  // namespace wire
