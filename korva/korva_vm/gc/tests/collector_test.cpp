#include "korva/korva_vm/gc/collector.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/map_set.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/symbol.h"

namespace korva::heap_gc {
namespace {

std::string text_of(Agent& agent, Value v) {
    EXPECT_EQ(v.tag(), Tag::String);
    Text t = agent.heap.strings[StringIndex{v.heap_index()}].as_text();
    return std::string(reinterpret_cast<const char*>(t.data), t.length);
}

// --- the allowance -------------------------------------------------------------

TEST(Allowance, Rules) {
    constexpr uint32_t MiB = 1u << 20;
    struct Case {
        const char* name;
        AllowanceInput in;
        uint32_t size;
        std::optional<uint32_t> ratio;
        uint32_t threshold;
        bool over;
    };
    const Case cases[] = {
        {"no limit, no measurement: the floor", {1000, {}, {}, 2 * MiB}, 1000, {}, 2 * MiB, false},
        {"a large heap raises the floor to half its size", {6 * MiB, {}, {}, 2 * MiB}, 6 * MiB, {}, 3 * MiB, false},
        {"the raise stops at 4 MiB", {20 * MiB, {}, {}, 2 * MiB}, 20 * MiB, {}, 4 * MiB, false},
        {"a floor of 16 per live item stays", {1000, {}, {}, 5 * MiB}, 1000, {}, 5 * MiB, false},
        {"measurement 0 clamps the ratio to 256", {1000, 0u, {}, 2 * MiB}, 0, 256u, 2 * MiB, false},
        {"counted 0 divides by 1", {0, 100u, {}, 2 * MiB}, 100, 4096u, 2 * MiB, false},
        {"a large measurement saturates", {1u << 30, 20u << 20, {}, 2 * MiB}, 20u << 20, 256u, 4 * MiB, false},
        {"limit without measurement: a quarter of the headroom", {1 * MiB, {}, 9 * MiB, 2 * MiB}, 1 * MiB, {},
         2 * MiB, false},
        {"limit without measurement, small headroom: 256 KiB", {1 * MiB, {}, 1 * MiB + 1000, 2 * MiB}, 1 * MiB, {},
         256u << 10, false},
        {"over the limit without measurement", {3 * MiB, {}, 2 * MiB, 2 * MiB}, 3 * MiB, {}, 256u << 10, true},
        {"equal to the limit is not over it", {2 * MiB, {}, 2 * MiB, 2 * MiB}, 2 * MiB, {}, 256u << 10, false},
        {"over the limit with a measurement: 2^26 / ratio", {1 * MiB, 2 * MiB, 1 * MiB, 8 * MiB}, 2 * MiB, 512u,
         (1u << 26) / 512, true},
        {"measured headroom converted to counted bytes", {1 * MiB, 1 * MiB, 5 * MiB, 8 * MiB}, 1 * MiB, 256u,
         2 * MiB, false},
    };
    for (const Case& c : cases) {
        Allowance a = compute_allowance(c.in);
        EXPECT_EQ(a.heap_size, c.size) << c.name;
        EXPECT_EQ(a.size_ratio, c.ratio) << c.name;
        EXPECT_EQ(a.collection_threshold, c.threshold) << c.name;
        EXPECT_EQ(a.over_limit, c.over) << c.name;
    }
    EXPECT_EQ(allowance_floor_for(10), 2 * MiB);
    EXPECT_EQ(allowance_floor_for(1u << 20), 16 * MiB);
}

// --- collection ----------------------------------------------------------------

TEST(Collector, FreesWhatNoRootReachesAndRewritesTheRoots) {
    Agent agent;
    Value dead1 = String::from_str(agent, "dead string one");
    Value kept = String::from_str(agent, "a kept string");
    Value dead2 = Number::from_f64(agent, 0.1);
    Value num = Number::from_f64(agent, 0.3);
    (void)dead1;
    (void)dead2;
    RootScope scope(agent);
    ScopedValue s = ScopedValue::scope(agent, kept);
    GlobalValue g = GlobalValue::make(agent, num);
    agent.allocated_since_collection = 12345;
    uint64_t counter = agent.collection_counter;
    CollectionReport report = collect_and_resize(agent.gc());
    ASSERT_EQ(report.outcome, CollectionOutcome::Collected);
    EXPECT_EQ(report.freed_items, 2u);
    EXPECT_EQ(agent.collection_counter, counter + 1);
    EXPECT_EQ(agent.allocated_since_collection, 0u);
    EXPECT_EQ(agent.heap.strings.size(), 1u);
    EXPECT_EQ(agent.heap.numbers.size(), 1u);
    EXPECT_EQ(s.get(agent).heap_index(), 1u);
    EXPECT_EQ(text_of(agent, s.get(agent)), "a kept string");
    EXPECT_EQ(Number::to_f64(agent, g.get(agent)), 0.3);
    // Interning still finds the survivor and makes new strings after it.
    EXPECT_TRUE(String::from_str(agent, "a kept string").same_handle(s.get(agent)));
    EXPECT_EQ(String::from_str(agent, "dead string one").heap_index(), 2u);
}

TEST(Collector, KeepsTheWellKnownSymbols) {
    Agent agent;
    for (uint32_t i = 0; i < kWellKnownSymbolCount; ++i)
        Symbol::create(agent, String::from_str(agent, "Symbol.well-known-" + std::to_string(i)));
    Symbol::create(agent, Value::empty());
    collect_and_resize(agent.gc());
    EXPECT_EQ(agent.heap.symbols.size(), kWellKnownSymbolCount);
    EXPECT_EQ(agent.heap.strings.size(), kWellKnownSymbolCount);
    EXPECT_EQ(text_of(agent, agent.heap.symbols[SymbolIndex{13}].description), "Symbol.well-known-12");
}

TEST(Collector, DefersWhileTheHeapHoldsAKindWithoutARow) {
    Agent agent;
    String::from_str(agent, "an unrooted string");
    agent.heap.realms.push(RealmRecord{});
    CollectionReport report = collect_and_resize(agent.gc());
    EXPECT_EQ(report.outcome, CollectionOutcome::Deferred);
    EXPECT_EQ(report.blocking_kind, "Realm");
    EXPECT_EQ(agent.heap.strings.size(), 1u);
}

TEST(Collector, OverTheLimitTheAgentRunsOutOfMemory) {
    AgentOptions options;
    options.heap_limit = 100;
    Agent agent(options);
    RootScope scope(agent);
    ScopedValue::scope(agent, String::from_str(agent, std::string(200, 'x')));
    collect_and_resize(agent.gc());
    EXPECT_EQ(agent.termination_state, kTerminationOutOfMemory);
    EXPECT_EQ(agent.poll_countdown, 1u);
    EXPECT_EQ(agent.collection_threshold, 256u << 10);
}

TEST(Collector, MapsAndSetsFindEveryKeyAfterTheKeysMove) {
    Agent agent;
    RootScope scope(agent);
    // Dead items of every key kind before the live ones, so that every key moves.
    for (int i = 0; i < 70; ++i) {
        String::from_str(agent, "dead key text " + std::to_string(i));
        Symbol::create(agent, Value::empty());
        Number::from_f64(agent, i + 0.7);
        BigInt::from_i64(agent, (int64_t(1) << 58) + i);
    }
    map_create(agent);  // a dead Map before the live one
    MapIndex map = map_create(agent);
    SetIndex set = set_create(agent);
    std::vector<std::pair<Value, int>> keys;
    for (int i = 0; i < 40; ++i) {
        Value key;
        switch (i % 4) {
            case 0: key = Symbol::create(agent, Value::empty()); break;
            case 1: key = String::from_str(agent, "live key text " + std::to_string(i)); break;
            case 2: key = Number::from_f64(agent, i + 0.25); break;
            default: key = BigInt::from_i64(agent, (int64_t(1) << 59) + i); break;
        }
        map_set_entry(agent, map, key, Value::integer(i));
        set_add(agent, set, key);
    }
    // A value held only by the Map survives with it.
    map_set_entry(agent, map, Value::integer(1000), Number::from_f64(agent, 1000.5));
    ScopedValue map_root = ScopedValue::scope(agent, Value::heap(Tag::Map, map.one_based));
    ScopedValue set_root = ScopedValue::scope(agent, Value::heap(Tag::Set, set.one_based));
    // The keys are found again by their content or, for symbols, by the order
    // in which the Map holds them.
    ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
    MapIndex moved_map{map_root.get(agent).heap_index()};
    SetIndex moved_set{set_root.get(agent).heap_index()};
    EXPECT_EQ(moved_map.one_based, 1u);
    EXPECT_EQ(agent.heap.maps.size(), 1u);
    EXPECT_EQ(agent.heap.maps[moved_map].needs_rehash, 1u);
    EXPECT_EQ(agent.heap.sets[moved_set].needs_rehash, 1u);
    EXPECT_EQ(agent.heap.symbols.size(), kWellKnownSymbolCount + 10u);  // the first 13 are pinned
    std::vector<Value> stored = agent.heap.maps[moved_map].keys;
    ASSERT_EQ(stored.size(), 41u);
    for (int i = 0; i < 40; ++i) {
        Value key = stored[size_t(i)];
        switch (i % 4) {
            case 0: EXPECT_EQ(key.tag(), Tag::Symbol); break;
            case 1: EXPECT_EQ(text_of(agent, key), "live key text " + std::to_string(i)); break;
            case 2: EXPECT_EQ(Number::to_f64(agent, key), i + 0.25); break;
            default: break;
        }
        EXPECT_TRUE(map_get(agent, moved_map, key).same_handle(Value::integer(i))) << i;
        EXPECT_TRUE(set_has(agent, moved_set, key)) << i;
    }
    // Content-hashed keys made afresh find their entries too.
    EXPECT_TRUE(map_has(agent, moved_map, String::from_str(agent, "live key text 5")));
    EXPECT_TRUE(map_has(agent, moved_map, Number::from_f64(agent, 6.25)));
    EXPECT_TRUE(map_has(agent, moved_map, BigInt::from_i64(agent, (int64_t(1) << 59) + 7)));
    EXPECT_FALSE(map_has(agent, moved_map, Symbol::create(agent, Value::empty())));
    EXPECT_EQ(Number::to_f64(agent, map_get(agent, moved_map, Value::integer(1000))), 1000.5);
}

TEST(Collector, DeclarativeEnvironmentsKeepTheirBindingsFindable) {
    Agent agent;
    RootScope scope(agent);
    for (int i = 0; i < 100; ++i) String::from_str(agent, "a dead binding name " + std::to_string(i));
    push_declarative_environment(agent, EnvironmentIndex::none());  // dead
    uint32_t outer = push_declarative_environment(agent, EnvironmentIndex::none());
    uint32_t inner = push_declarative_environment(agent, EnvironmentIndex::declarative(outer));
    auto name = [&](int i) { return String::from_str(agent, "binding name number " + std::to_string(i)); };
    for (int i = 0; i < 24; ++i) {  // past 16 bindings the table has a hash index
        uint32_t record = i < 4 ? outer : inner;
        DeclarativeEnvironment::create_mutable_binding(agent, record, name(i), false);
        DeclarativeEnvironment::initialize_binding(agent, record, name(i), Number::from_f64(agent, i + 0.5));
    }
    DeclarativeEnvironment::create_mutable_binding(agent, inner, Value::small_string("short"), false);
    DeclarativeEnvironment::initialize_binding(agent, inner, Value::small_string("short"), name(99));
    ASSERT_NE(declarative_record(agent, inner).index, nullptr);
    uint32_t slot = scope_environment(agent, EnvironmentIndex::declarative(inner));

    ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
    EXPECT_EQ(agent.heap.environments.declarative.size(), 2u);
    EnvironmentIndex moved = scoped_environment(agent, slot);
    EXPECT_EQ(moved.index, 2u);
    EnvironmentIndex moved_outer = declarative_record(agent, moved.index).outer;
    EXPECT_EQ(moved_outer, EnvironmentIndex::declarative(1));
    for (int i = 0; i < 24; ++i) {
        uint32_t record = i < 4 ? moved_outer.index : moved.index;
        ASSERT_TRUE(DeclarativeEnvironment::has_binding(agent, record, name(i))) << i;
        auto v = DeclarativeEnvironment::get_binding_value(agent, record, name(i));
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(Number::to_f64(agent, *v), i + 0.5) << i;
    }
    auto s = DeclarativeEnvironment::get_binding_value(agent, moved.index, Value::small_string("short"));
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(text_of(agent, *s), "binding name number 99");
    EXPECT_FALSE(DeclarativeEnvironment::has_binding(agent, moved.index, name(200)));
}

// A random graph over every kind the collector moves, checked against a
// model of what the roots reach. Every rooted value is compared by identity
// (text, number, description, message and cause, recursively) after each
// collection, and every index stored in every record is checked to lie
// inside its vector.
class RandomHeap {
public:
    struct Node {
        Tag tag;
        std::string text;  // strings
        double number = 0;
        int64_t bigint = 0;
        int description = -1;  // symbols: string node
        int message = -1;      // errors: string node
        int cause = -1;        // errors: any node
        std::vector<std::pair<int, int>> entries;  // Maps: (key node, value node)
        // Declarative environments (tag Undefined): bindings (name node or -1
        // for a small-string name, value node) and the outer environment node.
        std::vector<std::pair<int, int>> bindings;
        int outer = -1;
    };

    RandomHeap(Agent& agent, uint32_t seed, bool collect_every_step)
        : agent_(agent), rng_(seed), collect_every_step_(collect_every_step) {
        // The well-known symbols, which every collection keeps.
        for (uint32_t i = 0; i < kWellKnownSymbolCount; ++i) Symbol::create(agent_, Value::empty());
    }

    // Makes one item; its edges go to rooted nodes only, so that the builder
    // can read them back after a collection.
    void step() {
        Node n;
        Value v;
        if (rng_() % 7 == 0) return make_environment();
        switch (rng_() % 6) {
            case 0:
                n.tag = Tag::String;
                n.text = "heap-text-" + std::to_string(next_id_++) + "-" + std::string(rng_() % 20, 'z');
                v = String::from_str(agent_, n.text);
                break;
            case 1:
                n.tag = Tag::Number;
                n.number = double(next_id_++) + 0.1;
                v = Number::from_f64(agent_, n.number);
                break;
            case 2:
                n.tag = Tag::BigInt;
                n.bigint = (int64_t(1) << 60) + next_id_++;
                v = BigInt::from_i64(agent_, n.bigint);
                break;
            case 3: {
                n.tag = Tag::Symbol;
                n.description = pick(Tag::String);
                v = Symbol::create(agent_, n.description < 0 ? Value::empty() : value_of(n.description));
                break;
            }
            case 4: {
                n.tag = Tag::Map;
                MapIndex map = map_create(agent_);
                std::vector<bool> used(nodes_.size());
                for (int e = int(rng_() % 5); e > 0; --e) {
                    int key = pick(Tag::Empty);
                    int value = pick(Tag::Empty);
                    if (key < 0 || value < 0 || used[size_t(key)]) continue;
                    used[size_t(key)] = true;
                    n.entries.emplace_back(key, value);
                    map_set_entry(agent_, map, value_of(key), value_of(value));
                }
                v = Value::heap(Tag::Map, map.one_based);
                break;
            }
            default: {
                n.tag = Tag::Error;
                n.message = pick(Tag::String);
                n.cause = pick(Tag::Empty);
                ErrorHeapData e;
                if (n.message >= 0) e.message = value_of(n.message);
                if (n.cause >= 0) e.cause = value_of(n.cause);
                v = create_error(agent_, e);
                break;
            }
        }
        nodes_.push_back(n);
        int id = int(nodes_.size()) - 1;
        switch (rng_() % 4) {
            case 0: globals_[id] = GlobalValue::make(agent_, v); break;
            case 1: scoped_.emplace_back(id, ScopedValue::scope(agent_, v)); break;
            default: break;  // garbage unless something else refers to it
        }
        // Now and then a global root is released.
        if (!globals_.empty() && rng_() % 6 == 0) {
            auto it = globals_.begin();
            std::advance(it, rng_() % globals_.size());
            it->second.take(agent_);
            globals_.erase(it);
        }
        if (collect_every_step_) collect();
    }

    void make_environment() {
        Node n;
        n.tag = Tag::Undefined;
        if (!envs_.empty() && rng_() % 3 != 0) n.outer = envs_[rng_() % envs_.size()].first;
        uint32_t env = push_declarative_environment(
            agent_, n.outer < 0 ? EnvironmentIndex::none() : env_of(n.outer));
        std::vector<bool> used(nodes_.size());
        for (int b = int(rng_() % 20); b > 0; --b) {
            int name = rng_() % 2 ? pick(Tag::String) : -1;
            int value = pick(Tag::Empty);
            if (value < 0 || (name >= 0 && used[size_t(name)])) continue;
            if (name >= 0) used[size_t(name)] = true;
            Value name_value = name >= 0 ? value_of(name) : small_name(n.bindings.size());
            n.bindings.emplace_back(name, value);
            DeclarativeEnvironment::create_mutable_binding(agent_, env, name_value, false);
            DeclarativeEnvironment::initialize_binding(agent_, env, name_value, value_of(value));
        }
        nodes_.push_back(n);
        envs_.emplace_back(int(nodes_.size()) - 1, scope_environment(agent_, EnvironmentIndex::declarative(env)));
        // Now and then an environment root is emptied; outer links may still
        // keep the environment alive.
        if (rng_() % 3 == 0) {
            size_t victim = rng_() % envs_.size();
            (*agent_.scoped_roots.borrow_mut())[envs_[victim].second] = RootEntry{};
            envs_.erase(envs_.begin() + ptrdiff_t(victim));
        }
        if (collect_every_step_) collect();
    }

    static Value small_name(size_t k) { return Value::small_string("b" + std::to_string(k)); }

    EnvironmentIndex env_of(int id) {
        for (auto& [eid, slot] : envs_)
            if (eid == id) return scoped_environment(agent_, slot);
        panic("test environment is not rooted");
    }

    void check_environment(int id, EnvironmentIndex env, std::vector<bool>& reached) {
        ASSERT_EQ(env.kind, EnvironmentKind::Declarative);
        reached[size_t(id)] = true;
        const Node& n = nodes_[size_t(id)];
        std::vector<Binding> bindings = declarative_record(agent_, env.index).bindings;
        ASSERT_EQ(bindings.size(), n.bindings.size());
        for (size_t b = 0; b < bindings.size(); ++b) {
            Value name = bindings[b].name.name();
            if (n.bindings[b].first >= 0) check(n.bindings[b].first, name, reached);
            else EXPECT_TRUE(name.same_handle(small_name(b)));
            check(n.bindings[b].second, bindings[b].value, reached);
            EXPECT_TRUE(DeclarativeEnvironment::has_binding(agent_, env.index, name));
        }
        EnvironmentIndex outer = declarative_record(agent_, env.index).outer;
        if (n.outer < 0) EXPECT_TRUE(outer.is_none());
        else check_environment(n.outer, outer, reached);
    }

    void collect() {
        ASSERT_EQ(collect_and_resize(agent_.gc()).outcome, CollectionOutcome::Collected);
        verify();
    }

    void verify() {
        std::vector<bool> reached(nodes_.size());
        for (auto& [id, g] : globals_) check(id, g.get(agent_), reached);
        for (auto& [id, s] : scoped_) check(id, s.get(agent_), reached);
        for (auto& [id, slot] : envs_) check_environment(id, scoped_environment(agent_, slot), reached);
        size_t counts[7] = {};
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (reached[i]) ++counts[slot(nodes_[i].tag)];
        Heap& h = agent_.heap;
        EXPECT_EQ(h.strings.size(), counts[0]);
        EXPECT_EQ(h.numbers.size(), counts[1]);
        EXPECT_EQ(h.bigints.size(), counts[2]);
        EXPECT_EQ(h.symbols.size(), counts[3] + kWellKnownSymbolCount);
        EXPECT_EQ(h.errors.size(), counts[4]);
        EXPECT_EQ(h.maps.size(), counts[5]);
        EXPECT_EQ(h.environments.declarative.size(), counts[6]);
        for (const DeclarativeEnvironmentRecord& env : h.environments.declarative.items()) {
            for (const Binding& b : env.bindings) {
                in_range(b.name.name());
                in_range(b.value);
            }
            if (!env.outer.is_none()) {
                EXPECT_TRUE(h.environments.declarative.contains(HeapIndex<DeclarativeEnvironmentKind>{env.outer.index}));
            }
        }
        for (uint32_t m = 1; m <= h.maps.size(); ++m) {
            MapRecord map = h.maps[MapIndex{m}];
            for (Value k : map.keys) in_range(k);
            for (Value v : map.values) in_range(v);
        }
        for (const SymbolHeapData& s : h.symbols.items()) in_range(s.description);
        for (const ErrorHeapData& e : h.errors.items()) {
            in_range(e.message);
            in_range(e.cause);
        }
        // Every survivor is still interned under its text.
        for (uint32_t i = 1; i <= h.strings.size(); ++i) {
            Text t = h.strings[StringIndex{i}].as_text();
            std::string text(reinterpret_cast<const char*>(t.data), t.length);
            EXPECT_EQ(String::from_str(agent_, text).heap_index(), i);
        }
    }

private:
    static int slot(Tag t) {
        switch (t) {
            case Tag::String: return 0;
            case Tag::Number: return 1;
            case Tag::BigInt: return 2;
            case Tag::Symbol: return 3;
            case Tag::Map: return 5;
            case Tag::Undefined: return 6;
            default: return 4;
        }
    }

    void in_range(Value v) {
        Heap& h = agent_.heap;
        switch (v.tag()) {
            case Tag::Empty: case Tag::SmallString: return;
            case Tag::String: EXPECT_TRUE(h.strings.contains(StringIndex{v.heap_index()})); return;
            case Tag::Symbol: EXPECT_TRUE(h.symbols.contains(SymbolIndex{v.heap_index()})); return;
            case Tag::Number: EXPECT_TRUE(h.numbers.contains(NumberIndex{v.heap_index()})); return;
            case Tag::BigInt: EXPECT_TRUE(h.bigints.contains(BigIntIndex{v.heap_index()})); return;
            case Tag::Error: EXPECT_TRUE(h.errors.contains(ErrorIndex{v.heap_index()})); return;
            case Tag::Map: EXPECT_TRUE(h.maps.contains(MapIndex{v.heap_index()})); return;
            default: ADD_FAILURE() << "unexpected tag " << int(v.tag());
        }
    }

    // A rooted node of the tag (Empty: any tag), or -1.
    int pick(Tag tag) {
        std::vector<int> candidates;
        for (auto& [id, g] : globals_)
            if (tag == Tag::Empty || nodes_[size_t(id)].tag == tag) candidates.push_back(id);
        for (auto& [id, s] : scoped_)
            if (tag == Tag::Empty || nodes_[size_t(id)].tag == tag) candidates.push_back(id);
        if (candidates.empty() || rng_() % 5 == 0) return -1;
        return candidates[rng_() % candidates.size()];
    }

    Value value_of(int id) {
        if (auto it = globals_.find(id); it != globals_.end()) return it->second.get(agent_);
        for (auto& [sid, s] : scoped_)
            if (sid == id) return s.get(agent_);
        panic("test node is not rooted");
    }

    void check(int id, Value v, std::vector<bool>& reached) {
        const Node& n = nodes_[size_t(id)];
        ASSERT_EQ(v.tag(), n.tag);
        reached[size_t(id)] = true;
        switch (n.tag) {
            case Tag::String: EXPECT_EQ(text_of(agent_, v), n.text); break;
            case Tag::Number: EXPECT_EQ(Number::to_f64(agent_, v), n.number); break;
            case Tag::BigInt: {
                const HeapBigInt& b = agent_.heap.bigints[BigIntIndex{v.heap_index()}];
                HeapBigInt expected = HeapBigInt::from_i64(n.bigint);
                EXPECT_TRUE(b.sign == expected.sign && b.magnitude == expected.magnitude);
                break;
            }
            case Tag::Symbol: {
                Value d = agent_.heap.symbols[SymbolIndex{v.heap_index()}].description;
                if (n.description < 0) EXPECT_EQ(d.tag(), Tag::Empty);
                else check(n.description, d, reached);
                break;
            }
            case Tag::Map: {
                MapIndex map{v.heap_index()};
                std::vector<Value> keys = agent_.heap.maps[map].keys;
                std::vector<Value> values = agent_.heap.maps[map].values;
                ASSERT_EQ(keys.size(), n.entries.size());
                for (size_t e = 0; e < keys.size(); ++e) {
                    check(n.entries[e].first, keys[e], reached);
                    check(n.entries[e].second, values[e], reached);
                    EXPECT_TRUE(map_get(agent_, map, keys[e]).same_handle(values[e]));
                }
                break;
            }
            default: {
                const ErrorHeapData e = agent_.heap.errors[ErrorIndex{v.heap_index()}];
                if (n.message < 0) EXPECT_EQ(e.message.tag(), Tag::Empty);
                else check(n.message, e.message, reached);
                if (n.cause < 0) EXPECT_EQ(e.cause.tag(), Tag::Empty);
                else check(n.cause, e.cause, reached);
                break;
            }
        }
    }

    Agent& agent_;
    std::mt19937 rng_;
    bool collect_every_step_;
    int64_t next_id_ = 0;
    std::vector<Node> nodes_;
    std::map<int, GlobalValue> globals_;
    std::vector<std::pair<int, ScopedValue>> scoped_;
    std::vector<std::pair<int, uint32_t>> envs_;  // node, scoped root slot
};

TEST(Collector, RandomGraphsMatchTheReachabilityModel) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        Agent agent;
        RootScope scope(agent);
        RandomHeap heap(agent, seed, false);
        for (int round = 0; round < 6; ++round) {
            for (int i = 0; i < 150; ++i) heap.step();
            heap.collect();
            if (HasFatalFailure() || HasFailure()) return;
        }
    }
}

TEST(Collector, RandomGraphsCollectingAtEverySafepoint) {
    for (uint32_t seed = 100; seed <= 103; ++seed) {
        Agent agent;
        RootScope scope(agent);
        RandomHeap heap(agent, seed, true);
        for (int i = 0; i < 300; ++i) {
            heap.step();
            if (HasFatalFailure() || HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace korva::heap_gc
