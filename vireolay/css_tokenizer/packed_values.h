#pragma once

// A list of component values kept compactly: one shared, immutable heap
// block holds a small fixed-size record per value (functions and blocks
// followed by their contents) and the bytes of every token's source text
// and value text. Copies share the block. Stored declaration values are
// kept this way; readers unpack them into ComponentValue records.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/css_tokenizer/tokenizer.h"

namespace vireolay {

class PackedValues {
  public:
    PackedValues() = default;
    explicit PackedValues(const std::vector<ComponentValue>& values);
    // The values of a grouped list of token records at the top-level
    // positions `tops` (each with its contents), whitespace tokens at every
    // depth left out: what packing those values as component values gives.
    PackedValues(std::span<const css_tokenizer::Token> records, std::span<const uint32_t> tops,
                 const css_tokenizer::TokenText& texts);
    // Packs each list of positions as the constructor above does, all into
    // one block that the results share (one allocation for a rule's values),
    // into out[k] for lists[k]; `out` has one place per list.
    static void pack_lists(std::span<const css_tokenizer::Token> records,
                           std::span<const std::span<const uint32_t>> lists,
                           const css_tokenizer::TokenText& texts, std::span<PackedValues> out);
    PackedValues(const PackedValues& other) noexcept;
    PackedValues& operator=(const PackedValues& other) noexcept;
    PackedValues(PackedValues&& other) noexcept
        : block_(other.block_), first_(other.first_), count_(other.count_), text_(other.text_) {
        other.block_ = nullptr;
    }
    PackedValues& operator=(PackedValues&& other) noexcept;
    ~PackedValues();

    // The values at the top of the list (not counting their contents).
    size_t size() const;
    bool empty() const { return size() == 0; }

    // The list as it was packed: what a copy of the list would hold (every
    // field that belongs to each value's kind).
    std::vector<ComponentValue> unpack() const;

  public:
    // What a list needs: its records and its text bytes.
    struct Sizes {
        size_t records = 0;
        size_t text = 0;
    };

  private:
    struct Block;
    void release() noexcept;
    void allocate(const Sizes& sizes);

    Block* block_ = nullptr;
    // This list within the block: its records and where its text starts.
    uint32_t first_ = 0;
    uint32_t count_ = 0;
    uint32_t text_ = 0;
};

}  // namespace vireolay
