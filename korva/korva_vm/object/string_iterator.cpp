/*
 * Steps an iterator through its string by keeping a byte position in the record, sizing each
 * sequence from its lead byte and moving past it.
 */
#include "korva/korva_vm/object/string_iterator.h"

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {

namespace {

// Bytes of the WTF-8 sequence that starts with `lead`.
uint32_t sequence_length(uint8_t lead) {
    // `lead` must start a sequence: 0xE2 fails the first two tests and gives 3, while a
    // continuation byte such as 0x80 would give 2.
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

}  // namespace

std::optional<Value> StringIterator::next_code_point(Agent& agent, uint32_t string_iterator) {
    auto& records = agent.heap.exotics.string_iterators;
    const HeapIndex<StringIteratorKind> index{string_iterator};
    if (!records.contains(index)) panic("StringIterator use-after-free");
    StringIteratorRecord& record = records[index];
    if (!record.data) panic("StringIterator use-after-free");
    StringIteratorData& data = *record.data;
    NoGc scope(agent);
    const StringText text(scope, data.string);
    const std::string_view bytes = text.view();
    if (data.position >= bytes.size()) return std::nullopt;
    const uint32_t n = sequence_length(uint8_t(bytes[data.position]));
    // The end test above leaves the position below the size, so this subtraction cannot wrap.
    if (n > bytes.size() - data.position) panic("Unexpected end of StringIterator data");
    Value code_point =
        Value::small_string(reinterpret_cast<const uint8_t*>(bytes.data()) + data.position, n);
    data.position += n;
    return code_point;
}

}  // namespace korva
