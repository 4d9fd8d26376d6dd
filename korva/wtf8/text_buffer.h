#pragma once
// A growable buffer of WTF-8 bytes: UTF-8 in which a surrogate code point that
// is not part of a pair is written as its own three-byte sequence. Appending
// text joins a lead surrogate at the end of the buffer with a trail surrogate
// at the start of the text into one four-byte character, so the content stays
// well-formed WTF-8.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace korva::wtf8 {

// True when the three bytes at `p` encode a lead (D800..DBFF) or trail
// (DC00..DFFF) surrogate.
inline bool is_lead_surrogate(const uint8_t* p) {
    return p[0] == 0xED && p[1] >= 0xA0 && p[1] <= 0xAF;
}
inline bool is_trail_surrogate(const uint8_t* p) {
    return p[0] == 0xED && p[1] >= 0xB0 && p[1] <= 0xBF;
}

// Text ends with a lone lead surrogate / begins with a lone trail surrogate.
inline bool ends_with_lead_surrogate(const uint8_t* text, uint32_t length) {
    return length >= 3 && is_lead_surrogate(text + length - 3);
}
inline bool begins_with_trail_surrogate(const uint8_t* text, uint32_t length) {
    return length >= 3 && is_trail_surrogate(text);
}

// Writes the 1 to 4 byte form of `code_point` (surrogates allowed) to `out`
// and answers the byte count; a value past U+10FFFF writes nothing.
uint32_t encode_code_point(uint32_t code_point, uint8_t out[4]);

// The UTF-16 length of WTF-8 text: every byte that is not a continuation byte
// counts one, and every lead byte of a four-byte sequence one more.
uint32_t utf16_length(const uint8_t* text, uint32_t length);

class TextBuffer {
  public:
    TextBuffer() = default;
    // A buffer of exactly `capacity` bytes; callers that know the final size
    // use this and the buffer then never grows.
    static TextBuffer with_capacity(uint32_t capacity);
    TextBuffer(TextBuffer&& other) noexcept;
    TextBuffer& operator=(TextBuffer&& other) noexcept;
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    ~TextBuffer();

    // Appends WTF-8 text, joining a lead surrogate at the end of the buffer
    // with a trail surrogate at the start of the text.
    void push_text(const uint8_t* text, uint32_t length);
    void push_text(std::string_view text) {
        push_text(reinterpret_cast<const uint8_t*>(text.data()),
                  static_cast<uint32_t>(text.size()));
    }
    // Appends text that holds no surrogate (ASCII, say) as it is, in line:
    // such text has nothing to join.
    void push_without_surrogates(const uint8_t* text, uint32_t length) {
        if (length > capacity_ - length_) [[unlikely]]
            reserve_for(length);
        if (length != 0) std::memcpy(data_ + length_, text, length);
        length_ += length;
    }
    // Appends the encoding of one code point without looking at the bytes
    // before it.
    void push_code_point(uint32_t code_point);

    const uint8_t* data() const { return data_; }
    uint32_t size() const { return length_; }
    uint32_t capacity() const { return capacity_; }
    std::string_view view() const { return {reinterpret_cast<const char*>(data_), length_}; }

    // Hands the bytes over to the caller, who frees them with `free_bytes`
    // and the capacity. The buffer is left empty.
    uint8_t* release();
    static void free_bytes(uint8_t* bytes, uint32_t capacity);

  private:
    void reserve_for(uint32_t extra);
    void grow_to(uint32_t capacity);

    uint32_t capacity_ = 0;
    uint8_t* data_ = nullptr;
    uint32_t length_ = 0;
};

}  // namespace korva::wtf8
