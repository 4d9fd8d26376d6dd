/*
 * Keeps heap values reachable through the Agent's two root lists and turns handles back into
 * values. Storing first tries inline_handle and writes an entry only when that refuses; reading
 * checks byte 0 of the handle to choose between decoding it and indexing the list. Handles hold
 * list positions, so they stay right when the collector rewrites heap indexes. The code here
 * therefore shifts no entries: scoped_roots is cut from its end, and global_roots refills emptied
 * slots.
 */
#include "korva/korva_vm/gc/roots.h"

namespace korva {

bool needs_rooting(Value v) {
    if (v.is_symbol()) return v.heap_index() == 0 || v.heap_index() > kWellKnownSymbolCount;
    return tag_has_heap_index(v.tag());
}

namespace roots_detail {

bool inline_handle(Value v, Value& handle) {
    if (needs_rooting(v)) return false;
    if (v.is_symbol()) {
        // Symbol 5 is stored as 4, and inline_value adds the 1 back. One byte is enough only while
        // kWellKnownSymbolCount is at most 256.
        handle =
            Value::from_word(uint8_t(Tag::Symbol) | uint64_t(uint8_t(v.heap_index() - 1)) << 8);
    } else {
        handle = v;
    }
    return true;
}

Value inline_value(Value handle) {
    if (handle.is_symbol()) return Value::heap(Tag::Symbol, uint32_t(handle.byte(1)) + 1);
    return handle;
}

Value rooted_handle(uint32_t position) {
    // Tag 128 lies just past the Value tags, so byte 0 alone tells a rooted handle from an inline
    // one. Position 3 gives 0x0000000300000080, and heap_index() reads the 3 back.
    return Value::from_word(kRootedHandleTag | uint64_t(position) << 32);
}

Value scoped_push_entry(Agent& agent, RootEntry entry) {
    auto roots = agent.scoped_roots.borrow_mut();
    if (roots->size() >= UINT32_MAX) panic("scoped roots overflow");
    uint32_t position = uint32_t(roots->size());
    roots.push(entry);
    return rooted_handle(position);
}

Value scoped_push(Agent& agent, Value v) {
    Value handle;
    if (inline_handle(v, handle)) return handle;
    return scoped_push_entry(agent, RootEntry::of(v));
}

namespace {

// The entry a rooted handle names, under a shared borrow.
inline RootEntry rooted_entry(const Agent& agent, Value handle, bool (*allows)(uint8_t)) {
    auto roots = agent.scoped_roots.borrow();
    uint32_t position = handle.heap_index();
    if (position >= roots->size()) panic("Attempted to access dropped Scoped");
    RootEntry e = (*roots)[position];
    // An entry emptied by scoped_take has kind 0, which AnyValueKinds refuses.
    if (!allows(e.kind)) panic("Attempted to convert mismatched Scoped");
    return e;
}

}  // namespace

RootEntry scoped_entry(const Agent& agent, Value handle, bool (*allows)(uint8_t)) {
    if (handle.byte(0) != kRootedHandleTag) {
        Value v = inline_value(handle);
        if (!allows(uint8_t(v.tag()))) panic("Attempted to convert mismatched Scoped");
        return RootEntry::of(v);
    }
    return rooted_entry(agent, handle, allows);
}

// Read at every use of a held value: the rooted entry is read here, not
// through a second call.
Value scoped_get(const Agent& agent, Value handle, bool (*allows)(uint8_t)) {
    if (handle.byte(0) != kRootedHandleTag) {
        Value v = inline_value(handle);
        if (!allows(uint8_t(v.tag()))) panic("Attempted to convert mismatched Scoped");
        return v;
    }
    return rooted_entry(agent, handle, allows).value();
}

Value scoped_take(Agent& agent, Value handle, bool (*allows)(uint8_t)) {
    if (handle.byte(0) != kRootedHandleTag) return scoped_get(agent, handle, allows);
    auto roots = agent.scoped_roots.borrow_mut();
    uint32_t position = handle.heap_index();
    if (position >= roots->size()) panic("Attempted to access dropped Scoped");
    RootEntry& e = (*roots)[position];
    if (!allows(e.kind)) panic("Attempted to convert mismatched Scoped");
    Value v = e.value();
    e = RootEntry{};
    // An emptied entry in the middle must stay, since later handles name their positions. With
    // entries A, B, C, taking B leaves A, empty, C; taking C then cuts the list back to A.
    if (position + 1 == roots->size()) {
        size_t length = roots->size();
        while (length > 0 && (*roots)[length - 1].is_empty()) --length;
        roots->resize(length);
    }
    return v;
}

void scoped_replace(Agent& agent, Value& handle, Value v) {
    Value inline_form;
    bool v_inline = inline_handle(v, inline_form);
    if (handle.byte(0) == kRootedHandleTag) {
        auto roots = agent.scoped_roots.borrow_mut();
        uint32_t position = handle.heap_index();
        if (position >= roots->size()) panic("Attempted to access dropped Scoped");
        if (v_inline) {
            handle = inline_form;
        } else {
            (*roots)[position] = RootEntry::of(v);
        }
        return;
    }
    // scoped_push takes its own exclusive borrow, so none may be open here. The new entry goes at
    // the end, where a RootScope opened after the handle was made can cut it off.
    handle = v_inline ? inline_form : scoped_push(agent, v);
}

uint32_t global_store(Agent& agent, RootEntry entry) {
    auto slots = agent.global_roots.borrow_mut();
    auto free = agent.global_free_slots.borrow_mut();
    while (!free->empty()) {
        uint32_t p = free->back();
        free->pop_back();
        // A listed position is reused only if its slot exists and is still empty; otherwise it is
        // dropped and the next one tried.
        if (p < slots->size() && (*slots)[p].is_empty()) {
            (*slots)[p] = entry;
            return p;
        }
    }
    if (slots->size() >= UINT32_MAX) panic("global roots overflow");
    uint32_t position = uint32_t(slots->size());
    slots.push(entry);
    return position;
}

RootEntry global_read(const Agent& agent, uint32_t slot, bool take, Agent* mutable_agent) {
    if (!take) {
        auto slots = agent.global_roots.borrow();
        if (slot >= slots->size()) panic("global root slot out of range");
        return (*slots)[slot];
    }
    auto slots = mutable_agent->global_roots.borrow_mut();
    if (slot >= slots->size()) panic("global root slot out of range");
    RootEntry e = (*slots)[slot];
    // Stops a second take, which would put the slot on the free list twice. A plain read returns
    // an empty entry as it is, leaving the kind check to the caller.
    if (e.is_empty()) panic("Invalid Global returned different type than expected");
    (*slots)[slot] = RootEntry{};
    mutable_agent->global_free_slots.borrow_mut().push(slot);
    return e;
}

}  // namespace roots_detail

RootScope::RootScope(Agent& agent) : agent_(agent), length_(agent.scoped_roots.size()) {}

RootScope::~RootScope() {
    // scoped_take may have trimmed the list below length_. With length_ 5 and 3 entries left,
    // resize would append two empty ones.
    if (agent_.scoped_roots.size() <= length_) return;
    auto roots = agent_.scoped_roots.borrow_mut();
    roots->resize(length_);
}

uint32_t global_root_record(Agent& agent, uint8_t kind, uint32_t index) {
    // The caller gets a bare slot without the kind, and must pass the same kind to
    // global_take_record.
    return roots_detail::global_store(agent, RootEntry{kind, {0, 0, 0}, index});
}

uint32_t global_take_record(Agent& agent, uint32_t slot, uint8_t kind) {
    RootEntry e = roots_detail::global_read(agent, slot, true, &agent);
    if (e.kind != kind) panic("Invalid Global returned different type than expected");
    return e.index;
}

}  // namespace korva
