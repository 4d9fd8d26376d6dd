#include "vireolay/css_parser/name_cache.h"

#include <cstring>

namespace vireolay::css_parser {
namespace {

constexpr size_t kFirstSlots = 64;
// Past this many names the cache takes no more; the table still answers.
constexpr uint32_t kMaxNames = 1u << 15;
// Names longer than this are looked up in the table each time.
constexpr size_t kMaxNameBytes = 256;

uint32_t hash_name(std::string_view name) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ name.size();
    size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, name.data() + i, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t tail = 0;
    if (i < name.size()) {
        std::memcpy(&tail, name.data() + i, name.size() - i);
        h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    }
    h ^= h >> 29;
    return static_cast<uint32_t>(h);
}

}  // namespace

NameCache& NameCache::for_thread() {
    static thread_local NameCache cache;
    return cache;
}

void NameCache::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.size == 0) continue;
        size_t i = slot.hash & mask;
        while (slots_[i].size != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

StringId NameCache::intern(StringTable& names, std::string_view name) {
    if (table_ != string_id::serial(names)) {
        // Given back, not kept: the last table's names may have filled it.
        std::vector<Slot>().swap(slots_);
        std::string().swap(bytes_);
        used_ = 0;
        table_ = string_id::serial(names);
    }
    if (name.empty() || name.size() > kMaxNameBytes) return string_id::intern(names, name);
    if (slots_.empty()) grow();
    const uint32_t hash = hash_name(name);
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].size != 0) {
        const Slot& slot = slots_[i];
        if (slot.hash == hash && slot.size == name.size() &&
            std::memcmp(bytes_.data() + slot.at, name.data(), name.size()) == 0) {
            return slot.id;
        }
        i = (i + 1) & mask;
    }
    const StringId id = string_id::intern(names, name);
    if (used_ >= kMaxNames) return id;
    slots_[i] =
        Slot{hash, id, static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(name.size())};
    bytes_.append(name);
    // At most three slots in four in use.
    if (++used_ * 4 > slots_.size() * 3) grow();
    return id;
}

}  // namespace vireolay::css_parser
