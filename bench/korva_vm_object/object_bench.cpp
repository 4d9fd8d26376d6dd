// Property reads of the object model and string interning.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {
namespace {

PropertyKey key_of(Agent& agent, const std::string& text) {
    return PropertyKey::from_string(String::from_str(agent, text));
}

// An object with `count` keys k0 .. k<count-1>.
Value object_with_keys(Agent& agent, uint32_t count, Value prototype) {
    Value o = OrdinaryObject::value_of(create_empty_object(agent, prototype));
    for (uint32_t i = 0; i < count; ++i)
        (void)PropertyStorage::set(agent, o.heap_index(), o,
                                   key_of(agent, "key_" + std::to_string(i)),
                                   PropertyDescriptor::data(Value::integer(i), true, true, true));
    return o;
}

// A read answered by the lookup cache: the key lives on the prototype.
void BM_CacheHitRead(benchmark::State& state) {
    Agent agent;
    install_object_model(agent);
    Value proto = object_with_keys(agent, 8, Value::null());
    Value o = object_with_keys(agent, 4, proto);
    PropertyKey k = key_of(agent, "key_7");
    Object::try_get(agent, o, k, o, uint32_t(agent.heap.lookup_caches.records.size() + 1));
    uint32_t cache = agent.heap.lookup_caches.first_record(agent.heap, k);
    for (auto _ : state) benchmark::DoNotOptimize(Object::try_get(agent, o, k, o, cache));
}
BENCHMARK(BM_CacheHitRead);

// An uncached own read of the last key: a scan below 32 keys, the position
// index from 32 on.
void BM_TryGetKeys(benchmark::State& state) {
    Agent agent;
    install_object_model(agent);
    uint32_t count = uint32_t(state.range(0));
    Value o = object_with_keys(agent, count, Value::null());
    PropertyKey k = key_of(agent, "key_" + std::to_string(count - 1));
    for (auto _ : state) benchmark::DoNotOptimize(Object::try_get(agent, o, k, o));
}
BENCHMARK(BM_TryGetKeys)->Arg(31)->Arg(32);

// A Uint8Array of 1,024 elements on its own buffer.
Value byte_array(Agent& agent) {
    ArrayBufferRecord buffer;
    buffer.data = std::vector<uint8_t>(1024);
    buffer.byte_length = 1024;
    uint32_t b = create_array_buffer(agent, std::move(buffer));
    Value t = Value::heap(Tag::Uint8Array,
                          agent.heap.exotics.typed_arrays.push(TypedArrayRecord{}).one_based);
    typed_array_set_buffer_and_lengths(agent, t, b, 0, 1024);
    return t;
}

// Element stores through the garbage-free [[Set]]: integer keys and values,
// the view from the cache.
void BM_TypedArrayElementSet(benchmark::State& state) {
    Agent agent;
    install_object_model(agent);
    Value t = byte_array(agent);
    int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Object::try_set(agent, t, PropertyKey{Value::integer(i & 1023)}, Value::integer(i), t));
        ++i;
    }
}
BENCHMARK(BM_TypedArrayElementSet);

// The keyed-access element read of the same array.
void BM_TypedArrayElementRead(benchmark::State& state) {
    Agent agent;
    install_object_model(agent);
    Value t = byte_array(agent);
    uint64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(try_get_indexed_element_fast(agent, t, i++ & 1023));
}
BENCHMARK(BM_TypedArrayElementRead);

// Interning a text that is already in the table (the common case of
// property names): hash and probe, no copy.
void BM_InternExisting(benchmark::State& state) {
    Agent agent;
    size_t length = size_t(state.range(0));
    std::vector<std::string> texts;
    for (int i = 0; i < 1024; ++i) {
        std::string t = std::to_string(i) + "_";
        while (t.size() < length) t.push_back(char('a' + (t.size() * 7 + i) % 26));
        texts.push_back(t);
        String::from_str(agent, t);
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(String::from_str(agent, texts[i]));
        i = (i + 1) & 1023;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(length));
}
BENCHMARK(BM_InternExisting)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

}  // namespace
}  // namespace korva
