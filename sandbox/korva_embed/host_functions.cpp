// Host functions: registration on a context, the 32 trampolines that the
// engine calls, the dispatcher that finds the running engine's function and
// converts the call, and the process-wide set of their names.
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "sandbox/korva_embed/js_context.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"
#include "sandbox/json/json.h"

namespace korva_embed {

using namespace korva;

namespace {

// Arguments beyond this count are dropped by dispatch_host_call: a call with ten passes on the
// first eight.
inline constexpr size_t kHostArgumentCount = 8;
inline constexpr uint64_t kUncheckedArgumentBytes = 4096;
inline constexpr size_t kMaxHostNames = 256;
inline constexpr size_t kMaxHostNameBytes = 64;

// The signature carries no function identity, so each instantiation has its index built in:
// trampoline<3> asks for slot 3 of whichever entry is on top of the hook stack.
template <uint32_t I>
JsResult<Value> trampoline(Agent& agent, Value, std::span<Value> arguments, Value) {
    return dispatch_host_call(I, agent, arguments);
}

template <size_t... I>
constexpr std::array<BuiltinBehaviour, sizeof...(I)> make_trampolines(std::index_sequence<I...>) {
    return {trampoline<uint32_t(I)>...};
}

constexpr std::array<BuiltinBehaviour, kMaxHostFunctions> kTrampolines =
    make_trampolines(std::make_index_sequence<kMaxHostFunctions>{});

// Accepts ASCII letters, digits, `_` and `$`, with no digit in front: "$a1" passes and "1a" does
// not. An empty or overlong name also passes here; intern_host_name is what refuses those by
// length.
bool is_identifier(std::string_view name) {
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '$';
        if (!ok) return false;
    }
    return true;
}

// A failure travels through `thrown`, and the undefined returned with it is only a filler, so the
// caller has to test `thrown` before it uses the value.
Value host_result_value(Agent& agent, HostCallResult& r, JsResult<Value>& thrown) {
    switch (r.kind) {
        case HostCallResult::Kind::Undefined:
            return Value::undefined();
        case HostCallResult::Kind::Null:
            return Value::null();
        case HostCallResult::Kind::Text:
            return String::from_str(agent, r.bytes);
        case HostCallResult::Kind::RawText:
            return string_from_host_bytes(agent, r.bytes);
        case HostCallResult::Kind::Number:
            return Number::from_f64(agent, r.number);
        case HostCallResult::Kind::Bytes: {
            auto block = create_byte_data_block(agent, r.bytes.size());
            if (!block) {
                thrown = fail(block.error());
                return Value::undefined();
            }
            // memcpy needs valid pointers even for a length of 0, so an empty result skips it.
            if (!r.bytes.empty()) std::memcpy(block->data(), r.bytes.data(), r.bytes.size());
            ArrayBufferRecord record;
            record.data = std::move(*block);
            record.byte_length = uint32_t(r.bytes.size());
            return Value::heap(Tag::ArrayBuffer, create_array_buffer(agent, std::move(record)));
        }
        case HostCallResult::Kind::Throw:
            thrown = fail(throw_exception_with_message(agent, ExceptionType::RangeError, r.bytes));
            return Value::undefined();
    }
    return Value::undefined();
}

}  // namespace

std::string host_number_text(double x) {
    if (std::isnan(x)) return std::signbit(x) ? "-nan" : "nan";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    // Whole numbers below 1e15 in magnitude fit int64_t exactly and print without a fraction: 3.0
    // gives "3" and -0.0 gives "0". 2.5 and 1e15 itself go to write_exponent.
    if (x == std::trunc(x) && std::fabs(x) < 1e15) return std::to_string(int64_t(x));
    return json::write_exponent(x);
}

// Two kinds of refusal: nullopt for a bad length, and an empty view once the set is full and the
// name is not in it. The set is never destroyed or trimmed, and unordered_set elements stay in
// place when it grows, so a returned view is valid for the life of the process.
std::optional<std::string_view> intern_host_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxHostNameBytes) return std::nullopt;
    static std::mutex* lock = new std::mutex();
    static auto* names = new std::unordered_set<std::string>();
    std::lock_guard<std::mutex> hold(*lock);
    if (auto found = names->find(std::string(name)); found != names->end())
        return std::string_view(*found);
    if (names->size() >= kMaxHostNames) return std::string_view();
    return std::string_view(*names->emplace(name).first);
}

JsResult<Value> dispatch_host_call(uint32_t index, Agent& agent, std::span<Value> arguments) {
    const std::shared_ptr<HookEntry> entry = HookStack::top();
    if (!entry || index >= entry->host_functions.size()) return Value::undefined();
    const HostFunctionSlot slot = entry->host_functions[index];
    const std::span<Value> used = arguments.first(std::min(arguments.size(), kHostArgumentCount));
    uint64_t total = 0;
    for (const Value v : used)
        if (v.is_string()) total += String::len(agent, v);
    // Room is reserved before the strings are copied out, but only for large calls: two strings of
    // length 3000 add up to 6000 and reserve, while a sum of exactly 4096 does not. The sum is
    // 64-bit and is clamped before it is narrowed.
    if (total > kUncheckedArgumentBytes)
        if (auto r = reserve_heap_bytes(agent, uint32_t(std::min<uint64_t>(total, UINT32_MAX))); !r)
            return fail(r.error());
    std::vector<HostValue> values;
    values.reserve(used.size());
    for (const Value v : used) {
        if (v.is_string())
            values.push_back(HostValue::string(string_bytes(agent, v)));
        else if (v.is_number())
            values.push_back(HostValue::of_number(Number::to_f64(agent, v)));
        else
            values.push_back(HostValue::none());
    }
    HostCallResult result = entry->hooks->call_host_function(slot.id, std::move(values));
    JsResult<Value> thrown = Value::undefined();
    const Value v = host_result_value(agent, result, thrown);
    if (!thrown) return thrown;
    return v;
}

std::optional<std::string> JsContext::register_host_function(std::string_view name,
                                                             HostFunction function) {
    if (!is_identifier(name))
        return "a host function's name must be an identifier of at most 64 characters";
    // The id counts functions kept in the context's state, while a trampoline index counts slots
    // actually installed. A registration refused further down keeps its id but gets no slot, so if
    // the first one is refused, the next has id 1 and trampoline 0; HostFunctionSlot links the
    // two.
    const uint32_t id = uint32_t(state_->host_functions.size());
    state_->host_functions.push_back(std::make_shared<HostFunction>(std::move(function)));
    const auto refused = [&](std::string_view why) {
        return "host function " + std::string(name) + ": " + std::string(why);
    };
    SlotSwitch metered(slot());
    if (engine_.hooks->host_functions.size() >= kMaxHostFunctions)
        return refused("more than 32 host functions");
    std::optional<std::string_view> interned;
    // The name set is shared by the whole process and outlives this context, so its memory must
    // not be charged to the context's slot.
    engine_.hooks->hooks->run_unmetered([&] { interned = intern_host_name(name); });
    if (!interned) return refused("a host function name must be 1 to 64 bytes");
    bool defined = false;
    Completion completion = enter_engine(engine_, [&](Agent& agent, uint32_t realm) -> Completion {
        RealmContext context(agent, realm);
        // The next free slot number picks the trampoline. The slot is appended only after the
        // global is defined, so a failed definition leaves the count unchanged and the next
        // registration takes the same trampoline.
        const uint32_t trampoline_index = uint32_t(engine_.hooks->host_functions.size());
        const Value f =
            create_builtin_function(agent, kTrampolines[trampoline_index],
                                    {.name = *interned, .length = 0, .realm = realm, .prefix = {}});
        const Value global = realm_record(agent, realm).global_object;
        auto r =
            Object::internal_define_own_property(agent, global, intrinsic_key(agent, name),
                                                 PropertyDescriptor::data(f, true, true, true));
        defined = r && *r;
        if (defined) engine_.hooks->host_functions.push_back(HostFunctionSlot{id, 0});
        return HostValue::none();
    });
    if (!completion) return refused(completion.error().text);
    if (!defined) return refused("the global " + std::string(name) + " cannot be defined");
    return std::nullopt;
}

}  // namespace korva_embed
