#include "korva/js_allocator/arena.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "korva/js_span/span.h"
#include "korva/js_span/utf8.h"

namespace korva {
namespace {

[[noreturn]] void allocation_failed() { internal_error("memory allocation failed in the string arena"); }

}  // namespace

Arena::~Arena() {
  for (Bucket& bucket : buckets_) {
    if (!bucket.slots) continue;
    for (uint32_t i = 0; i < bucket.count; ++i) std::free(bucket.slots[i].data);
    std::free(bucket.slots);
  }
}

Atom Arena::register_string(char* data, uint32_t size) {
  if (string_count_ > UINT32_MAX - 64) internal_error("string arena: string count overflow");
  const uint32_t index = string_count_ + 64;
  const uint32_t h = 31 - static_cast<uint32_t>(std::countl_zero(index));
  const uint32_t b = h - 6;
  const uint32_t slot = index - (uint32_t{1} << h);
  if (b >= kBucketCount) internal_error("string arena: capacity overflow");
  Bucket& bucket = buckets_[b];
  if (!bucket.slots) {
    if (creating_bucket_) internal_error("string arena: reentrant init");
    creating_bucket_ = true;
    const uint64_t count = uint64_t{64} << b;
    const uint64_t bytes = count * sizeof(Slot);
    if (bytes >= (uint64_t{1} << 31)) internal_error("string arena: capacity overflow");
    auto* slots = static_cast<Slot*>(std::calloc(static_cast<size_t>(count), sizeof(Slot)));
    if (!slots) allocation_failed();
    bucket.slots = slots;
    bucket.count = static_cast<uint32_t>(count);
    creating_bucket_ = false;
  }
  string_count_ += 1;
  if (string_bytes_ > UINT32_MAX - size) internal_error("string arena: byte count overflow");
  string_bytes_ += size;
  Slot& s = bucket.slots[slot];
  if (s.data) {
    std::free(data);
    internal_error("internal error: entered unreachable code: string arena slot written twice");
  }
  s = Slot{data, size};
  return Atom(data, size);
}

ArenaString::ArenaString(uint32_t capacity, Arena& arena) : arena_(&arena) {
  if (capacity > 0) {
    data_ = static_cast<char*>(std::malloc(capacity));
    if (!data_) allocation_failed();
    capacity_ = capacity;
  }
}

ArenaString::~ArenaString() { std::free(data_); }

void ArenaString::reserve_more(uint32_t extra) {
  if (extra > UINT32_MAX - size_) internal_error("string arena: buffer size overflow");
  const uint32_t needed = size_ + extra;
  if (needed <= capacity_) return;
  uint64_t grown = uint64_t{capacity_} * 2;
  if (grown < needed) grown = needed;
  if (grown < 8) grown = 8;
  if (grown > UINT32_MAX) grown = UINT32_MAX;
  char* p = static_cast<char*>(std::realloc(data_, static_cast<size_t>(grown)));
  if (!p) allocation_failed();
  data_ = p;
  capacity_ = static_cast<uint32_t>(grown);
}

void ArenaString::push_char(char32_t cp) {
  char buf[4];
  const uint32_t n = encode_utf8(cp, buf);
  reserve_more(n);
  std::memcpy(data_ + size_, buf, n);
  size_ += n;
}

void ArenaString::push_str(std::string_view bytes) {
  if (bytes.empty()) return;
  if (bytes.size() > UINT32_MAX) internal_error("string arena: buffer size overflow");
  reserve_more(static_cast<uint32_t>(bytes.size()));
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += static_cast<uint32_t>(bytes.size());
}

void ArenaString::push_byte(char byte) {
  reserve_more(1);
  data_[size_++] = byte;
}

Atom ArenaString::into_atom() && {
  if (size_ == 0) {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    return Atom();
  }
  if (capacity_ > size_) {
    char* p = static_cast<char*>(std::realloc(data_, size_));
    if (!p) allocation_failed();
    data_ = p;
    capacity_ = size_;
  }
  char* data = data_;
  const uint32_t size = size_;
  data_ = nullptr;
  size_ = capacity_ = 0;
  return arena_->register_string(data, size);
}

}  // namespace korva
