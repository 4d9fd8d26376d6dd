/*
 * Builds the state that the tests start from, in an order that matters: the object model, then a
 * realm, then a context that carries the realm's handle. The single-property readers go through
 * own(), which reports a missing property as a test failure and hands back an empty descriptor.
 * keys_of() reads the property storage directly, and thrown_by() makes a real call and so needs
 * the pushed context. Lookups start from the one shared agent.
 */
#pragma once
// A fresh agent with one realm whose context runs, and the readers that
// the realm tests share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {

struct RealmFixture : ::testing::Test {
    Agent agent;
    uint32_t realm = 0;

    RealmFixture() {
        install_object_model(agent);
        realm = create_realm(agent);
        ExecutionContext context;
        context.realm = realm;
        // Just the realm is set. The context is never popped here, so it stays at the bottom of
        // the stack for the whole test.
        agent.execution_context_stack.push_back(context);
    }
    // Looked up by handle on each call, so a test need not hold a reference while it makes further
    // realms.
    RealmRecord& record() { return agent.heap.realms[RealmIndex{realm}]; }
    PropertyKey key(std::string_view text) { return intrinsic_key(agent, text); }
    std::string text(Value v) { return text_for_message(agent, v); }

    // The own keys of an object's storage (a wrapper's backing object), as
    // text ("@n" for the symbol with heap index n).
    std::vector<std::string> keys_of(Value object) {
        uint32_t storage = Object::backing_object(agent, object);
        std::vector<std::string> out;
        auto access = PropertyStorage::get_mut(agent, storage);
        // An object without storage gives an empty list, not a test failure.
        if (!access) return out;
        for (PropertyKey k : access->keys)
            out.push_back(k.tag() == Tag::Symbol ? "@" + std::to_string(k.value.heap_index())
                                                 : text(k.to_value(agent)));
        return out;
    }
    PropertyDescriptor own(Value object, PropertyKey k) {
        auto d = Object::internal_get_own_property(agent, object, k);
        EXPECT_TRUE(d.has_value());
        EXPECT_TRUE(d->has_value());
        // EXPECT does not leave the function, so an absent property gets this far and is answered
        // with an empty descriptor.
        return d && *d ? **d : PropertyDescriptor{};
    }
    Value get(Value object, PropertyKey k) { return own(object, k).value; }
    Value get(Value object, std::string_view k) { return own(object, key(k)).value; }
    Value prototype_of(Value object) {
        auto p = Object::internal_prototype(agent, object);
        // An object at the end of its chain gives null, which can be compared like any other
        // value.
        return p ? *p : Value::null();
    }
    Value constructor(ProtoIntrinsic member) { return record().constructors[uint8_t(member)]; }
    Value intrinsic(RealmIntrinsic member) { return realm_intrinsic(record(), member); }
    // "WEC" letters where the attribute holds, "-" where not; accessors as
    // "get"/"set"/"get set" followed by their two attribute letters.
    std::string attributes(Value object, PropertyKey k) {
        const PropertyDescriptor d = own(object, k);
        std::string out;
        // Either half present makes it an accessor, even if its value is undefined; the two lines
        // below then count undefined as no function. A hidden, configurable getter alone reads
        // "get -C".
        const bool accessor = !d.get.is_empty() || !d.set.is_empty();
        if (accessor) {
            const bool getter = !d.get.is_empty() && !d.get.same_handle(Value::undefined());
            const bool setter = !d.set.is_empty() && !d.set.same_handle(Value::undefined());
            out = getter && setter ? "get set " : getter ? "get " : setter ? "set " : "none ";
            out += d.enumerable ? 'E' : '-';
            out += d.configurable ? 'C' : '-';
            return out;
        }
        // The attribute is a number and not a bool, so it is compared with 1. A usual built-in
        // method reads "W-C".
        out += d.writable == 1 ? 'W' : '-';
        out += d.enumerable ? 'E' : '-';
        out += d.configurable ? 'C' : '-';
        return out;
    }
    std::string thrown_by(Value function, Value this_value) {
        auto r = call(agent, function, this_value, {});
        EXPECT_FALSE(r.has_value());
        // A call that returned has no error to read. The failure is already recorded, and the
        // empty text keeps the caller going.
        if (r) return std::string();
        EXPECT_EQ(r.error().value.tag(), Tag::Error);
        EXPECT_EQ(agent.heap.errors[HeapIndex<ErrorKind>{r.error().value.heap_index()}].kind,
                  ExceptionType::TypeError);
        return error_message(agent, r.error().value);
    }
};

}  // namespace korva
