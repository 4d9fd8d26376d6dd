#pragma once
// Scoped and global roots. A heap value kept across a possible collection
// lives in one of the Agent's root lists; native code keeps a small handle:
// a `Scoped` handle, rooted until the scope that made it ends, or a `Global`
// handle, rooted until it is taken back. Values that need no rooting
// (inline kinds and the well-known symbols) are kept in the handle itself.
#include <cstdint>

#include "korva/korva_vm/heap/agent.h"

namespace korva {

// Whether a value must be rooted to survive a collection.
bool needs_rooting(Value v);

// Which entry kinds a scoped or global handle may hold.
struct AnyValueKinds {
    static bool allows(uint8_t kind) { return kind >= 1 && kind <= 127; }
};
struct StringKinds {
    static bool allows(uint8_t kind) {
        return kind == uint8_t(Tag::String) || kind == uint8_t(Tag::SmallString);
    }
};
struct ObjectKinds {
    static bool allows(uint8_t kind) { return kind >= 12 && kind <= 127; }
};
struct PrimitiveKinds {
    static bool allows(uint8_t kind) { return kind >= 1 && kind <= 11; }
};
struct FunctionKinds {
    static bool allows(uint8_t kind) { return kind >= 13 && kind <= 19; }
};
// Exactly one kind: a Value tag (Promise 30) or a record kind of 128 and up.
template <uint8_t Kind>
struct OneKind {
    static bool allows(uint8_t kind) { return kind == Kind; }
};

inline constexpr uint8_t kRootedHandleTag = 128;

namespace roots_detail {
// Handle bytes (the layout of a Value) for a value: the value itself, a
// well-known symbol as its tag with index - 1 in byte 1, or null when it
// must be rooted.
bool inline_handle(Value v, Value& handle);
Value inline_value(Value handle);
Value rooted_handle(uint32_t position);
Value scoped_get(const Agent& agent, Value handle, bool (*allows)(uint8_t));
Value scoped_take(Agent& agent, Value handle, bool (*allows)(uint8_t));
Value scoped_push(Agent& agent, Value v);
Value scoped_push_entry(Agent& agent, RootEntry entry);
RootEntry scoped_entry(const Agent& agent, Value handle, bool (*allows)(uint8_t));
void scoped_replace(Agent& agent, Value& handle, Value v);
uint32_t global_store(Agent& agent, RootEntry entry);
RootEntry global_read(const Agent& agent, uint32_t slot, bool take, Agent* mutable_agent);
}  // namespace roots_detail

// A handle rooted on `scoped_roots` until its scope ends or it is taken.
template <class Kinds = AnyValueKinds>
class Scoped {
  public:
    Scoped() : handle_(Value::undefined()) {}
    // `Value::scope`: an inline value stays in the handle; others are pushed
    // on `scoped_roots` and the handle is {128, position}.
    static Scoped scope(Agent& agent, Value v) {
        if (!Kinds::allows(uint8_t(v.tag()))) panic("Attempted to convert mismatched Scoped");
        return Scoped(roots_detail::scoped_push(agent, v));
    }
    // Roots a heap record that is not a value (kinds of 128 and up).
    static Scoped scope_record(Agent& agent, uint8_t kind, uint32_t index) {
        if (!Kinds::allows(kind)) panic("Attempted to convert mismatched Scoped");
        return Scoped(roots_detail::scoped_push_entry(agent, RootEntry{kind, {0, 0, 0}, index}));
    }
    Value get(const Agent& agent) const {
        return roots_detail::scoped_get(agent, handle_, &Kinds::allows);
    }
    // The heap index of a rooted record or value.
    uint32_t get_index(const Agent& agent) const {
        return roots_detail::scoped_entry(agent, handle_, &Kinds::allows).index;
    }
    Value take(Agent& agent) const {
        return roots_detail::scoped_take(agent, handle_, &Kinds::allows);
    }
    void replace(Agent& agent, Value v) {
        if (!Kinds::allows(uint8_t(v.tag()))) panic("Attempted to convert mismatched Scoped");
        roots_detail::scoped_replace(agent, handle_, v);
    }
    bool is_rooted() const { return handle_.byte(0) == kRootedHandleTag; }
    Value raw() const { return handle_; }

  private:
    explicit Scoped(Value handle) : handle_(handle) {}
    Value handle_;
};

using ScopedValue = Scoped<AnyValueKinds>;
using ScopedString = Scoped<StringKinds>;
using ScopedObject = Scoped<ObjectKinds>;
using ScopedFunction = Scoped<FunctionKinds>;
using ScopedPromise = Scoped<OneKind<uint8_t(Tag::Promise)>>;

// Records the length of `scoped_roots` and cuts it back when it ends:
// handles made inside are dropped.
class RootScope {
  public:
    explicit RootScope(Agent& agent);
    ~RootScope();
    RootScope(const RootScope&) = delete;
    RootScope& operator=(const RootScope&) = delete;

  private:
    Agent& agent_;
    size_t length_;
};

// A value rooted in `global_roots` until taken.
template <class Kinds = AnyValueKinds>
class Global {
  public:
    // Holds undefined; roots nothing.
    Global() : handle_(Value::undefined()) {}
    static Global make(Agent& agent, Value v) {
        if (!Kinds::allows(uint8_t(v.tag())))
            panic("Invalid Global returned different type than expected");
        Value handle;
        if (roots_detail::inline_handle(v, handle)) return Global(handle);
        uint32_t slot = roots_detail::global_store(agent, RootEntry::of(v));
        return Global(roots_detail::rooted_handle(slot));
    }
    Value get(const Agent& agent) const { return read(agent, nullptr); }
    // Answers the value and releases the slot to the free list.
    Value take(Agent& agent) const { return read(agent, &agent); }
    bool is_rooted() const { return handle_.byte(0) == kRootedHandleTag; }
    uint32_t slot() const { return handle_.heap_index(); }

  private:
    explicit Global(Value handle) : handle_(handle) {}
    Value read(const Agent& agent, Agent* taking) const {
        if (!is_rooted()) return roots_detail::inline_value(handle_);
        RootEntry e = roots_detail::global_read(agent, slot(), taking != nullptr, taking);
        if (!Kinds::allows(e.kind)) panic("Invalid Global returned different type than expected");
        return e.value();
    }
    Value handle_;
};

using GlobalValue = Global<AnyValueKinds>;

// Roots a heap record that is not a value (a Promise, kind 30; a promise
// reaction, 130; a realm, 132) and answers the bare slot position.
uint32_t global_root_record(Agent& agent, uint8_t kind, uint32_t index);
// Takes it back: answers the index and releases the slot.
uint32_t global_take_record(Agent& agent, uint32_t slot, uint8_t kind);

}  // namespace korva
