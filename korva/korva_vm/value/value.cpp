#include "korva/korva_vm/value/value.h"

#include <cstring>

#include "korva/korva_vm/base/panic.h"

namespace korva {

std::string_view tag_name(Tag tag) {
    switch (tag) {
// clang-format off
#define KORVA_TAG(name) \
    case Tag::name: return #name;
        KORVA_TAG(Undefined) KORVA_TAG(Null) KORVA_TAG(Boolean) KORVA_TAG(String)
        KORVA_TAG(SmallString) KORVA_TAG(Symbol) KORVA_TAG(Number) KORVA_TAG(Integer)
        KORVA_TAG(SmallF64) KORVA_TAG(BigInt) KORVA_TAG(SmallBigInt) KORVA_TAG(Object)
        KORVA_TAG(BoundFunction) KORVA_TAG(BuiltinFunction) KORVA_TAG(ECMAScriptFunction)
        KORVA_TAG(BuiltinConstructorFunction) KORVA_TAG(BuiltinPromiseResolvingFunction)
        KORVA_TAG(BuiltinPromiseFinallyFunction) KORVA_TAG(BuiltinProxyRevokerFunction)
        KORVA_TAG(PrimitiveObject) KORVA_TAG(Arguments) KORVA_TAG(Array) KORVA_TAG(Date)
        KORVA_TAG(Error) KORVA_TAG(FinalizationRegistry) KORVA_TAG(Map) KORVA_TAG(Promise)
        KORVA_TAG(Proxy) KORVA_TAG(RegExp) KORVA_TAG(Set) KORVA_TAG(WeakMap) KORVA_TAG(WeakRef)
        KORVA_TAG(WeakSet) KORVA_TAG(ArrayBuffer) KORVA_TAG(DataView) KORVA_TAG(Int8Array)
        KORVA_TAG(Uint8Array) KORVA_TAG(Uint8ClampedArray) KORVA_TAG(Int16Array)
        KORVA_TAG(Uint16Array) KORVA_TAG(Int32Array) KORVA_TAG(Uint32Array)
        KORVA_TAG(BigInt64Array) KORVA_TAG(BigUint64Array) KORVA_TAG(Float32Array)
        KORVA_TAG(Float64Array) KORVA_TAG(AsyncGenerator) KORVA_TAG(ArrayIterator)
        KORVA_TAG(SetIterator) KORVA_TAG(MapIterator) KORVA_TAG(StringIterator)
        KORVA_TAG(RegExpStringIterator) KORVA_TAG(Generator) KORVA_TAG(Module)
        KORVA_TAG(EmbedderObject)
#undef KORVA_TAG
            // clang-format on
            case Tag::Empty : break;
    }
    return {};
}

bool is_assigned_tag(uint8_t tag) {
    return tag != 0 && !tag_name(Tag(tag)).empty();
}

Value Value::small_string(const uint8_t* text, uint32_t length) {
    if (length > kSmallStringMax) panic("small string of more than 7 bytes");
        // The text in bytes 1..length, 0xFF above it. The text is read by two
        // loads inside it that overlap (of four bytes, or two for a shorter
        // one): the second, shifted, puts the bytes they share where the first
        // has them.
#if defined(__i386__)
    // On 32-bit x86 the word's halves are made apart: a shift of a 64-bit
    // word by a count that varies takes a double shift and a test of the
    // count there. The high half holds bytes 3..6 of the text from a long
    // one's last four; a short one's text lies in the low half.
    uint32_t low_text = 0;
    uint32_t high = ~0u;
    if (length >= 4) {
        uint32_t first, last;
        std::memcpy(&first, text, 4);
        std::memcpy(&last, text + length - 4, 4);
        low_text = first;
        high = last >> (8 * (kSmallStringMax - length));
        if (length < kSmallStringMax) high |= ~0u << (8 * (length - 3));
    } else if (length >= 2) {
        uint16_t first, last;
        std::memcpy(&first, text, 2);
        std::memcpy(&last, text + length - 2, 2);
        low_text = first | uint32_t(last) << (8 * (length - 2));
    } else if (length == 1) {
        low_text = text[0];
    }
    const uint32_t low_filler = length >= 3 ? 0 : ~0u << (8 * (length + 1));
    const uint32_t low = low_filler | low_text << 8 | uint8_t(Tag::SmallString);
    return from_word(uint64_t(high) << 32 | low);
#else
    uint64_t bytes = 0;
    if (length >= 4) {
        uint32_t first, last;
        std::memcpy(&first, text, 4);
        std::memcpy(&last, text + length - 4, 4);
        bytes = first | uint64_t(last) << (8 * (length - 4));
    } else if (length >= 2) {
        uint16_t first, last;
        std::memcpy(&first, text, 2);
        std::memcpy(&last, text + length - 2, 2);
        bytes = first | uint32_t(last) << (8 * (length - 2));
    } else if (length == 1) {
        bytes = text[0];
    }
    const uint64_t filler = length == kSmallStringMax ? 0 : ~uint64_t(0) << (8 * (length + 1));
    return from_word(filler | bytes << 8 | uint8_t(Tag::SmallString));
#endif
}

}  // namespace korva
