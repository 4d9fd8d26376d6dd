#pragma once
// A short ASCII text stored inline, for texts rendered without a heap block.
#include <cstdint>
#include <string_view>

#include "korva/js_span/span.h"
#include "platform/system/fatal.h"

namespace korva {

class InlineString {
  public:
    static constexpr uint32_t kCapacity = 8;

    void push(char byte) {
        if (length_ >= kCapacity) platform::fatal_stop("InlineString is full");
        bytes_[length_++] = byte;
    }
    uint32_t size() const { return length_; }
    std::string_view view() const {
        for (uint32_t i = 0; i < length_; ++i)
            if (static_cast<unsigned char>(bytes_[i]) >= 0x80)
                platform::fatal_stop("InlineString holds a `&str` and ASCII bytes");
        return std::string_view(bytes_, length_);
    }

  private:
    char bytes_[kCapacity] = {};
    uint32_t length_ = 0;
};

// The flag set of a regular-expression literal.
struct RegExpFlags {
    static constexpr uint8_t G = 1, I = 2, M = 4, S = 8, U = 16, Y = 32, D = 64, V = 128;

    uint8_t bits = 0;

    // The flag bit of an ASCII flag letter, or 0 for any other character.
    static constexpr uint8_t from_char(char32_t c) {
        switch (c) {
            case 'g':
                return G;
            case 'i':
                return I;
            case 'm':
                return M;
            case 's':
                return S;
            case 'u':
                return U;
            case 'y':
                return Y;
            case 'd':
                return D;
            case 'v':
                return V;
            default:
                return 0;
        }
    }

    // The set as text, in the fixed order d, g, i, m, s, u, v, y.
    InlineString to_inline_string() const {
        InlineString out;
        constexpr struct {
            uint8_t bit;
            char letter;
        } kOrder[] = {{D, 'd'}, {G, 'g'}, {I, 'i'}, {M, 'm'},
                      {S, 's'}, {U, 'u'}, {V, 'v'}, {Y, 'y'}};
        for (auto [bit, letter] : kOrder)
            if (bits & bit) out.push(letter);
        return out;
    }
    constexpr bool operator==(const RegExpFlags&) const = default;
};

}  // namespace korva
