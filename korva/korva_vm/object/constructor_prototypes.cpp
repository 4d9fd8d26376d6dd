/*
 * Works out which prototype a new object gets from its constructor. A shared first phase goes as
 * far as it can without script, then either has an answer or hands back an unfinished read. The
 * garbage-free form stops there with none, while the full form roots its handles and finishes the
 * read. The setter tries the garbage-free form first, falls back to the full one, and writes a
 * prototype only when the object would not already have it.
 */
#include "korva/korva_vm/object/constructor_prototypes.h"

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

PropertyKey prototype_key(Agent& agent) {
    // Every construct asks: the kept key is answered here, and only its
    // refresh after a collection goes through the memo's fill.
    const Agent::StaticStringMemo& kept = agent.prototype_key_memo;
    // The handle is good only while the collection count matches, since a collection renumbers
    // handles. A key kept at count 3 is refilled at count 4.
    if (!kept.value.is_empty() && kept.collections == agent.collection_counter) [[likely]]
        return PropertyKey{kept.value};
    return PropertyKey{memo_static_string(agent, agent.prototype_key_memo, "prototype")};
}

namespace {

const RealmRecord& realm_at(Agent& agent, uint32_t realm) {
    return agent.heap.realms[RealmIndex{realm}];
}

// Steps 6 and 7: a value that is no object, or the default, is absent.
std::optional<Value> answer_for(Agent& agent, uint32_t realm, ProtoIntrinsic member, Value v) {
    // A constructor whose "prototype" is 5 or undefined ends here, and the caller falls back to
    // the realm's default.
    if (!v.is_object()) return std::nullopt;
    if (v.same_handle(default_prototype(realm_at(agent, realm), member))) return std::nullopt;
    return v;
}

// Intrinsic means the property was not read at all. Answered means `read` holds the outcome, which
// may be a thrown error. NeedsScript means `read` holds the state from which the full form goes
// on.
enum class Start : uint8_t { Intrinsic, Answered, NeedsScript };

// Steps 1 to 5 without running script.
Start start(Agent& agent, Value constructor, ProtoIntrinsic member, uint32_t& realm,
            TryGetResult& read) {
    if (constructor.tag() == Tag::BuiltinProxyRevokerFunction) panic("not yet implemented");
    realm = get_function_realm(agent, constructor);
    // The table is indexed by the number of the enum member, so both must keep the same order. A
    // match skips the property read.
    if (constructor.same_handle(realm_at(agent, realm).constructors[uint8_t(member)]))
        return Start::Intrinsic;
    PropertyKey key = prototype_key(agent);
    uint32_t cache = agent.heap.lookup_caches.cache_for_key(agent, key);
    // The constructor is passed as the receiver too, so an inherited getter is still asked on its
    // behalf.
    read = Object::try_get(agent, constructor, key, constructor, cache);
    switch (read.kind) {
        case TryGetResult::Kind::Unset:
        case TryGetResult::Kind::Value:
            return Start::Answered;
        case TryGetResult::Kind::Break:
            // A break that carries a value is a thrown error and thus final; an empty one only
            // says that the read could not go on without script.
            if (!read.value.is_empty()) return Start::Answered;
            return Start::NeedsScript;
        default:
            return Start::NeedsScript;
    }
}

JsResult<std::optional<Value>> answered(Agent& agent, uint32_t realm, ProtoIntrinsic member,
                                        const TryGetResult& read) {
    if (read.kind == TryGetResult::Kind::Break) return fail(JsError{read.value});
    Value v = read.kind == TryGetResult::Kind::Value ? read.value : Value::undefined();
    return answer_for(agent, realm, member, v);
}

}  // namespace

JsResult<std::optional<Value>> get_prototype_from_constructor(Agent& agent, Value constructor,
                                                              ProtoIntrinsic member) {
    uint32_t realm = 0;
    TryGetResult read;
    switch (start(agent, constructor, member, realm, read)) {
        case Start::Intrinsic:
            return std::optional<Value>{};
        case Start::Answered:
            return answered(agent, realm, member, read);
        case Start::NeedsScript:
            break;
    }
    // Finishing the read may run script and so collect, so the realm is kept as a root and its
    // index is read back before the default is compared.
    auto realm_record = Scoped<OneKind<kRootRealm>>::scope_record(agent, kRootRealm, realm);
    ScopedValue constructor_root = ScopedValue::scope(agent, constructor);
    JsResult<Value> v = finish_try_get(agent, constructor, prototype_key(agent), read);
    KORVA_RETURN_IF_ERROR(v);
    constructor_root.take(agent);
    realm = realm_record.get_index(agent);
    return answer_for(agent, realm, member, *v);
}

std::optional<JsResult<std::optional<Value>>> try_get_prototype_from_constructor(
    Agent& agent, Value constructor, ProtoIntrinsic member) {
    uint32_t realm = 0;
    TryGetResult read;
    switch (start(agent, constructor, member, realm, read)) {
        case Start::Intrinsic:
            // The outer optional is filled and the inner one is absent: the question is settled,
            // and the answer is the default. Only an empty outer optional asks for script.
            return JsResult<std::optional<Value>>(std::optional<Value>{});
        case Start::Answered:
            return answered(agent, realm, member, read);
        case Start::NeedsScript:
            break;
    }
    return std::nullopt;
}

JsResult<Value> set_prototype_from_constructor(Agent& agent, Value object, Value constructor,
                                               ProtoIntrinsic member) {
    std::optional<Value> prototype;
    if (auto quick = try_get_prototype_from_constructor(agent, constructor, member)) {
        if (!*quick) return fail(quick->error());
        prototype = **quick;
    } else {
        // The full form starts again from the first phase. Both handles are read back after it,
        // the constructor because the fallback below needs its realm.
        ScopedValue object_root = ScopedValue::scope(agent, object);
        ScopedValue constructor_root = ScopedValue::scope(agent, constructor);
        JsResult<std::optional<Value>> full =
            get_prototype_from_constructor(agent, constructor, member);
        KORVA_RETURN_IF_ERROR(full);
        prototype = *full;
        constructor = constructor_root.get(agent);
        object = object_root.take(agent);
    }
    if (!prototype) {
        // The default of the constructor's realm, which differs from the
        // object's default only for a constructor of another realm.
        Value fallback =
            default_prototype(realm_at(agent, get_function_realm(agent, constructor)), member);
        if (!fallback.is_object()) return object;
        // The write is left out when the object already has this very prototype.
        std::optional<Value> current = Object::internal_prototype(agent, object);
        if (current && current->same_handle(fallback)) return object;
        prototype = fallback;
    }
    // The object about to serve as a prototype gets a shape of its own first. If that fails, the
    // error is thrown before the new object is changed.
    if (prototype->tag() != Tag::Proxy && prototype->tag() != Tag::Module) {
        uint32_t holder = Object::create_backing_object(agent, *prototype);
        if (auto unique = OrdinaryObject::make_shape_unique(agent, holder); !unique)
            return fail(throw_allocation_error(agent, unique.error()));
    }
    Object::internal_set_prototype(agent, object, *prototype);
    return object;
}

}  // namespace korva
