// The descriptive text of symbols, and taking function handles out of
// scoped roots.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/symbol.h"

namespace {

using namespace korva;

// The bytes are copied into a std::string while the NoGc scope is still open, so the returned text
// does not depend on the scope or on the StringText view.
std::string text(Agent& agent, Value s) {
    NoGc scope(agent);
    StringText t(scope, s);
    return std::string(reinterpret_cast<const char*>(t.text().data), t.text().length);
}

TEST(SymbolDescriptiveString, DescriptionsInAndAroundTheText) {
    Agent agent;
    Value none = Symbol::create(agent, Value::empty());
    Value first = Symbol::descriptive_string(agent, none);
    EXPECT_TRUE(first.is_heap_string());
    EXPECT_EQ(text(agent, first), "Symbol()");
    // This is a second, distinct symbol without a description, yet it must give the same string
    // handle as the first, not just equal text.
    EXPECT_TRUE(Symbol::descriptive_string(agent, Symbol::create(agent, Value::empty()))
                    .same_handle(first));
    // An empty description also gives "Symbol()".
    Value empty = Symbol::descriptive_string(agent, Symbol::create(agent, Value::empty_string()));
    EXPECT_TRUE(empty.same_handle(first));
    Value x = Symbol::descriptive_string(agent, Symbol::create(agent, Value::small_string("x")));
    // Even a one-letter description gives nine bytes, more than the seven that fit inline in a
    // value, so the result is a heap string.
    EXPECT_TRUE(x.is_heap_string());
    EXPECT_EQ(text(agent, x), "Symbol(x)");
    std::string long_description(300, 'd');
    Value description = String::from_str(agent, long_description);
    Value a = Symbol::descriptive_string(agent, Symbol::create(agent, description));
    Value b = Symbol::descriptive_string(agent, Symbol::create(agent, description));
    // The length is 7 for "Symbol(" plus 300 for the description plus 1 for ")", which makes 308.
    EXPECT_EQ(String::len(agent, a), 308u);
    EXPECT_TRUE(a.same_handle(b));
    // A lone trail surrogate at the start stays as it is.
    Value trail = String::from_str(agent, "\xED\xB0\x80tail");
    EXPECT_EQ(text(agent, Symbol::descriptive_string(agent, Symbol::create(agent, trail))),
              "Symbol(\xED\xB0\x80tail)");
}

TEST(ScopedFunctionTake, KeepsFunctionKindsAndRefusesOthers) {
    Agent agent;
    RootScope scope(agent);
    ScopedFunction f = ScopedFunction::scope(agent, Value::heap(Tag::BoundFunction, 3));
    EXPECT_TRUE(f.is_rooted());
    // Taking hands back the handle that was scoped and also gives up its root, which is why the
    // list of scoped roots is empty afterwards.
    EXPECT_TRUE(f.take(agent).same_handle(Value::heap(Tag::BoundFunction, 3)));
    EXPECT_TRUE(agent.scoped_roots.borrow()->empty());
    EXPECT_DEATH((void)ScopedFunction::scope(agent, Value::heap(Tag::Object, 2)),
                 "Attempted to convert mismatched Scoped");
}

}  // namespace
