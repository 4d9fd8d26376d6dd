/*
 * Creates symbols in the agent's heap and builds their descriptive text.
 */
#include "korva/korva_vm/value/symbol.h"

#include "korva/korva_vm/string/strings.h"

namespace korva {

Value Symbol::descriptive_string(Agent& agent, Value symbol) {
    if (!symbol.is_symbol()) panic("descriptive_string of a value that is not a symbol");
    // The description is copied out of the symbol record, so no reference into the vector is held
    // while strings are built.
    Value description = agent.heap.symbols[SymbolIndex{symbol.heap_index()}].description;
    if (description.is_empty()) return static_string(agent, "Symbol()");
    uint32_t length = String::len(agent, description);
    if (length > kMaxStringLength) panic("attempt to add with overflow: symbol description length");
    // Eight bytes cover the seven of "Symbol(" and the closing parenthesis.
    auto buffer = wtf8::TextBuffer::with_capacity(length + 8);
    push_string(agent, buffer, Value::small_string("Symbol("));
    push_string(agent, buffer, description);
    push_string(agent, buffer, Value::small_string(")"));
    return String::from_buffer(agent, std::move(buffer));
}

Value Symbol::create(Agent& agent, Value description) {
    return Value::heap(Tag::Symbol, agent.heap.symbols.push(SymbolHeapData{description}).one_based);
}

}  // namespace korva
