// Math.sumPrecise: the exact sum of the Numbers an iterable yields,
// rounded once. The accumulator is a two's-complement fixed-point integer
// in units of 2^-1074 (the spacing of the smallest doubles), wide enough
// for the sum of 2^32 doubles of the largest magnitude, so that no partial
// sum is ever rounded or overflows.
#include <bit>
#include <cmath>
#include <limits>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/math_builtins.h"
#include "korva/korva_vm/builtins/number_builtins.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Adds the Numbers of an iterable with no rounding along the way. The builtin at the bottom drives
// the iterator and hands each Number to `add`, which folds a finite one into the words of a wide
// integer and records NaN and the infinities only as flags. Once the iterator is done, `round`
// looks at the flags first and at the words after them. The words hold an exact integer, so the
// order of the terms does not change the result.
class ExactSum {
  public:
    void add(double d) {
        if (std::isnan(d)) {
            nan_ = true;
            return;
        }
        if (std::isinf(d)) {
            (d > 0 ? positive_infinity_ : negative_infinity_) = true;
            return;
        }
        // Noted before zeros are dropped, since the words cannot tell +0 from -0. NaN and the
        // infinities have already returned.
        if (!std::signbit(d)) any_positive_sign_ = true;
        if (d == 0) return;
        const uint64_t bits = std::bit_cast<uint64_t>(d);
        const uint32_t biased = uint32_t(bits >> 52) & 0x7FF;
        uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
        uint32_t shift = 0;
        // A subnormal has no hidden bit and already counts units of 2^-1074, so it keeps shift 0,
        // as does biased exponent 1. For 1.0, biased is 1023 and shift 1022, which puts the hidden
        // bit at 52 + 1022 = 1074, and 2^1074 units are 1.
        if (biased != 0) {
            mantissa |= uint64_t(1) << 52;
            shift = biased - 1;
        }
        // mantissa << shift, as three words from word `shift / 32` on.
        const uint32_t b = shift % 32;
        const uint64_t low = mantissa << b;
        // A shift by 64 is undefined, so b == 0 is answered apart.
        const uint32_t high = b == 0 ? 0 : uint32_t(mantissa >> (64 - b));
        const uint32_t parts[3] = {uint32_t(low), uint32_t(low >> 32), high};
        size_t w = shift / 32;
        if (!std::signbit(d)) {
            uint64_t carry = 0;
            for (uint32_t i = 0; i < 3 || carry != 0; ++i, ++w) {
                // A carry out of the top word is dropped, as two's complement needs: adding one
                // unit to a sum of minus one unit carries through all the words and leaves zero.
                if (w >= kWords) break;
                const uint64_t s = uint64_t(words_[w]) + (i < 3 ? parts[i] : 0) + carry;
                words_[w] = uint32_t(s);
                carry = s >> 32;
            }
        } else {
            uint64_t borrow = 0;
            for (uint32_t i = 0; i < 3 || borrow != 0; ++i, ++w) {
                if (w >= kWords) break;
                // Can reach 2^32 (a part of 0xFFFFFFFF plus a borrow), so both the comparison and
                // the subtraction are made in 64 bits.
                const uint64_t subtrahend = uint64_t(i < 3 ? parts[i] : 0) + borrow;
                borrow = uint64_t(words_[w]) < subtrahend ? 1 : 0;
                words_[w] = uint32_t(uint64_t(words_[w]) - subtrahend);
            }
        }
    }

    double round() const {
        if (nan_ || (positive_infinity_ && negative_infinity_))
            return std::numeric_limits<double>::quiet_NaN();
        if (positive_infinity_) return std::numeric_limits<double>::infinity();
        if (negative_infinity_) return -std::numeric_limits<double>::infinity();
        uint32_t magnitude[kWords];
        const bool negative = (words_[kWords - 1] >> 31) != 0;
        // Negating is inverting every word and adding one; this is the one, carried upwards from
        // the lowest word.
        uint64_t carry = 1;
        for (size_t i = 0; i < kWords; ++i) {
            if (!negative) {
                magnitude[i] = words_[i];
                continue;
            }
            const uint64_t s = uint64_t(~words_[i]) + carry;
            magnitude[i] = uint32_t(s);
            carry = s >> 32;
        }
        size_t length = kWords;
        while (length > 0 && magnitude[length - 1] == 0) --length;
        // An exact zero is -0 only if no term had a positive sign: an empty iterable or nothing
        // but -0 gives -0, while 1 and -1 give +0.
        if (length == 0) return any_positive_sign_ ? 0.0 : -0.0;
        const double d =
            scaled_magnitude_to_f64(std::span<const uint32_t>(magnitude, length), -1074);
        return negative ? -d : d;
    }

  private:
    static constexpr size_t kWords = 72;
    uint32_t words_[kWords] = {};
    bool nan_ = false;
    bool positive_infinity_ = false;
    bool negative_infinity_ = false;
    bool any_positive_sign_ = false;
};

}  // namespace

JsResult<Value> math_sum_precise_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value items = argument(arguments, 0);
    if (items.is_undefined_or_null())
        return fail(type_error(agent, messages::kArgumentCannotConvertedIntoObject));
    JsResult<BuiltinIterator> record = get_iterator_for_builtin(agent, items);
    KORVA_RETURN_IF_ERROR(record);
    RootScope scope(agent);
    // Stepping can run script and collect garbage, so the iterator and its `next` are rooted and
    // read again through the scope on every turn.
    const ScopedValue iterator = ScopedValue::scope(agent, record->iterator);
    const ScopedValue next = ScopedValue::scope(agent, record->next);
    ExactSum sum;
    for (;;) {
        JsResult<std::optional<Value>> value =
            iterator_step_value(agent, BuiltinIterator{iterator.get(agent), next.get(agent)});
        KORVA_RETURN_IF_ERROR(value);
        if (!*value) break;
        // Nothing is converted here: a value of another type closes the iterator and fails. An
        // error from the step itself is passed on without closing.
        if (!(*value)->is_number()) {
            const JsError error = type_error(agent, messages::kIteratorMayOnlyContainNumbers);
            return fail(iterator_close_with_error(agent, iterator.get(agent), error));
        }
        sum.add(Number::to_f64(agent, **value));
    }
    return Number::from_f64(agent, sum.round());
}

}  // namespace korva
