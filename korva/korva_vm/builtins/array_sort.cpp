// Array.prototype.sort and toSorted: the elements are gathered into a
// rooted list, ordered by a stable merge sort (insertion runs of 16, then
// merge passes) over their positions in that list, and written back.
#include <algorithm>
#include <compare>
#include <string>
#include <utility>
#include <vector>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/merge_sort.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/number_text.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

constexpr size_t kGatherReserve = 65536;

// The default order of primitives with each element's string made once,
// as text copied into one buffer (numbers are written there directly, so
// no string values are made); false when an element is a Symbol or an
// object (the general path then converts on every comparison).
bool sort_default_order(Agent& agent, const ScopedValueVec& list,
                        std::vector<uint32_t>& positions) {
    constexpr size_t kUndefined = SIZE_MAX;
    const size_t n = positions.size();
    std::string texts;
    std::vector<std::pair<size_t, size_t>> spans(
        n);  // offset and length; length kUndefined for undefined
    for (size_t i = 0; i < n; ++i) {
        const Value v = list.get(agent, positions[i]);
        if (v.is_undefined()) {
            spans[i] = {0, kUndefined};
            continue;
        }
        if (!v.is_primitive() || v.is_symbol()) return false;
        const size_t offset = texts.size();
        if (v.is_number()) {
            texts += number_to_js_string(Number::to_f64(agent, v)).view();
        } else {
            JsResult<Value> text =
                v.is_string() ? JsResult<Value>(v) : primitive_to_string(agent, v);
            if (!text) return false;
            const NoGc nogc(agent);
            texts += StringText(nogc, *text).view();
        }
        spans[i] = {offset, texts.size() - offset};
    }
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = uint32_t(i);
    auto greater = [&](uint32_t a, uint32_t b) -> JsResult<bool> {
        if (spans[b].second == kUndefined) return false;
        if (spans[a].second == kUndefined) return true;
        const std::string_view x(texts.data() + spans[a].first, spans[a].second);
        const std::string_view y(texts.data() + spans[b].first, spans[b].second);
        return wtf8_cmp_utf16(x, y) == std::strong_ordering::greater;
    };
    (void)comparator_merge_sort(order, greater);
    std::vector<uint32_t> sorted(n);
    for (size_t i = 0; i < n; ++i) sorted[i] = positions[order[i]];
    positions = std::move(sorted);
    return true;
}

// The gathered list as the ordering reads it: a plain copy of the rooted
// list, copied again after a collection renumbered the heap (the collector
// rewrites the rooted list, not the copy).
class GatheredValues {
  public:
    GatheredValues(Agent& agent, const ScopedValueVec& list) : agent_(agent), list_(list) {
        refresh();
    }
    Value at(uint32_t i) {
        if (agent_.collection_counter != seen_collections_) refresh();
        return values_[i];
    }

  private:
    void refresh() {
        values_.resize(list_.len(agent_));
        for (size_t i = 0; i < values_.size(); ++i) values_[i] = list_.get(agent_, i);
        seen_collections_ = agent_.collection_counter;
    }
    Agent& agent_;
    const ScopedValueVec& list_;
    std::vector<Value> values_;
    uint64_t seen_collections_ = 0;
};

// Whether the comparator's answer orders x after y: ToNumber of it is
// positive (an Integer answers without the conversion).
JsResult<bool> comparator_says_greater(Agent& agent, Value answer) {
    if (answer.tag() == Tag::Integer) return answer.signed_payload() > 0;
    JsResult<double> number = to_number_f64(agent, answer);
    KORVA_RETURN_IF_ERROR(number);
    return *number > 0;
}

// CompareArrayElements with a comparator, as the calls the sort makes of
// it: undefined goes last without a call; otherwise the comparator's answer
// to the pair the sort compares orders it.
class ComparatorCalls final : public CallSequence {
  public:
    ComparatorCalls(GatheredValues& values, MergeSortMachine<uint32_t>& machine)
        : values_(values), machine_(machine) {}

    JsResult<bool> next(Agent& agent, std::optional<Value> previous, Value& this_value,
                        std::span<Value>& arguments) override {
        if (previous) {
            JsResult<bool> after = comparator_says_greater(agent, *previous);
            KORVA_RETURN_IF_ERROR(after);
            machine_.answer(*after);
        }
        while (!machine_.done()) {
            const Value x = values_.at(machine_.first()), y = values_.at(machine_.second());
            if (y.is_undefined()) {
                machine_.answer(false);
            } else if (x.is_undefined()) {
                machine_.answer(true);
            } else {
                pair_[0] = x;
                pair_[1] = y;
                this_value = Value::undefined();
                arguments = std::span<Value>(pair_, 2);
                return true;
            }
        }
        return false;
    }

  private:
    GatheredValues& values_;
    MergeSortMachine<uint32_t>& machine_;
    Value pair_[2] = {Value::undefined(), Value::undefined()};
};

// CompareArrayElements without a comparator: undefined last, then the two
// strings' code-unit order.
JsResult<bool> element_greater(Agent& agent, GatheredValues& values, uint32_t a, uint32_t b) {
    const Value x = values.at(a), y = values.at(b);
    if (y.is_undefined()) return false;
    if (x.is_undefined()) return true;
    RootScope scope(agent);
    JsResult<Value> x_text = to_string(agent, x);
    KORVA_RETURN_IF_ERROR(x_text);
    const ScopedValue x_root = ScopedValue::scope(agent, *x_text);
    JsResult<Value> y_text = to_string(agent, values.at(b));
    KORVA_RETURN_IF_ERROR(y_text);
    const NoGc nogc(agent);
    const StringText tx(nogc, x_root.get(agent)), ty(nogc, *y_text);
    return wtf8_cmp_utf16(tx.view(), ty.view()) == std::strong_ordering::greater;
}

// Orders the gathered list (sort step 4, shared with toSorted).
JsResult<std::vector<uint32_t>> order_list(Agent& agent, const ScopedValueVec& list,
                                           Value comparefn) {
    std::vector<uint32_t> positions(list.len(agent));
    for (size_t i = 0; i < positions.size(); ++i) positions[i] = uint32_t(i);
    if (comparefn.is_undefined() && sort_default_order(agent, list, positions)) return positions;
    GatheredValues values(agent, list);
    if (!comparefn.is_undefined()) {
        const PreparedCall comparator(agent, comparefn);
        MergeSortMachine<uint32_t> machine(positions);
        ComparatorCalls calls(values, machine);
        if (auto sorted = comparator.call_each(agent, calls); !sorted) return fail(sorted.error());
        return positions;
    }
    auto greater = [&](uint32_t a, uint32_t b) { return element_greater(agent, values, a, b); };
    if (auto sorted = comparator_merge_sort(positions, greater); !sorted)
        return fail(sorted.error());
    return positions;
}

JsResult<Value> sort_into(Agent& agent, Value this_value, Value comparefn_value, bool copy) {
    RootScope scope(agent);
    const ScopedValue comparefn = ScopedValue::scope(agent, comparefn_value);
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    KORVA_RETURN_IF_ERROR(length);
    const uint64_t len = uint64_t(*length);
    ScopedValue result = ScopedValue::scope(agent, Value::undefined());
    if (copy) {
        JsResult<Value> created = array_create_checked(agent, len);
        if (!created) return created;
        charge_element_slots(agent, len);
        result.replace(agent, *created);
    }
    std::vector<Value> reserved;
    reserved.reserve(size_t(std::min<uint64_t>(len, kGatherReserve)));
    const ScopedValueVec list = ScopedValueVec::from_vec(agent, std::move(reserved));
    auto finish = [&](JsResult<Value> r) {
        list.take(agent);
        return r;
    };
    for (uint64_t k = 0; k < len; ++k) {
        if (auto polled = charge_poll(agent); !polled) return finish(fail(polled.error()));
        if (!copy) {
            // HasProperty, then Get (a present slot of an Array directly).
            JsResult<std::optional<Value>> read = array_get_if_present(agent, object.get(agent), k);
            if (!read) return finish(fail(read.error()));
            if (*read) list.push(agent, **read);
            continue;
        }
        JsResult<Value> read = get(agent, object.get(agent), index_key(k));
        if (!read) return finish(read);
        list.push(agent, *read);
    }
    JsResult<std::vector<uint32_t>> order = order_list(agent, list, comparefn.get(agent));
    if (!order) return finish(fail(order.error()));
    const size_t count = order->size();
    if (copy) {
        std::span<Value> slots = Array::stored_elements(agent, result.get(agent).heap_index());
        if (slots.size() != count)
            panic("toSorted: the new array's storage differs from the sorted list");
        for (size_t j = 0; j < count; ++j) slots[j] = list.get(agent, (*order)[j]);
        return finish(result.get(agent));
    }
    // Set(O, j, value, true); on an own plain data element of an Array that
    // is a store into its slot. Only a Set that ran script (a setter, a
    // proxy trap) can change what the array holds, so the test is made
    // again after one.
    bool plain = as_array(object.get(agent)) != 0 &&
                 array_has_plain_elements(agent, as_array(object.get(agent)));
    for (size_t j = 0; j < count; ++j) {
        const Value v = list.get(agent, (*order)[j]);
        if (plain) {
            std::span<Value> slots = Array::stored_elements(agent, as_array(object.get(agent)));
            if (j < slots.size() && !slots[j].is_empty()) {
                slots[j] = v;
                continue;
            }
        }
        if (auto set = set_or_throw(agent, object.get(agent), index_key(j), v); !set)
            return finish(fail(set.error()));
        plain = as_array(object.get(agent)) != 0 &&
                array_has_plain_elements(agent, as_array(object.get(agent)));
    }
    for (uint64_t j = count; j < len; ++j) {
        if (auto polled = charge_poll(agent); !polled) return finish(fail(polled.error()));
        if (auto deleted = delete_index_or_throw(agent, object.get(agent), j); !deleted)
            return finish(fail(deleted.error()));
    }
    return finish(object.get(agent));
}

}  // namespace

JsResult<Value> array_prototype_sort(Agent& agent, Value this_value, std::span<Value> arguments,
                                     Value) {
    const Value comparefn = argument(arguments, 0);
    if (!comparefn.is_undefined() && !is_callback_function(agent, comparefn))
        return fail(type_error(agent, messages::kEmpty));
    return sort_into(agent, this_value, comparefn, false);
}

JsResult<Value> array_prototype_to_sorted(Agent& agent, Value this_value,
                                          std::span<Value> arguments, Value) {
    const Value comparefn = argument(arguments, 0);
    if (!comparefn.is_undefined() && !is_callback_function(agent, comparefn))
        return fail(type_error(agent, messages::kComparisonFunctionEitherFunctionUndefined));
    return sort_into(agent, this_value, comparefn, true);
}

}  // namespace korva
