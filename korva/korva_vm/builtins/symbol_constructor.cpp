// Symbol(), the agent's global symbol registry (Symbol.for and
// Symbol.keyFor) and the methods of %Symbol.prototype%.
#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/number_builtins.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/map_set.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/value/symbol.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Bytes counted for a new symbol record.
constexpr uint32_t kSymbolRecordBytes = 8;

Value new_symbol(Agent& agent, Value description) {
    agent.add_allocated(kSymbolRecordBytes);
    return Symbol::create(agent, description);
}

// ToString of a description or registry key; a string is its own text.
JsResult<Value> key_text(Agent& agent, Value v) {
    if (v.is_string()) return v;
    return to_string(agent, v);
}

// The registry: a Map from key strings to symbols, held by a global root
// for the life of the agent (so the collector keeps and renumbers it).
MapIndex registry(Agent& agent) {
    if (!agent.symbol_registry_slot) {
        const MapIndex map = map_create(agent);
        agent.symbol_registry_slot = global_root_record(agent, uint8_t(Tag::Map), map.one_based);
    }
    return MapIndex{
        roots_detail::global_read(agent, *agent.symbol_registry_slot, false, nullptr).index};
}

// thisSymbolValue: a symbol, or the symbol a wrapper object holds.
JsResult<Value> this_symbol_value(Agent& agent, Value value) {
    if (value.is_symbol()) return value;
    const Value primitive = wrapped_primitive(agent, value);
    if (primitive.is_symbol()) return primitive;
    return fail(type_error(agent, messages::kThisNotSymbol));
}

}  // namespace

JsResult<Value> symbol_constructor(Agent& agent, Value, std::span<Value> arguments,
                                   Value new_target) {
    if (!new_target.is_empty()) return fail(type_error(agent, messages::kSymbolNotConstructor));
    const Value description = argument(arguments, 0);
    if (description.is_undefined()) return new_symbol(agent, Value::empty());
    JsResult<Value> text = key_text(agent, description);
    KORVA_RETURN_IF_ERROR(text);
    return new_symbol(agent, *text);
}

JsResult<Value> symbol_for(Agent& agent, Value, std::span<Value> arguments, Value) {
    JsResult<Value> key = key_text(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(key);
    const MapIndex map = registry(agent);
    const Value found = map_get(agent, map, *key);
    if (found.is_symbol()) return found;
    const Value symbol = new_symbol(agent, *key);
    map_set_entry(agent, map, *key, symbol);
    return symbol;
}

JsResult<Value> symbol_key_for(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value symbol = argument(arguments, 0);
    if (!symbol.is_symbol())
        return fail(type_error(agent, messages::kSymbolKeyForArgumentNotSymbol));
    if (!agent.symbol_registry_slot) return Value::undefined();
    MapRecord record = agent.heap.maps[registry(agent)];
    for (size_t i = 0; i < record.values.size(); ++i)
        if (!record.values[i].is_empty() && record.values[i].same_handle(symbol))
            return record.keys[i];
    return Value::undefined();
}

JsResult<Value> symbol_prototype_description(Agent& agent, Value this_value, std::span<Value>,
                                             Value) {
    JsResult<Value> symbol = this_symbol_value(agent, this_value);
    KORVA_RETURN_IF_ERROR(symbol);
    const Value description = agent.heap.symbols[SymbolIndex{symbol->heap_index()}].description;
    return description.is_empty() ? Value::undefined() : description;
}

JsResult<Value> symbol_prototype_to_string(Agent& agent, Value this_value, std::span<Value>,
                                           Value) {
    JsResult<Value> symbol = this_symbol_value(agent, this_value);
    KORVA_RETURN_IF_ERROR(symbol);
    return Symbol::descriptive_string(agent, *symbol);
}

// valueOf, and [Symbol.toPrimitive] (the hint is ignored).
JsResult<Value> symbol_prototype_value_of(Agent& agent, Value this_value, std::span<Value>, Value) {
    return this_symbol_value(agent, this_value);
}

}  // namespace korva
