// Scripts whose object storage is refused while they run, as when a widget
// fills its heap: every kind of operation that grows the element and key
// stores answers the refusal as the RangeError of a failed allocation (or
// succeeds), never stops the engine, and leaves the objects it was changing
// usable.
//
// The stores ask for their memory with the nothrow form of operator new or,
// for the columns of slots, from the process heap; this program replaces
// that form of operator new and refuses through the heap's test hook, so
// that the test can refuse the k-th such request of an operation while
// every other allocation goes on.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/interpreter/tests/script_fixture.h"
#include "platform/system/seams.h"

namespace {

size_t g_requests = 0;  // nothrow requests seen while counting
size_t g_refused = 0;   // the request to refuse (1-based), 0 for none
bool g_counting = false;

bool refuse_this_request() {
    return g_counting && ++g_requests == g_refused;
}

}  // namespace

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    if (refuse_this_request()) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace korva {
namespace {

using testing_script::ScriptRunner;

// Counts the nothrow and process-heap requests while it lives and refuses
// the one numbered `refused` (0 refuses none).
struct Refusal {
    explicit Refusal(size_t refused) {
        g_requests = 0;
        g_refused = refused;
        g_counting = true;
        platform::seams::set_heap_refusal([](size_t) { return refuse_this_request(); });
    }
    ~Refusal() {
        platform::seams::set_heap_refusal(nullptr);
        g_counting = false;
    }
    size_t seen() const { return g_requests; }
};

struct Operation {
    const char* name;
    std::string_view setup;      // runs with memory
    std::string_view operation;  // runs with one storage request refused
    std::string_view check;      // runs with memory afterwards: must give "ok"
};

// One kind of storage growth per row. `big(n)` is an object of n keys, whose
// key lists and values take storages of a class a fresh realm has few of,
// so that copying them asks for memory.
const Operation kOperations[] = {
    {"a new prototype", "var p = big(300); var o = {c: 3};", "Object.setPrototypeOf(o, p)",
     "Object.setPrototypeOf(o, p); o.k1 + o.c === 4 ? 'ok' : 'bad'"},
    {"a constructor's prototype", "function F() {} F.prototype = big(300);",
     "Reflect.construct(Map, [], F)", "Reflect.construct(Map, [], F).k2 === 2 ? 'ok' : 'bad'"},
    {"a typed array's prototype", "function F() {} F.prototype = big(300);",
     "Reflect.construct(Uint8Array, [4], F)",
     "Reflect.construct(Uint8Array, [4], F).k3 === 3 ? 'ok' : 'bad'"},
    {"a deletion from a shared shape", "var o = big(300);", "delete o.k1",
     "delete o.k1; o.k0 + o.k2 + o.k299 === 301 && !('k1' in o) ? 'ok' : 'bad'"},
    {"a deletion that moves the values", "var o = big(257);", "delete o.k1",
     "delete o.k1; o.k0 + o.k2 + o.k256 === 258 && !('k1' in o) ? 'ok' : 'bad'"},
    // A deletion from an own shape leaves its slot vacant and asks for
    // nothing; `thin(o, n, m)` leaves m vacant slots before the last key,
    // so that the next deletion closes them up.
    {"a deletion from an own shape that moves the values",
     "var o = thin(big(257), 257, 128); Object.setPrototypeOf({}, o);", "delete o.k1",
     "delete o.k1; o.k0 + o.k2 + o.k256 === 258 && !('k1' in o) ? 'ok' : 'bad'"},
    {"a copy of an object's values", "var s = big(300);", "({...s})",
     "var c = {...s}; c.k1 + c.k299 === 300 ? 'ok' : 'bad'"},
    // Deletions from objects whose later keys are not enumerable: their
    // attributes move down one slot with the values. Nine of them make the
    // map a hash table, three keep it a list.
    {"a deletion in place from a shared shape with attributes", "var o = hide(big(300), 9);",
     "delete o.k1", "delete o.k1; hidden(o, 9) && o.k0 + o.k2 + o.k299 === 301 ? 'ok' : 'bad'"},
    {"a deletion in place from an own shape with attributes",
     "var o = thin(hide(big(600), 9), 600, 300); Object.setPrototypeOf({}, o);", "delete o.k1",
     "delete o.k1; hidden(o, 9) && o.k0 + o.k2 + o.k599 === 601 ? 'ok' : 'bad'"},
    {"a deletion that moves values with attributes", "var o = hide(big(257), 9);", "delete o.k1",
     "delete o.k1; hidden(o, 9) && o.k0 + o.k2 + o.k256 === 258 ? 'ok' : 'bad'"},
    {"a deletion that moves values with a list of attributes", "var o = hide(big(257), 3);",
     "delete o.k1", "delete o.k1; hidden(o, 3) && o.k0 + o.k2 + o.k256 === 258 ? 'ok' : 'bad'"},
    {"a deletion from an own shape that moves values with attributes",
     "var o = thin(hide(big(257), 9), 257, 128); Object.setPrototypeOf({}, o);", "delete o.k1",
     "delete o.k1; hidden(o, 9) && o.k0 + o.k2 + o.k256 === 258 ? 'ok' : 'bad'"},
};

constexpr std::string_view kRefused =
    "throws RangeError: memory allocation failed because the memory allocator returned an error";

// `hide(o, n)` makes keys k2, k5, k8, ... (n of them) not enumerable;
// `hidden(o, n)` says whether exactly those are, with their values, and k1
// is gone.
constexpr std::string_view kPrelude =
    "function big(n) { var o = {}; for (var i = 0; i < n; i++) o['k' + i] = i; return o; }"
    "function thin(o, n, m) { for (var i = n - 1 - m; i < n - 1; i++) delete o['k' + i]; "
    "return o; }"
    "function hide(o, n) {"
    "  for (var i = 0; i < n; i++) Object.defineProperty(o, 'k' + (2 + 3 * i), {enumerable: "
    "false});"
    "  return o; }"
    "function hidden(o, n) {"
    "  var names = Object.getOwnPropertyNames(o), shown = Object.keys(o);"
    "  if ('k1' in o || names.length - shown.length !== n) return false;"
    "  for (var i = 0; i < n; i++) {"
    "    var k = 'k' + (2 + 3 * i);"
    "    if (o.propertyIsEnumerable(k) || o[k] !== 2 + 3 * i) return false; }"
    "  return o.propertyIsEnumerable('k3') && o.propertyIsEnumerable('k0'); }";

struct Script : ScriptRunner {
    Script() {
        if (guarded(kPrelude, 0) != "undefined") ADD_FAILURE() << "the prelude does not run";
    }

    // A completion as text: a string as it is, an error as "Name: message"
    // after "throws ", anything else as its type.
    std::string text(Value v, bool thrown) {
        std::string out = thrown ? "throws " : "";
        if (v.is_string()) return out + text_for_message(agent, v);
        if (v.tag() == Tag::Error) {
            const char* kind =
                error_kind(agent, v) == ExceptionType::RangeError ? "RangeError: " : "Error: ";
            return out + kind + error_message(agent, v);
        }
        return out + (v.is_undefined() ? "undefined" : v.is_object() ? "object" : "value");
    }
    // The completion of the source, or "panic: " and the stop.
    std::string guarded(std::string_view source, size_t refused, size_t* seen = nullptr) {
        auto compiled = script::compile_script(agent, source, realm);
        if (!compiled) return "does not compile";
        try {
            PanicCatch guard;
            JsResult<Value> completion;
            {
                Refusal refusal(refused);
                completion = script::script_evaluation(agent, *compiled);
                if (seen) *seen = refusal.seen();
            }
            return completion ? text(*completion, false) : text(completion.error().value, true);
        } catch (const EnginePanic& p) {
            return "panic: " + p.message;
        } catch (const std::bad_alloc&) {
            return "panic: a refused allocation escaped as an exception";
        }
    }
};

bool completed(const std::string& got) {
    return got.rfind("throws", 0) != 0 && got.rfind("panic", 0) != 0 && got != "does not compile";
}

TEST(StorageRefusal, EachRefusedStorageRequestIsARangeErrorAndLeavesTheObjectsUsable) {
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.name);
        size_t requests = 0;
        {
            Script dry;
            ASSERT_TRUE(completed(dry.guarded(op.setup, 0)));
            ASSERT_TRUE(completed(dry.guarded(op.operation, 0, &requests)));
        }
        EXPECT_GE(requests, 1u) << "the operation grows no store";
        for (size_t k = 1; k <= requests; ++k) {
            Script run;
            ASSERT_TRUE(completed(run.guarded(op.setup, 0)));
            const std::string got = run.guarded(op.operation, k);
            if (got.rfind("panic", 0) == 0) {
                // The engine is not to be used again; the next row has its own.
                ADD_FAILURE() << "request " << k << ": " << got;
                break;
            }
            if (got.rfind("throws", 0) == 0) {
                EXPECT_EQ(got, kRefused) << "request " << k;
            }
            EXPECT_EQ(run.guarded(op.check, 0), "ok") << "request " << k;
            heap_gc::collect_and_resize(run.agent.gc());
            EXPECT_EQ(run.guarded(op.check, 0), "ok") << "after a collection, request " << k;
        }
    }
}

}  // namespace
}  // namespace korva
