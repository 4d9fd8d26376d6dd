// The Array.prototype methods that call a script function per element:
// every, forEach, filter, map, some, reduce, reduceRight, the find family,
// flat and flatMap.
#include <iterator>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/value/number.h"

namespace korva {

namespace {

// What one element loop does with each callback result.
enum class LoopKind : uint8_t { Every, ForEach, Filter, Map, Some };

struct LoopRow {
    std::string_view not_callable;
};
constexpr LoopRow loop_row(LoopKind kind) {
    switch (kind) {
        case LoopKind::Every: return {"Callback is not a function"};
        case LoopKind::ForEach: return {"Callback function is not a function"};
        case LoopKind::Filter: return {"Callback function is not callable"};
        case LoopKind::Map: return {"Callback function is not a function"};
        case LoopKind::Some: return {"Callback function is not callable"};
    }
    return {""};
}

// Values held in scoped roots, read once and read again only after a
// collection renumbered the heap.
class RootedReads {
public:
    RootedReads(Agent& agent, std::initializer_list<const ScopedValue*> roots) : agent_(agent) {
        if (roots.size() > std::size(roots_)) panic("RootedReads: more roots than it holds");
        for (const ScopedValue* root : roots) roots_[count_++] = root;
        refresh();
    }
    Value get(size_t i) {
        if (agent_.collection_counter != seen_collections_) refresh();
        return values_[i];
    }

private:
    void refresh() {
        for (size_t i = 0; i < count_; ++i) values_[i] = roots_[i]->get(agent_);
        seen_collections_ = agent_.collection_counter;
    }
    Agent& agent_;
    const ScopedValue* roots_[3] = {};
    Value values_[3];
    size_t count_ = 0;
    uint64_t seen_collections_ = 0;
};

// The shared loop of every, forEach, filter, map and some: the callback
// and thisArg rooted before ToObject, O after it, the callable test after
// "length", one poll unit and a fresh presence test per index.
JsResult<Value> element_loop(Agent& agent, Value this_value, std::span<Value> arguments, LoopKind kind) {
    RootScope scope(agent);
    const ScopedValue callback = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue this_arg = ScopedValue::scope(agent, argument(arguments, 1));
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    if (!length) return fail(length.error());
    const uint64_t len = uint64_t(*length);
    if (!is_callback_function(callback.get(agent))) return fail(type_error(agent, loop_row(kind).not_callable));
    ScopedValue result = ScopedValue::scope(agent, Value::undefined());
    if (kind == LoopKind::Filter || kind == LoopKind::Map) {
        JsResult<Value> created = array_species_create(agent, object.get(agent), kind == LoopKind::Map ? len : 0);
        if (!created) return created;
        result.replace(agent, *created);
    }
    PreparedCall prepared(agent, callback.get(agent));
    // O, thisArg and A as of the last collection: only a collection moves
    // the values the roots hold.
    RootedReads held(agent, {&object, &this_arg, &result});
    uint64_t to = 0;
    for (uint64_t k = 0; k < len; ++k) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        JsResult<std::optional<Value>> read = array_get_if_present(agent, held.get(0), k);
        if (!read) return fail(read.error());
        if (!*read) continue;
        // filter keeps the element across the callback.
        const RootScope iteration(agent);
        ScopedValue element;
        if (kind == LoopKind::Filter) element = ScopedValue::scope(agent, **read);
        Value call_arguments[3] = {**read, index_value(k), held.get(0)};
        JsResult<Value> answer = prepared.call(agent, held.get(1), call_arguments);
        if (!answer) return answer;
        switch (kind) {
            case LoopKind::Every:
                if (!to_boolean(agent, *answer)) return Value::boolean(false);
                break;
            case LoopKind::ForEach: break;
            case LoopKind::Some:
                if (answer->same_handle(Value::boolean(true)) || to_boolean(agent, *answer)) return Value::boolean(true);
                break;
            case LoopKind::Map:
                if (auto stored = array_store_element(agent, held.get(2), k, *answer); !stored)
                    return fail(stored.error());
                break;
            case LoopKind::Filter:
                if (!to_boolean(agent, *answer)) break;
                if (auto stored = array_store_element(agent, held.get(2), to, element.get(agent)); !stored)
                    return fail(stored.error());
                ++to;
                break;
        }
    }
    switch (kind) {
        case LoopKind::Every: return Value::boolean(true);
        case LoopKind::Some: return Value::boolean(false);
        case LoopKind::ForEach: return Value::undefined();
        default: return result.get(agent);
    }
}

// reduce and reduceRight.
JsResult<Value> fold(Agent& agent, Value this_value, std::span<Value> arguments, bool ascending) {
    RootScope scope(agent);
    const ScopedValue callback = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue initial = ScopedValue::scope(agent, argument(arguments, 1));
    const bool has_initial = arguments.size() >= 2;
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    if (!length) return fail(length.error());
    const int64_t len = *length;
    if (!is_callback_function(callback.get(agent))) return fail(type_error(agent, "Callback function is not a function"));
    constexpr std::string_view kEmpty = "Array length is 0 and no initial value provided";
    if (len == 0 && !has_initial) return fail(type_error(agent, kEmpty));
    const int64_t step = ascending ? 1 : -1;
    int64_t k = ascending ? 0 : len - 1;
    auto inside = [&](int64_t i) { return i >= 0 && i < len; };
    // The accumulator is rooted per step, so the roots do not grow with the
    // number of elements.
    Value accumulator = initial.get(agent);
    if (!has_initial) {
        bool found = false;
        for (; inside(k) && !found; k += step) {
            if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
            JsResult<bool> present = Object::internal_has_property(agent, object.get(agent), index_key(uint64_t(k)));
            if (!present) return fail(present.error());
            if (!*present) continue;
            JsResult<Value> read = get(agent, object.get(agent), index_key(uint64_t(k)));
            if (!read) return read;
            accumulator = *read;
            found = true;
        }
        if (!found) return fail(type_error(agent, kEmpty));
    }
    PreparedCall prepared(agent, callback.get(agent));
    RootedReads o(agent, {&object});
    for (; inside(k); k += step) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        const RootScope iteration(agent);
        const ScopedValue held = ScopedValue::scope(agent, accumulator);
        JsResult<std::optional<Value>> read = array_get_if_present(agent, o.get(0), uint64_t(k));
        if (!read) return fail(read.error());
        if (!*read) continue;
        Value call_arguments[4] = {held.get(agent), **read, index_value(k), o.get(0)};
        JsResult<Value> answer = prepared.call(agent, Value::undefined(), call_arguments);
        if (!answer) return answer;
        accumulator = *answer;
    }
    return accumulator;
}

// FindViaPredicate: the index and value of the first match, or -1 and
// undefined.
struct Found {
    int64_t index = -1;
    Value value = Value::undefined();
};
JsResult<Found> find_via_predicate(Agent& agent, const ScopedValue& object, uint64_t len, bool ascending,
                                   Value predicate, Value this_argument) {
    if (!is_callback_function(predicate)) return fail(type_error(agent, "Predicate is not a function"));
    RootScope scope(agent);
    const ScopedValue this_arg = ScopedValue::scope(agent, this_argument);
    PreparedCall prepared(agent, predicate);
    RootedReads held(agent, {&object, &this_arg});
    for (uint64_t i = 0; i < len; ++i) {
        const uint64_t k = ascending ? i : len - 1 - i;
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        JsResult<Value> read = get(agent, held.get(0), index_key(k));
        if (!read) return fail(read.error());
        const RootScope iteration(agent);
        const ScopedValue element = ScopedValue::scope(agent, *read);
        Value call_arguments[3] = {*read, index_value(k), held.get(0)};
        JsResult<Value> answer = prepared.call(agent, held.get(1), call_arguments);
        if (!answer) return fail(answer.error());
        if (to_boolean(agent, *answer)) return Found{int64_t(k), element.get(agent)};
    }
    return Found{};
}

enum class FindAnswer : uint8_t { Value, Index };
JsResult<Value> find_front(Agent& agent, Value this_value, std::span<Value> arguments, bool ascending,
                           FindAnswer answer) {
    RootScope scope(agent);
    const ScopedValue predicate = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue this_arg = ScopedValue::scope(agent, argument(arguments, 1));
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    if (!length) return fail(length.error());
    JsResult<Found> found =
        find_via_predicate(agent, object, uint64_t(*length), ascending, predicate.get(agent), this_arg.get(agent));
    if (!found) return fail(found.error());
    return answer == FindAnswer::Value ? found->value : index_value(found->index);
}

// FlattenIntoArray: answers the next target index.
JsResult<uint32_t> flatten_into_array(Agent& agent, const ScopedValue& target, Value source_value, uint32_t source_len,
                                      uint32_t start, uint32_t depth, PreparedCall* mapper, Value this_argument) {
    if (!within_call_limits(agent)) return fail(stack_overflow_error(agent));
    RootScope scope(agent);
    const ScopedValue source = ScopedValue::scope(agent, source_value);
    const ScopedValue this_arg = ScopedValue::scope(agent, this_argument);
    uint32_t target_index = start;
    for (uint32_t s = 0; s < source_len; ++s) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        JsResult<bool> present = Object::internal_has_property(agent, source.get(agent), index_key(s));
        if (!present) return fail(present.error());
        if (!*present) continue;
        JsResult<Value> read = get(agent, source.get(agent), index_key(s));
        if (!read) return fail(read.error());
        Value element = *read;
        if (mapper) {
            Value call_arguments[3] = {element, index_value(uint64_t(s)), source.get(agent)};
            JsResult<Value> mapped = mapper->call(agent, this_arg.get(agent), call_arguments);
            if (!mapped) return fail(mapped.error());
            element = *mapped;
        }
        if (depth > 0) {
            const ScopedValue held = ScopedValue::scope(agent, element);
            JsResult<bool> nested = is_array(agent, element);
            if (!nested) return fail(nested.error());
            if (*nested) {
                JsResult<int64_t> length = length_of_array_like(agent, held.get(agent));
                if (!length) return fail(length.error());
                const uint32_t element_len = *length > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(*length);
                JsResult<uint32_t> next =
                    flatten_into_array(agent, target, held.get(agent), element_len, target_index, depth - 1, nullptr,
                                       Value::undefined());
                if (!next) return next;
                target_index = *next;
                continue;
            }
            element = held.get(agent);
        }
        if (target_index == UINT32_MAX) return fail(type_error(agent, "Target index overflowed"));
        if (auto defined = create_data_property_or_throw(agent, target.get(agent), index_key(target_index), element);
            !defined)
            return fail(defined.error());
        ++target_index;
    }
    return target_index;
}

}  // namespace

JsResult<Value> array_prototype_every(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    return element_loop(agent, this_value, arguments, LoopKind::Every);
}
JsResult<Value> array_prototype_for_each(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    return element_loop(agent, this_value, arguments, LoopKind::ForEach);
}
JsResult<Value> array_prototype_filter(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    return element_loop(agent, this_value, arguments, LoopKind::Filter);
}
JsResult<Value> array_prototype_map(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    return element_loop(agent, this_value, arguments, LoopKind::Map);
}
JsResult<Value> array_prototype_some(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    return element_loop(agent, this_value, arguments, LoopKind::Some);
}
JsResult<Value> array_prototype_reduce(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    return fold(agent, this_value, arguments, true);
}
JsResult<Value> array_prototype_reduce_right(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    return fold(agent, this_value, arguments, false);
}
JsResult<Value> array_prototype_find(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    return find_front(agent, this_value, arguments, true, FindAnswer::Value);
}
JsResult<Value> array_prototype_find_index(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    return find_front(agent, this_value, arguments, true, FindAnswer::Index);
}
JsResult<Value> array_prototype_find_last(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    return find_front(agent, this_value, arguments, false, FindAnswer::Value);
}
JsResult<Value> array_prototype_find_last_index(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    return find_front(agent, this_value, arguments, false, FindAnswer::Index);
}

JsResult<Value> array_prototype_flat(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    RootScope scope(agent);
    const ScopedValue depth_arg = ScopedValue::scope(agent, argument(arguments, 0));
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    if (!length) return fail(length.error());
    const uint32_t source_len = *length > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(*length);
    uint32_t depth = 1;
    if (!depth_arg.get(agent).is_undefined()) {
        JsResult<int64_t> n = relative_integer(agent, depth_arg.get(agent));
        if (!n) return fail(n.error());
        depth = *n < 0 ? 0 : (*n > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(*n));
    }
    JsResult<Value> created = array_species_create(agent, object.get(agent), 0);
    if (!created) return created;
    const ScopedValue a = ScopedValue::scope(agent, *created);
    JsResult<uint32_t> flattened =
        flatten_into_array(agent, a, object.get(agent), source_len, 0, depth, nullptr, Value::undefined());
    if (!flattened) return fail(flattened.error());
    return a.get(agent);
}

JsResult<Value> array_prototype_flat_map(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    RootScope scope(agent);
    const ScopedValue mapper_fn = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue this_arg = ScopedValue::scope(agent, argument(arguments, 1));
    ScopedValue object = ScopedValue::scope(agent, Value::undefined());
    JsResult<int64_t> length = object_and_length(agent, this_value, object);
    if (!length) return fail(length.error());
    const uint32_t source_len = *length > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(*length);
    if (!is_callback_function(mapper_fn.get(agent))) return fail(type_error(agent, "Mapper function is not callable"));
    JsResult<Value> created = array_species_create(agent, object.get(agent), 0);
    if (!created) return created;
    const ScopedValue a = ScopedValue::scope(agent, *created);
    PreparedCall mapper(agent, mapper_fn.get(agent));
    JsResult<uint32_t> flattened =
        flatten_into_array(agent, a, object.get(agent), source_len, 0, 1, &mapper, this_arg.get(agent));
    if (!flattened) return fail(flattened.error());
    return a.get(agent);
}

}  // namespace korva
