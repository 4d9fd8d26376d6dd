// Own property keys by kind, from shapes, element storage, the wrapped
// string, the records' facts or the backing object.
#include "korva/korva_vm/object/own_keys.h"

#include <algorithm>
#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/own_property.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/string/string_query.h"
#include "platform/sort/stable_sort.h"

namespace korva {

namespace {

// 2^32 - 2, the largest array index. An integer key below zero or above this limit, 4294967295 for
// one, is not sorted with the indexes but stays among the string keys in creation order.
constexpr int64_t kMaxArrayIndex = 4294967294;
constexpr uint32_t kToStringTagSymbol = 12;

PropertyKey index_key(uint64_t i) {
    return PropertyKey{Value::integer(int64_t(i))};
}

// The keys of the backing object, if the record has one.
void backing_keys(Agent& agent, Value object, std::vector<PropertyKey>& out) {
    if (uint32_t backing = backing_object_field(agent, object))
        ordinary_own_property_keys(agent, backing, out);
}

// Lists the stored elements, then "length", then the backing object's keys; a sparse array also
// has index keys on its backing object, which have to be merged in before "length". With stored
// indexes 0, 1, 5 and backing keys 3, 9, "a" the result is 0, 1, 3, 5, 9, "length", "a".
void array_keys(Agent& agent, uint32_t array, std::vector<PropertyKey>& out) {
    std::span<Value> slots = Array::stored_elements(agent, array);
    ElementsVector v = agent.heap.arrays.elements(ArrayIndex{array});
    // The loop must stop at the last stored element, so the vector's own length gives way to the
    // size of the stored span.
    v.len = uint32_t(slots.size());
    out.reserve(slots.size() + 1);
    for (uint32_t i = 0; i < v.len; ++i) {
        // An empty value alone does not make a hole: an accessor keeps its functions in the slot's
        // descriptor, so a slot with a descriptor still has a key. A slot with neither is skipped.
        if (!agent.heap.elements.get(v)[i].is_empty() || agent.heap.elements.slot_descriptor(v, i))
            out.push_back(index_key(i));
    }
    if (!Array::is_sparse(agent, array)) {
        out.push_back(length_key());
        if (uint32_t backing = agent.heap.arrays.backing_object(ArrayIndex{array}))
            ordinary_own_property_keys(agent, backing, out);
        return;
    }
    // The sparse elements on the backing object come first there; they
    // merge with the stored ones in index order, before "length".
    const size_t stored_end = out.size();
    // The merge below relies on this call appending its array indexes first and in ascending
    // order, and on it leaving the keys already in `out` alone.
    ordinary_own_property_keys(agent, agent.heap.arrays.backing_object(ArrayIndex{array}), out);
    auto split = std::find_if(out.begin() + std::ptrdiff_t(stored_end), out.end(),
                              [](PropertyKey k) { return k.tag() != Tag::Integer; });
    // Both ranges are sorted by number already, so one merge is enough. It moves keys only in
    // front of `split` and does not resize the vector, so `split` still marks the place for
    // "length".
    platform::inplace_merge(out.begin(), out.begin() + std::ptrdiff_t(stored_end), split,
                            [](PropertyKey a, PropertyKey b) {
                                return a.value.signed_payload() < b.value.signed_payload();
                            });
    out.insert(split, length_key());
}

// For the string "ab" and a backing object with keys 5, "x" the list is 0, 1, 5, "length", "x".
// The backing keys go to a vector of their own first, because "length" has to land in their
// middle.
void string_wrapper_keys(Agent& agent, Value object, Value string, std::vector<PropertyKey>& out) {
    const uint64_t n = string_utf16_len(agent, string);
    out.reserve(n + 1);
    for (uint64_t i = 0; i < n; ++i) out.push_back(index_key(i));
    std::vector<PropertyKey> backing;
    backing_keys(agent, object, backing);
    // The backing object lists its array indexes first: they go before
    // "length", the rest after it.
    auto split = std::find_if(backing.begin(), backing.end(),
                              [](PropertyKey k) { return k.tag() != Tag::Integer; });
    out.insert(out.end(), backing.begin(), split);
    out.push_back(length_key());
    out.insert(out.end(), split, backing.end());
}

// The export names keep the order in which the record holds them, and the one symbol key comes
// last. No backing object is asked, as a module namespace has none.
void module_keys(Agent& agent, uint32_t ns, std::vector<PropertyKey>& out) {
    const ModuleNamespaceRecord& r =
        agent.heap.exotics.module_namespaces[HeapIndex<ModuleNamespaceKind>{ns}];
    out.reserve(r.export_names.size() + 1);
    for (Value name : r.export_names) out.push_back(PropertyKey::from_string(name));
    out.push_back(PropertyKey{Value::heap(Tag::Symbol, kToStringTagSymbol)});
}

// Index keys past this many are tested against the heap limit first.
constexpr uint32_t kUncheckedIndexKeys = 4096;

// Whether a list of `count` index keys may be made (8 bytes a key). A list
// the heap cannot take arms the out-of-memory termination instead: this
// read has no error to answer.
bool index_keys_fit(Agent& agent, uint32_t count) {
    // 4096 keys take 32 KiB, so lists up to that size skip the heap test altogether.
    if (count <= kUncheckedIndexKeys) return true;
    const uint64_t bytes = uint64_t(count) * sizeof(PropertyKey);
    // The first comparison also guards the cast: 2^32 - 1 keys would need about 32 GiB, which a
    // 32-bit byte count cannot hold. The largest count that reaches the heap test is 268435456
    // keys, exactly 2^31 bytes.
    if (bytes <= (uint64_t(1) << 31) && check_heap_limit(agent, uint32_t(bytes))) return true;
    // Only a running agent is switched to the out-of-memory state, so a termination that is
    // already set keeps its own reason.
    if (agent.termination_state == kTerminationRunning)
        agent.termination_state = kTerminationOutOfMemory;
    agent.poll_countdown = 1;
    return false;
}

// Without a view, or with too many elements for the heap, the index keys are left out, but the
// named keys of the backing object are still listed. The caller sees just a shorter list; the
// second case shows only in the agent's termination state.
void typed_array_keys(Agent& agent, Value object, std::vector<PropertyKey>& out) {
    if (std::optional<TypedArrayView> view = typed_array_view(agent, object)) {
        if (index_keys_fit(agent, view->element_count)) {
            out.reserve(view->element_count);
            for (uint32_t i = 0; i < view->element_count; ++i) out.push_back(index_key(i));
        }
    }
    backing_keys(agent, object, out);
}

}  // namespace

// Splits the shape's keys into three groups in one pass: string keys go straight to `out`, while
// indexes and symbols wait in vectors of their own. Keys "b", 7, a symbol, 2, "a" come out as 2,
// 7, "b", "a", the symbol.
void ordinary_own_property_keys(Agent& agent, uint32_t object, std::vector<PropertyKey>& out) {
    const ObjectShapeRecord& s = agent.heap.shapes[OrdinaryObject::record(agent, object).shape];
    std::span<const PropertyKey> keys =
        agent.heap.elements.get_keys(s.keys_class, s.keys, s.key_count);
    std::vector<uint32_t> indexes;
    std::vector<PropertyKey> symbols;
    // `out` may already hold keys of the caller, such as an array's elements and "length".
    // Everything below works from `start` on, so those keep their place.
    const size_t start = out.size();
    out.reserve(start + keys.size());
    for (PropertyKey k : keys) {
        const uint8_t tag = k.value.byte(0);
        if (tag == 0x86) continue;  // private names are no property keys
        if (k.tag() == Tag::Symbol) {
            symbols.push_back(k);
        } else if (k.tag() == Tag::Integer && k.value.signed_payload() >= 0 &&
                   k.value.signed_payload() <= kMaxArrayIndex) {
            // The range test above makes this narrowing lossless.
            indexes.push_back(uint32_t(k.value.signed_payload()));
        } else {
            out.push_back(k);
        }
    }
    std::sort(indexes.begin(), indexes.end());
    // Opens the gap for all indexes at once, so the string keys behind it move a single time, and
    // then fills it in sorted order.
    out.insert(out.begin() + std::ptrdiff_t(start), indexes.size(), PropertyKey{});
    for (size_t i = 0; i < indexes.size(); ++i) out[start + i] = index_key(indexes[i]);
    out.insert(out.end(), symbols.begin(), symbols.end());
}

// Proxy is the one kind answered with none. The other kinds give a list, possibly empty, or panic
// when the operation is not built for them.
std::optional<std::vector<PropertyKey>> try_own_property_keys(Agent& agent, Value object) {
    std::vector<PropertyKey> out;
    switch (object.tag()) {
        case Tag::Object:
        case Tag::Arguments:
            ordinary_own_property_keys(agent, object.heap_index(), out);
            return out;
        case Tag::Array:
            array_keys(agent, object.heap_index(), out);
            return out;
        case Tag::Proxy:
            return std::nullopt;
        case Tag::Module:
            module_keys(agent, object.heap_index(), out);
            return out;
        case Tag::BuiltinProxyRevokerFunction:
        case Tag::EmbedderObject:
            panic("not yet implemented");
        case Tag::PrimitiveObject: {
            Value primitive =
                agent.heap.exotics
                    .primitive_objects[HeapIndex<PrimitiveObjectKind>{object.heap_index()}]
                    .primitive;
            if (primitive.is_string()) {
                string_wrapper_keys(agent, object, primitive, out);
                return out;
            }
            // A wrapper of a number, boolean or other non-string primitive has no keys from its
            // primitive and is handled like the remaining backing object kinds below.
            break;
        }
        default:
            if (is_typed_array_tag(object.tag())) {
                typed_array_keys(agent, object, out);
                return out;
            }
            if (!is_backing_object_kind(object.tag()))
                object_operation_missing(std::string("[[OwnPropertyKeys]] of ") +
                                         std::string(tag_name(object.tag())));
            break;
    }
    // Exactly one source is read. Once a backing object exists it holds the synthesised properties
    // too, so asking both would list a function's "length" and "name" twice.
    if (uint32_t backing = backing_object_field(agent, object)) {
        ordinary_own_property_keys(agent, backing, out);
        return out;
    }
    synthesised_own_keys(agent, object, out);
    return out;
}

JsResult<std::vector<PropertyKey>> own_property_keys(Agent& agent, Value object) {
    if (object.tag() == Tag::Proxy) {
        RootScope scope(agent);
        return proxy_own_property_keys(agent, object);
    }
    std::optional<std::vector<PropertyKey>> keys = try_own_property_keys(agent, object);
    // The Proxy case has returned above and no other kind answers none, so reaching this means the
    // two functions no longer agree on the kinds.
    if (!keys) panic("the own keys of a kind other than Proxy broke off");
    return std::move(*keys);
}

}  // namespace korva
