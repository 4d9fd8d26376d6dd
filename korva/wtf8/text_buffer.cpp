/*
 * Stores WTF-8 bytes in one heap block and keeps them well-formed as pieces are appended. The
 * append methods first go through reserve_for, which picks a new size and has grow_to move the
 * bytes, and then write at data_ + length_. push_text also looks at the seam between old and new
 * text, while push_code_point does not. The block is freed with the capacity it was allocated
 * with, so data_ and capacity_ have to change together.
 */
#include "korva/wtf8/text_buffer.h"

#include "platform/system/fatal.h"
#include "platform/utf8/utf8.h"

#include <cstring>
#include <new>
#include <utility>

namespace korva::wtf8 {

namespace {

[[noreturn]] void stop(const char* message) {
    platform::fatal_stop("korva::wtf8::TextBuffer: ", message);
}

// Bytes ED A0 BD give 0xD000 | 0x800 | 0x3D = 0xD83D. The caller has already checked that three
// surrogate bytes are there.
uint32_t decode_surrogate(const uint8_t* p) {
    return (uint32_t(p[0] & 0x0F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | uint32_t(p[2] & 0x3F);
}

}  // namespace

uint32_t encode_code_point(uint32_t cp, uint8_t out[4]) {
    return platform::utf8::encode(cp, reinterpret_cast<char*>(out));
}

uint32_t utf16_length(const uint8_t* text, uint32_t length) {
    // Eight bytes a step: one unit a byte, less the continuation bytes
    // (10xxxxxx), plus one for each four-byte lead (from 0xF0 on). The
    // shifts move a byte's lower bits up to its top bit; what they move into
    // the next byte stays below that byte's top bit, on either byte order.
    constexpr uint64_t kTops = 0x8080808080808080ull;
    // Moves each top bit to the bottom of its byte; the multiplication then sums the eight bytes
    // into the highest one. The sum is at most 8, so it cannot carry out.
    const auto count = [](uint64_t tops) {
        return uint32_t(((tops >> 7) * 0x0101010101010101ull) >> 56);
    };
    uint32_t units = 0;
    uint32_t i = 0;
    for (; length - i >= 8; i += 8) {
        uint64_t w;
        std::memcpy(&w, text + i, sizeof w);
        units += 8;
        // An all-ASCII word needs no correction: eight bytes are eight units.
        if ((w & kTops) == 0) continue;
        // Keeps bytes with bit 7 set and bit 6 clear. For F0 9F 98 80 that is three, and the next
        // line adds one for the lead: 4 - 3 + 1 = 2 units.
        units -= count(w & ~(w << 1) & kTops);
        units += count(w & (w << 1) & (w << 2) & (w << 3) & kTops);
    }
    for (; i < length; ++i) {
        const uint8_t b = text[i];
        if ((b & 0xC0) != 0x80) ++units;
        if (b >= 0xF0) ++units;
    }
    return units;
}

TextBuffer TextBuffer::with_capacity(uint32_t capacity) {
    TextBuffer buffer;
    if (capacity > 0) buffer.grow_to(capacity);
    return buffer;
}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : capacity_(std::exchange(other.capacity_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      length_(std::exchange(other.length_, 0)) {}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
    if (this != &other) {
        // The old block has to go before data_ and capacity_ are overwritten, as they are its only
        // record.
        free_bytes(data_, capacity_);
        capacity_ = std::exchange(other.capacity_, 0);
        data_ = std::exchange(other.data_, nullptr);
        length_ = std::exchange(other.length_, 0);
    }
    return *this;
}

TextBuffer::~TextBuffer() {
    free_bytes(data_, capacity_);
}

// Zeroes the capacity too, so the caller must read capacity() beforehand to have the value
// free_bytes needs.
uint8_t* TextBuffer::release() {
    capacity_ = 0;
    length_ = 0;
    return std::exchange(data_, nullptr);
}

void TextBuffer::free_bytes(uint8_t* bytes, uint32_t capacity) {
    if (bytes) ::operator delete(bytes, size_t(capacity));
}

void TextBuffer::grow_to(uint32_t capacity) {
    auto* bytes = static_cast<uint8_t*>(::operator new(size_t(capacity)));
    // Copies only the first length_ bytes; anything past them in the old block is lost.
    if (length_) std::memcpy(bytes, data_, length_);
    free_bytes(data_, capacity_);
    data_ = bytes;
    capacity_ = capacity;
}

void TextBuffer::reserve_for(uint32_t extra) {
    if (extra > UINT32_MAX - length_) stop("text length passes 2^32 - 1");
    uint32_t needed = length_ + extra;
    if (needed <= capacity_) return;
    // Doubling in 64 bits keeps a capacity of 2^31 or more from wrapping. With 8 bytes full, one
    // more byte gives 16, and 20 more give 28 because doubling falls short.
    uint64_t doubled = uint64_t(capacity_) * 2;
    uint64_t target = doubled > needed ? doubled : needed;
    if (target < 8) target = 8;
    if (target > UINT32_MAX) target = UINT32_MAX;
    grow_to(uint32_t(target));
}

void TextBuffer::push_text(const uint8_t* text, uint32_t length) {
    if (ends_with_lead_surrogate(data_, length_) && begins_with_trail_surrogate(text, length)) {
        // Both halves are decoded before length_ shrinks, since a reallocation would drop the
        // lead's bytes and the joined character is written over them.
        uint32_t lead = decode_surrogate(data_ + length_ - 3);
        uint32_t trail = decode_surrogate(text);
        length_ -= 3;
        // The joined character takes 4 bytes and the rest of the text length - 3, which makes
        // length + 1.
        reserve_for(length + 1);
        // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        uint32_t cp = 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00);
        if (cp < 0x10000 || cp > 0x10FFFF) stop("a surrogate pair decodes to a supplementary char");
        length_ += encode_code_point(cp, data_ + length_);
        if (length > 3) std::memcpy(data_ + length_, text + 3, length - 3);
        length_ += length - 3;
        return;
    }
    if (length == 0) return;
    reserve_for(length);
    std::memcpy(data_ + length_, text, length);
    length_ += length;
}

void TextBuffer::push_code_point(uint32_t code_point) {
    uint8_t scratch[4];
    uint32_t n = encode_code_point(code_point, scratch);
    reserve_for(n);
    std::memcpy(data_ + length_, scratch, n);
    length_ += n;
}

}  // namespace korva::wtf8
