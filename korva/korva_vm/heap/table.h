#pragma once
// The engine's open-addressing hash table. Entries sit in groups of eight,
// each group followed by eight control bytes: 0xFF EMPTY, 0x80 DELETED, or
// 0x00..0x7F FULL holding h2, the top 7 bits of the entry's 64-bit hash. The
// table never computes a hash itself: owners hash their keys, hand the hash
// in and compare candidates with their own equality. At most 7 of every 8
// slots are ever used.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "korva/korva_vm/base/bits.h"
#include "korva/korva_vm/base/panic.h"

namespace korva {

// Default traits: entries that can be marked absent. Specialise for entry
// types without `absent()` / `is_present()` members.
template <class Entry>
struct TableEntryTraits {
    static Entry absent() { return Entry::absent(); }
    static bool is_present(const Entry& e) { return e.is_present(); }
};

// Heap indexes (1-based, 0 absent), as in the Heap's string table.
template <>
struct TableEntryTraits<uint32_t> {
    static uint32_t absent() { return 0; }
    static bool is_present(uint32_t e) { return e != 0; }
};

inline constexpr uint8_t kTableEmpty = 0xFF;
inline constexpr uint8_t kTableDeleted = 0x80;

template <class Entry, class Traits = TableEntryTraits<Entry>>
class Table {
    static_assert(std::is_trivially_copyable_v<Entry>);

  public:
    struct alignas(8) Group {
        Entry slots[8];
        uint8_t control[8];
    };
    static constexpr uint32_t kMaxGroups = uint32_t((uint64_t(INT32_MAX)) / sizeof(Group));

    Table() = default;
    Table(Table&& other) noexcept { take(other); }
    Table& operator=(Table&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    ~Table() { release(); }

    uint32_t group_count() const { return group_count_; }
    uint32_t item_count() const { return items_; }
    uint32_t growth_left() const { return growth_left_; }

    // Replaces the storage with `groups` fresh groups (the old storage is
    // freed): item count 0, growth left = groups x 7.
    void with_capacity(uint32_t groups) {
        if (groups > 613566756u || groups > kMaxGroups)
            panic("hash table allocation size out of range");
        release();
        if (groups == 0) return;
        groups_ = static_cast<Group*>(::operator new(sizeof(Group) * groups, std::align_val_t(8)));
        for (uint32_t g = 0; g < groups; ++g) {
            for (int k = 0; k < 8; ++k) groups_[g].slots[k] = Traits::absent();
            std::memset(groups_[g].control, kTableEmpty, 8);
        }
        allocated_groups_ = groups;
        group_count_ = groups;
        growth_left_ = groups * 7;
    }

    // Inserts without looking for an equal entry (callers search first).
    // Answers the new item count.
    uint32_t insert(uint64_t hash, const Entry& entry) {
        uint32_t g = first_group(hash);
        for (uint32_t i = 1;; ++i) {
            uint64_t word = control_word(g);
            uint64_t special = word & 0x8080808080808080ull;
            if (special) {
                int k = lowest_byte(special);
                uint8_t& ctrl = groups_[g].control[k];
                if (is_empty(ctrl)) {
                    if (growth_left_ == 0) panic("hash table insert without room");
                    --growth_left_;
                }
                ctrl = h2(hash);
                groups_[g].slots[k] = entry;
                return ++items_;
            }
            g = (g + i) & (group_count_ - 1);
        }
    }

    // The slot whose control byte equals h2 and whose entry `equal` accepts,
    // or null once a probed group holds an EMPTY byte.
    template <class Equal>
    Entry* find(uint64_t hash, Equal&& equal) {
        if (group_count_ == 0) return nullptr;
        const uint64_t pattern = uint64_t(h2(hash)) * 0x0101010101010101ull;
        uint32_t g = first_group(hash);
        for (uint32_t i = 1;; ++i) {
            uint64_t word = control_word(g);
            uint64_t x = word ^ pattern;
            uint64_t matches = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
            while (matches) {
                int k = lowest_byte(matches);
                matches &= matches - 1;
                Entry& slot = groups_[g].slots[k];
                if (groups_[g].control[k] == h2(hash) && Traits::is_present(slot) && equal(slot))
                    return &slot;
            }
            if (word & (word << 1) & 0x8080808080808080ull) return nullptr;
            g = (g + i) & (group_count_ - 1);
            if (i > group_count_) return nullptr;  // every group probed
        }
    }

    // Empties one occupied slot and answers the new item count. The slot is
    // EMPTY again when its group still has an EMPTY slot (a probe stops in
    // that group anyway) and the room grows by one; otherwise it becomes
    // DELETED, which a probe passes over.
    uint32_t erase(Entry* slot) {
        auto offset = reinterpret_cast<uintptr_t>(slot) - reinterpret_cast<uintptr_t>(groups_);
        uint32_t g = uint32_t(offset / sizeof(Group));
        uint32_t k = uint32_t((offset % sizeof(Group)) / sizeof(Entry));
        if (g >= group_count_) panic("erased a slot past the table");
        uint8_t& ctrl = groups_[g].control[k];
        if (ctrl >= 0x80) panic("erased an empty bucket");
        bool group_has_empty = false;
        for (uint8_t c : groups_[g].control) group_has_empty |= is_empty(c);
        if (group_has_empty) {
            ctrl = kTableEmpty;
            ++growth_left_;
        } else {
            ctrl = kTableDeleted;
        }
        groups_[g].slots[k] = Traits::absent();
        if (items_ == 0) panic("erased from an empty table");
        return --items_;
    }

    // Whether `rewrite_in_place` would leave at most `limit` DELETED slots
    // when `drops(entry)` tells the entries it empties: those in groups
    // without an EMPTY slot, with the DELETED ones there already.
    template <class Drops>
    bool rewrite_leaves_deleted_within(uint32_t limit, Drops&& drops) const {
        uint32_t deleted = 0;
        for (uint32_t g = 0; g < group_count_; ++g) {
            const uint64_t word = control_word(g);
            if ((word & (word << 1) & 0x8080808080808080ull) != 0) continue;
            for (int k = 0; k < 8; ++k) {
                const uint8_t ctrl = groups_[g].control[k];
                deleted += ctrl == kTableDeleted || (ctrl < 0x80 && drops(groups_[g].slots[k]));
            }
            if (deleted > limit) return false;
        }
        return true;
    }

    // Rewrites every entry where it lies: `rewrite(entry)` answers what the
    // slot holds now, absent to empty it. The hashes stay, so no entry moves.
    // An emptied slot turns EMPTY when its group has an EMPTY slot (no probe
    // passes that group), else DELETED. Answers the DELETED slots then left.
    template <class Rewrite>
    uint32_t rewrite_in_place(Rewrite&& rewrite) {
        uint32_t deleted = 0;
        for (uint32_t g = 0; g < group_count_; ++g) {
            Group& group = groups_[g];
            const uint64_t word = control_word(g);
            const bool stops_probes = (word & (word << 1) & 0x8080808080808080ull) != 0;
            for (int k = 0; k < 8; ++k) {
                uint8_t& ctrl = group.control[k];
                if (ctrl >= 0x80) {
                    // A group with an EMPTY slot holds no DELETED ones.
                    deleted += ctrl == kTableDeleted;
                    continue;
                }
                const Entry now = rewrite(group.slots[k]);
                if (Traits::is_present(now)) {
                    group.slots[k] = now;
                    continue;
                }
                group.slots[k] = Traits::absent();
                --items_;
                ctrl = stops_probes ? kTableEmpty : kTableDeleted;
                growth_left_ += stops_probes;
                deleted += !stops_probes;
            }
        }
        return deleted;
    }

    // Grows or cleans the table so that one more entry fits, rehashing every
    // entry with `hash_of(entry)`.
    template <class HashOf>
    void reserve_rehash(HashOf&& hash_of) {
        if (items_ == UINT32_MAX) panic("hash table capacity overflow");
        uint64_t full = uint64_t(group_count_) * 7;
        uint64_t target = items_ < full / 2 ? full : (full > items_ ? full : items_) + 1;
        uint64_t groups = 0;
        if (target != 0) {
            uint64_t g = (target + 6) / 7;
            groups = 1;
            if (g >= 2)
                while (groups < g) groups <<= 1;
        }
        if (groups > UINT32_MAX) panic("hash table capacity overflow");
        Table fresh;
        fresh.with_capacity(uint32_t(groups));
        for_each([&](const Entry& e) { fresh.insert(hash_of(e), e); });
        *this = std::move(fresh);
    }

    // Makes room for one more entry when none is left.
    template <class HashOf>
    void reserve_one(HashOf&& hash_of) {
        if (growth_left_ == 0) reserve_rehash(hash_of);
    }

    template <class F>
    void for_each(F&& f) const {
        for (uint32_t g = 0; g < group_count_; ++g)
            for (int k = 0; k < 8; ++k)
                if (groups_[g].control[k] < 0x80) f(groups_[g].slots[k]);
    }
    template <class F>
    void for_each_mut(F&& f) {
        for (uint32_t g = 0; g < group_count_; ++g)
            for (int k = 0; k < 8; ++k)
                if (groups_[g].control[k] < 0x80) f(groups_[g].slots[k]);
    }

    uint8_t control_byte(uint32_t group, uint32_t slot) const {
        return groups_[group].control[slot];
    }
    static uint8_t h2(uint64_t hash) { return uint8_t(hash >> 57); }

  private:
    static bool is_empty(uint8_t ctrl) { return (ctrl & 0xC0) == 0xC0; }
    static int lowest_byte(uint64_t bits) { return int(lowest_set_bit(bits) / 8); }
    uint32_t first_group(uint64_t hash) const {
        if (group_count_ == 0) panic("hash table probe with no groups");
        return uint32_t(hash) & (group_count_ - 1);
    }
    uint64_t control_word(uint32_t g) const {
        const uint8_t* c = groups_[g].control;
        uint64_t lo =
            uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
        uint64_t hi =
            uint32_t(c[4]) | uint32_t(c[5]) << 8 | uint32_t(c[6]) << 16 | uint32_t(c[7]) << 24;
        return lo | hi << 32;
    }
    void take(Table& other) {
        allocated_groups_ = other.allocated_groups_;
        groups_ = other.groups_;
        group_count_ = other.group_count_;
        items_ = other.items_;
        growth_left_ = other.growth_left_;
        other.allocated_groups_ = other.group_count_ = other.items_ = other.growth_left_ = 0;
        other.groups_ = nullptr;
    }
    void release() {
        if (groups_)
            ::operator delete(groups_, sizeof(Group) * allocated_groups_, std::align_val_t(8));
        groups_ = nullptr;
        allocated_groups_ = group_count_ = items_ = growth_left_ = 0;
    }

    uint32_t allocated_groups_ = 0;
    Group* groups_ = nullptr;
    uint32_t group_count_ = 0;
    uint32_t items_ = 0;
    uint32_t growth_left_ = 0;
};

// The entry of a Map or Set index: an occupied flag (1) and a position.
struct PositionEntry {
    uint32_t occupied = 0;
    uint32_t position = 0;
    static PositionEntry absent() { return {}; }
    bool is_present() const { return occupied != 0; }
};
static_assert(sizeof(Table<PositionEntry>::Group) == 72);

// The entry of a shape transition table: a property key in value layout
// (kind byte 9 marks an absent entry) and a u32 value.
struct KeyEntry {
    uint8_t key[8] = {9, 0, 0, 0, 0, 0, 0, 0};
    uint32_t value = 0;
    static KeyEntry absent() { return {}; }
    bool is_present() const { return key[0] != 9; }
};
static_assert(sizeof(KeyEntry) == 12);
static_assert(sizeof(Table<KeyEntry>::Group) == 104);

}  // namespace korva
