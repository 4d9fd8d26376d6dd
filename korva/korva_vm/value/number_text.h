#pragma once
// Numbers as text: the shortest round-trip text of Number::toString (radix
// 10) and the text of Number.prototype.toFixed.
#include <cstdint>
#include <string_view>

#include "korva/korva_vm/heap/agent.h"

namespace korva {

// A small inline text buffer; the longest number text is 24 bytes.
struct NumberTextBuffer {
    uint8_t data[32];
    uint32_t length = 0;

    // Appends what fits; bytes past 32 are cut off.
    void push(std::string_view bytes);
    // Append the whole text or nothing; false when it would not fit.
    bool write_str(std::string_view text);
    bool write_char(uint32_t code_point);
    std::string_view view() const { return {reinterpret_cast<const char*>(data), length}; }
};

// The ECMAScript text of a double (Number::toString with radix 10).
NumberTextBuffer number_to_js_string(double x);

// The string value of a number value (tags 7, 8, 9): SmallString up to 7
// bytes, otherwise a heap string.
Value number_to_string_radix_10(Agent& agent, Value number);

// Number.prototype.toFixed's text; `fraction_digits` is 0..100 (callers
// check the range).
Value number_to_fixed_text(Agent& agent, Value number, uint32_t fraction_digits);

}  // namespace korva
