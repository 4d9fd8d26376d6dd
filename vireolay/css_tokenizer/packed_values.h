#pragma once

// A list of component values kept compactly: one shared, immutable heap
// block holds a small fixed-size record per value (functions and blocks
// followed by their contents) and the bytes of every token's source text
// and value text. Copies share the block. Stored declaration values are
// kept this way; readers unpack them into ComponentValue records.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"

namespace vireolay {

class PackedValues {
 public:
  PackedValues() = default;
  explicit PackedValues(const std::vector<ComponentValue>& values);
  PackedValues(const PackedValues& other) noexcept;
  PackedValues& operator=(const PackedValues& other) noexcept;
  PackedValues(PackedValues&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  PackedValues& operator=(PackedValues&& other) noexcept;
  ~PackedValues();

  // The values at the top of the list (not counting their contents).
  size_t size() const;
  bool empty() const { return size() == 0; }

  // The list as it was packed: what a copy of the list would hold (every
  // field that belongs to each value's kind).
  std::vector<ComponentValue> unpack() const;

 private:
  struct Block;
  void release() noexcept;

  Block* block_ = nullptr;
};

}  // namespace vireolay
