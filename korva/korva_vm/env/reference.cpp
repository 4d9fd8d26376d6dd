/*
 * Builds Reference records, resolves names to them, and reads and writes through them. Resolution
 * walks the environment chain outward and ends in a Variable reference that holds the environment
 * found, or in an Unresolvable one. Reads and writes come in two routes: `get_value` and
 * `put_value` answer std::nullopt when they would have to run script, while `get_value_full` and
 * `put_value_full` may run script and collect, and panic if no answer comes back. Both routes
 * share the property helpers, where `full` selects the route and decides what must be rooted. The
 * last part finds the running code's this value and keeps it in the context's `this_override`.
 */
#include "korva/korva_vm/env/reference.h"

#include "korva/korva_vm/base/vector_position.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/global_environment.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/set_failure.h"
#include "korva/korva_vm/string/string_query.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/symbol.h"
#include "korva/propagate/propagate.h"

namespace korva {

// --- construction ------------------------------------------------------------

namespace {

// Strictness lives in the lowest bit, so a strict kind must be numbered one above its plain kind
// and the plain kind must be even. A kind that is already strict stays strict when `strict` is
// false.
ReferenceKind with_strict(ReferenceKind kind, bool strict) {
    return ReferenceKind(uint8_t(kind) | (strict ? 1 : 0));
}

// A heap-string name compared by its index only.
Value clean_name(Value name) {
    // Rebuilding the handle from the tag and index drops any other bits the incoming handle
    // carried. A name that is not a heap string passes unchanged.
    if (name.is_heap_string()) name = Value::heap(Tag::String, name.heap_index());
    return name;
}

}  // namespace

// The name is kept because a read quotes it in the ReferenceError, and a sloppy write turns it
// into a property key of the global object.
Reference Reference::unresolvable(Value name, bool strict) {
    Reference r;
    r.kind = with_strict(ReferenceKind::Unresolvable, strict);
    r.name = name;
    return r;
}

// `env` is the environment where the walk ended, so later reads and writes go straight to it.
// `cache` is stored here, but `get_value` and `put_value` use the cache passed to them, not this
// field.
Reference Reference::variable(EnvironmentIndex env, Value name, uint32_t cache, bool strict) {
    Reference r;
    r.kind = with_strict(ReferenceKind::Variable, strict);
    r.environment = env;
    r.name = name;
    r.cache = cache;
    return r;
}

// The key is already converted, so `reference_key` hands it back as it is and no script can run
// for it.
Reference Reference::property(Value base, PropertyKey key, bool strict) {
    Reference r;
    r.kind = with_strict(ReferenceKind::Property, strict);
    r.base = base;
    r.name = key.value;
    return r;
}

// `name` is the raw value between the brackets. Its conversion is put off until the read or write,
// because it may run a toString of the script's own.
Reference Reference::property_expression(Value base, Value name, bool strict) {
    Reference r;
    r.kind = with_strict(ReferenceKind::PropertyExpression, strict);
    r.base = base;
    r.name = name;
    return r;
}

// Lookup starts at `base`, while `this_value` becomes the receiver, so an accessor found there
// runs on the object that used super and not on `base`.
Reference Reference::super_property(Value base, PropertyKey key, Value this_value, bool strict) {
    Reference r;
    r.kind = with_strict(ReferenceKind::Super, strict);
    r.base = base;
    r.name = key.value;
    r.this_value = this_value;
    return r;
}

// Combines both traits: a receiver apart from the base, and a key still to be converted when the
// reference is used.
Reference Reference::super_expression(Value base, Value name, Value this_value, bool strict) {
    Reference r;
    r.kind = with_strict(ReferenceKind::SuperExpression, strict);
    r.base = base;
    r.name = name;
    r.this_value = this_value;
    return r;
}

std::string_view Reference::kind_name() const {
    switch (kind) {
        case ReferenceKind::Unresolvable:
            return "Unresolvable";
        case ReferenceKind::UnresolvableStrict:
            return "UnresolvableStrict";
        case ReferenceKind::Variable:
            return "Variable";
        case ReferenceKind::VariableStrict:
            return "VariableStrict";
        case ReferenceKind::Property:
            return "Property";
        case ReferenceKind::PropertyStrict:
            return "PropertyStrict";
        case ReferenceKind::PropertyExpression:
            return "PropertyExpression";
        case ReferenceKind::PropertyExpressionStrict:
            return "PropertyExpressionStrict";
        case ReferenceKind::Super:
            return "Super";
        case ReferenceKind::SuperStrict:
            return "SuperStrict";
        case ReferenceKind::SuperExpression:
            return "SuperExpression";
        case ReferenceKind::SuperExpressionStrict:
            return "SuperExpressionStrict";
        case ReferenceKind::None:
            return "None";
    }
    // Reached only when `kind` holds none of the values listed above.
    return "None";
}

// --- messages --------------------------------------------------------------------

std::string property_key_text(Agent& agent, PropertyKey key) {
    Value v = key.value;
    if (v.is_string()) return text_for_message(agent, v);
    if (v.tag() == Tag::Integer) {
        // The integer fills the low 56 bits of the payload. Shifting left by 8 and arithmetically
        // right by 8 copies its sign bit into the top byte: 0x00FFFFFFFFFFFFFF becomes -1, and 5
        // stays 5.
        int64_t i = int64_t(v.payload() << 8) >> 8;
        return std::to_string(i);
    }
    if (v.is_symbol()) return text_for_message(agent, Symbol::descriptive_string(agent, v));
    // Whatever is neither a string, an integer nor a symbol is taken for a private name, and the
    // message does not spell it out.
    return "<private name>";
}

// The message is put together from the key's text and the base: key 3 on null gives "Cannot read
// property '3' of null."
JsError throw_cannot_read_property(Agent& agent, PropertyKey key, bool base_is_null) {
    std::string text = "Cannot read property '";
    text += property_key_text(agent, key);
    text += "' of ";
    text += base_is_null ? "null" : "undefined";
    text += ".";
    return throw_exception_with_message(agent, ExceptionType::TypeError, text);
}

JsError throw_cannot_read_expression_key(Agent& agent, Value key, bool base_is_null) {
    // The key is not converted: a read from undefined or null fails before
    // its key's toString could run. A key that needs script is named by
    // what an ordinary object converts to.
    const ObjectOperations& o = object_operations(agent);
    // There are two layers here: an empty optional means the key cannot be converted without
    // script, and a failed result inside it means the conversion itself failed. Both fall through
    // to the "[object Object]" text, so the caller gets the cannot-read error in each case.
    std::optional<JsResult<PropertyKey>> quick;
    if (o.try_to_property_key) quick = o.try_to_property_key(agent, key);
    if (quick && *quick) return throw_cannot_read_property(agent, **quick, base_is_null);
    return throw_cannot_read_property(
        agent, PropertyKey::from_string(String::from_str(agent, "[object Object]")), base_is_null);
}

namespace {

// Joins the three pieces without adding spaces, so `before` and `after` carry their own: "", x and
// " is not defined" give "x is not defined".
JsError named_error(Agent& agent, ExceptionType type, std::string_view before, Value name,
                    std::string_view after) {
    std::string text(before);
    text += text_for_message(agent, name);
    text += after;
    return throw_exception_with_message(agent, type, text);
}

const ObjectOperations& ops(Agent& agent) {
    return object_operations(agent);
}

}  // namespace

// --- resolution --------------------------------------------------------------------

Reference resolve_binding(Agent& agent, Value name, uint32_t cache) {
    // The running context and the declarative records are read in place:
    // a function's body resolves each captured local it declares here.
    if (agent.execution_context_stack.empty()) [[unlikely]]
        panic_corrupted();
    const ExecutionContext& context = agent.execution_context_stack.back();
    if (!context.runs_script()) panic("resolve_binding outside script code");
    // Strictness is taken once from the running context and goes into whatever reference results,
    // however far out the binding is found.
    const bool strict = context.strict == 1;
    EnvironmentIndex env = context.lexical_environment;
    name = clean_name(name);
    const BindingKey key = BindingKey::of(name);
    // This refers to the vector itself and not to its elements, so it stays usable if the vector
    // grows.
    std::vector<DeclarativeEnvironmentRecord>& declaratives =
        agent.heap.environments.declarative.items();
    while (!env.is_none()) {
        // Record indices count from 1, so 0 is free to mean that this environment has no
        // declarative record to scan in place. Record 5 sits at `declaratives[4]`.
        uint32_t declarative = 0;
        if (env.kind == EnvironmentKind::Declarative) {
            declarative = env.index;
        } else if (env.kind == EnvironmentKind::Function) {
            // A function environment keeps its bindings in a declarative record of its own, so
            // both kinds share the scan below.
            declarative = function_record(agent, env.index).declarative;
        }
        if (declarative != 0) {
            // The position is checked before indexing, so a stale or corrupt handle ends in a
            // panic and not in a read outside the vector.
            if (!holds_position(declaratives, declarative - 1)) [[unlikely]]
                panic("Invalid environment handle");
            DeclarativeEnvironmentRecord& record = declaratives[declarative - 1];
            // The record's last hit is tried first, and the key search runs only when that misses.
            // This is why repeated lookups of one captured local stay cheap.
            if (last_hit_is(record, key) || find_key_index(record, key))
                return Reference::variable(env, name, cache, strict);
            // For a function environment too, the link outward is read from its declarative
            // record, which saves a call to `get_outer`.
            env = record.outer;
            continue;
        }
        auto found = Environment::try_has_binding(agent, env, name, cache);
        // A default Reference tells the caller that the quick lookup broke off or failed. It must
        // not be mistaken for an unresolvable one, which means the whole chain was searched
        // without finding the name.
        if (!found || !found->has_value()) return Reference{};
        if (**found) return Reference::variable(env, name, cache, strict);
        env = Environment::get_outer(agent, env);
    }
    // The chain is exhausted. This is not an error yet: what happens depends on whether the
    // reference is then read or written, and on strictness.
    return Reference::unresolvable(name, strict);
}

// Does the same walk as `resolve_binding`, but settles each environment before moving on, so it
// ends in a found binding, an unresolvable reference or a thrown error. The starting environment
// and the strictness come from the caller.
JsResult<Reference> get_identifier_reference(Agent& agent, EnvironmentIndex env, Value name,
                                             uint32_t cache, bool strict) {
    name = clean_name(name);
    while (!env.is_none()) {
        bool found = false;
        auto quick = Environment::try_has_binding(agent, env, name, cache);
        if (quick && quick->has_value()) {
            found = **quick;
        } else {
            // A quick lookup that broke off and one that failed both come here. The full lookup
            // may run script and collect, so the name and the environment are rooted first and
            // read back afterwards. Using the old copies in the lines below could follow handles
            // that have moved.
            RootScope scope(agent);
            ScopedValue name_root = ScopedValue::scope(agent, name);
            uint32_t env_slot = scope_environment(agent, env);
            KORVA_TRY(full, Environment::has_binding(agent, env, name));
            found = *full;
            name = name_root.get(agent);
            env = scoped_environment(agent, env_slot);
        }
        if (found) return Reference::variable(env, name, cache, strict);
        env = Environment::get_outer(agent, env);
    }
    return Reference::unresolvable(name, strict);
}

JsResult<Reference> resolve_binding_in_running_context(Agent& agent, Value name,
                                                       std::optional<EnvironmentIndex> env) {
    ExecutionContext& context = running_context(agent);
    if (!context.runs_script()) panic("resolve_binding_in_running_context outside script code");
    // Without an explicit environment the walk starts at the running context's lexical one.
    // Strictness comes from the running context in both cases.
    EnvironmentIndex from = env ? *env : context.lexical_environment;
    return get_identifier_reference(agent, from, name, 0, context.strict == 1);
}

// --- GetValue ----------------------------------------------------------------------

namespace {

// `string_own_property` compares keys with this by handle and not by content, which works as long
// as a key with this text is held inline as a small string.
constexpr Value kLengthKey =
    Value::inline_payload(Tag::SmallString, 0xFF6874676E656CULL);  // "length"

// Answers false while the operation table or its hook is not installed, so keys are then handled
// as ordinary ones.
bool is_private(Agent& agent, PropertyKey key) {
    return agent.object_operations && agent.object_operations->is_private_name &&
           agent.object_operations->is_private_name(key);
}

// Undefined and null must be ruled out by the caller: whatever fails the first four tests is taken
// for a BigInt. The prototype comes from the running realm, since a primitive belongs to none.
Value prototype_for_primitive(Agent& agent, Value base) {
    RealmRecord& realm = agent.heap.realms[RealmIndex{current_realm(agent)}];
    Value proto = base.is_boolean()  ? realm.boolean_prototype
                  : base.is_string() ? realm.string_prototype
                  : base.is_symbol() ? realm.symbol_prototype
                  : base.is_number() ? realm.number_prototype
                                     : realm.bigint_prototype;
    if (proto.is_empty()) panic("the realm has no prototype for a primitive");
    return proto;
}

// A String base answers its own "length" and index properties.
std::optional<Value> string_own_property(Agent& agent, Value base, PropertyKey key) {
    // Length and indices count UTF-16 code units, so a character outside the basic plane counts as
    // two.
    if (key.value.same_handle(kLengthKey)) return Value::integer(string_utf16_len(agent, base));
    if (key.value.tag() == Tag::Integer) {
        int64_t i = int64_t(key.value.payload() << 8) >> 8;
        // An index outside the string is not an own property, and the caller goes on to the
        // prototype. For "ab", 0 and 1 are answered here, while 2 and -1 are not.
        if (i >= 0 && i < int64_t(string_utf16_len(agent, base))) return char_at(agent, base, i);
    }
    return std::nullopt;
}

JsError wrong_class(Agent& agent) {
    return throw_exception_with_static_message(
        agent, ExceptionType::TypeError,
        "can't access private field or method: object is not the right class");
}

// Raised for a Proxy base before any private element is looked up, on reads and writes alike; the
// target is not consulted.
JsError proxy_private(Agent& agent) {
    return throw_exception_with_static_message(
        agent, ExceptionType::Error,
        "can't access private field or method: proxy private fields are not supported yet");
}

// The key of a property reference; empty when an expression key needs
// script to convert.
std::optional<JsResult<PropertyKey>> reference_key(Agent& agent, const Reference& r,
                                                   bool may_run_script) {
    ReferenceKind k = r.plain_kind();
    // These two kinds were made with a converted key, so this path neither fails nor breaks off.
    if (k == ReferenceKind::Property || k == ReferenceKind::Super)
        return JsResult<PropertyKey>(PropertyKey{r.name});
    auto& o = ops(agent);
    if (may_run_script) {
        if (!o.to_property_key) object_operation_missing("to_property_key");
        return o.to_property_key(agent, r.name);
    }
    // A missing hook is no error on this route: the empty answer sends the caller to the full one,
    // which does report a missing hook.
    if (!o.try_to_property_key) return std::nullopt;
    return o.try_to_property_key(agent, r.name);
}

// GetValue of a property reference, both forms (`full` may run script).
// The base and the receiver of a property reference, read back after the
// key's conversion (which may run script and collect on the full route).
struct BaseAndReceiver {
    // The lookup starts at `base`, and `receiver` is the this value for accessors. They differ
    // only for super references.
    Value base;
    Value receiver;
};

// Has three outcomes: empty when the key cannot be converted without script, an error when the
// conversion failed, and otherwise the key with base and receiver. The values come back unrooted,
// so a caller that may collect later has to root them itself, as `put_property_value` does.
std::optional<JsResult<std::pair<PropertyKey, BaseAndReceiver>>> key_base_and_receiver(
    Agent& agent, const Reference& r, bool full) {
    bool is_super =
        r.plain_kind() == ReferenceKind::Super || r.plain_kind() == ReferenceKind::SuperExpression;
    if (!full) {
        // The garbage-free route converts without script and never
        // collects: the reference's values stay as they are.
        auto key_result = reference_key(agent, r, false);
        if (!key_result) return std::nullopt;
        if (!key_result->has_value())
            return JsResult<std::pair<PropertyKey, BaseAndReceiver>>(fail(key_result->error()));
        return JsResult<std::pair<PropertyKey, BaseAndReceiver>>(
            std::pair{**key_result, BaseAndReceiver{r.base, is_super ? r.this_value : r.base}});
    }
    RootScope scope(agent);
    // Base and receiver are rooted before the conversion and read back after it, because a key
    // object's toString can run script that triggers a collection.
    ScopedValue base = ScopedValue::scope(agent, r.base);
    ScopedValue receiver = ScopedValue::scope(agent, is_super ? r.this_value : r.base);
    auto key_result = reference_key(agent, r, full);
    if (!key_result) return std::nullopt;
    if (!key_result->has_value())
        return JsResult<std::pair<PropertyKey, BaseAndReceiver>>(fail(key_result->error()));
    return JsResult<std::pair<PropertyKey, BaseAndReceiver>>(
        std::pair{**key_result, BaseAndReceiver{base.get(agent), receiver.get(agent)}});
}

TryResult<Value> get_property_value(Agent& agent, const Reference& r, uint32_t cache, bool full) {
    // This has to come before the key's conversion: for `null[k]` the TypeError is thrown without
    // running k's toString. The other kinds meet the same test further down, once their key is at
    // hand.
    if (r.plain_kind() == ReferenceKind::PropertyExpression && r.base.is_undefined_or_null())
        return JsResult<Value>(
            fail(throw_cannot_read_expression_key(agent, r.name, r.base.is_null())));
    auto parts = key_base_and_receiver(agent, r, full);
    if (!parts) return std::nullopt;
    if (!parts->has_value()) return JsResult<Value>(fail(parts->error()));
    PropertyKey key = (*parts)->first;
    Value base = (*parts)->second.base;
    Value receiver = (*parts)->second.receiver;
    auto& o = ops(agent);
    if (base.is_undefined_or_null())
        return JsResult<Value>(fail(throw_cannot_read_property(agent, key, base.is_null())));
    bool private_key = is_private(agent, key);
    if (base.is_primitive()) {
        if (private_key) return JsResult<Value>(fail(wrong_class(agent)));
        // A string's length and characters are own properties, so they are tried before the
        // prototype and win over anything defined there.
        if (base.is_string())
            if (auto own = string_own_property(agent, base, key)) return JsResult<Value>(*own);
        Value proto = prototype_for_primitive(agent, base);
        if (full) {
            if (!o.get) object_operation_missing("get");
            // The search starts at the prototype, but the primitive is passed as the receiver, so
            // a getter found there is called for the primitive and not for the prototype object.
            return o.get(agent, proto, key, base);
        }
        if (!o.try_get) return std::nullopt;
        return o.try_get(agent, proto, key, base, cache);
    }
    if (private_key) {
        if (base.tag() == Tag::Proxy) return JsResult<Value>(fail(proxy_private(agent)));
        if (!o.private_element_find) object_operation_missing("private_element_find");
        auto element = o.private_element_find(agent, base, key);
        if (!element) return JsResult<Value>(fail(wrong_class(agent)));
        // Fields and methods both hold their result in `value`; only an accessor needs more work.
        if (element->kind != PrivateElement::Kind::Accessor) return JsResult<Value>(element->value);
        if (element->getter.is_empty())
            return JsResult<Value>(fail(throw_exception_with_static_message(
                agent, ExceptionType::TypeError,
                "can't access private field or method: field was defined without a getter")));
        // A getter is script, so the quick route stops here. The failures above need no script and
        // are thrown on either route.
        if (!full) return std::nullopt;
        return call(agent, element->getter, base, {});
    }
    if (full) {
        if (!o.get) object_operation_missing("get");
        return o.get(agent, base, key, receiver);
    }
    if (!o.try_get) return std::nullopt;
    return o.try_get(agent, base, key, receiver, cache);
}

}  // namespace

// Answers std::nullopt when the read would need script; the caller then repeats it through
// `get_value_full`. Errors that can be decided without script are thrown from here.
TryResult<Value> Reference::get_value(Agent& agent, const Reference& r, uint32_t cache) {
    switch (r.plain_kind()) {
        case ReferenceKind::Unresolvable:
            return JsResult<Value>(fail(
                named_error(agent, ExceptionType::ReferenceError, "", r.name, " is not defined")));
        case ReferenceKind::Variable: {
            EnvironmentIndex env = r.environment;
            switch (env.kind) {
                case EnvironmentKind::Declarative:
                case EnvironmentKind::Function:
                    return DeclarativeEnvironment::get_binding_value(
                        agent, own_declarative_record(agent, env), r.name);
                case EnvironmentKind::Global: {
                    auto& g = global_record(agent, env.index);
                    uint32_t declarative = g.declarative, object = g.object_record;
                    // A global environment has two parts, and the declarative one is asked first:
                    // a top-level `let x` hides a property x of the global object. The order must
                    // match that of `put_value`, or a read and a write of one name could reach
                    // different bindings.
                    if (DeclarativeEnvironment::has_binding(agent, declarative, r.name))
                        return DeclarativeEnvironment::get_binding_value(agent, declarative,
                                                                         r.name);
                    return ObjectEnvironment::try_get_binding_value(agent, object, r.name,
                                                                    r.strict(), cache);
                }
                case EnvironmentKind::Object:
                    return ObjectEnvironment::try_get_binding_value(agent, env.index, r.name,
                                                                    r.strict(), cache);
                case EnvironmentKind::Module: {
                    // A null answer means the binding exists but has not been initialized yet, as
                    // when an import is read before the exporting module has run that far.
                    auto v = ModuleEnvironment::lookup(agent, env.index, r.name);
                    if (!v)
                        return JsResult<Value>(fail(
                            named_error(agent, ExceptionType::ReferenceError,
                                        "attempted to access uninitialized binding ", r.name, "")));
                    return JsResult<Value>(*v);
                }
                default:
                    panic("Invalid environment handle");
            }
        }
        case ReferenceKind::Property:
        case ReferenceKind::PropertyExpression:
        case ReferenceKind::Super:
        case ReferenceKind::SuperExpression:
            return get_property_value(agent, r, cache, false);
        default:
            panic("internal error: entered unreachable code");
    }
}

// Only object and global environments and property references can break off in `get_value`, so
// they get their own full forms here. The rest goes through `get_value`.
JsResult<Value> Reference::get_value_full(Agent& agent, const Reference& r) {
    if (r.is_variable()) {
        EnvironmentIndex env = r.environment;
        // An object environment, such as that of a with statement, can reach a getter or a Proxy
        // trap, so its read needs the form that may run script.
        if (env.kind == EnvironmentKind::Object)
            return ObjectEnvironment::get_binding_value(agent, env.index, r.name, r.strict());
        if (env.kind == EnvironmentKind::Global) {
            auto& g = global_record(agent, env.index);
            uint32_t declarative = g.declarative, object = g.object_record;
            if (DeclarativeEnvironment::has_binding(agent, declarative, r.name))
                return DeclarativeEnvironment::get_binding_value(agent, declarative, r.name);
            return ObjectEnvironment::get_binding_value(agent, object, r.name, r.strict());
        }
    }
    if (r.is_property_kind()) {
        RootScope scope(agent);
        auto answer = get_property_value(agent, r, 0, true);
        if (!answer) panic("the full GetValue route answered break");
        return *answer;
    }
    // What is left are unresolvable names and declarative, function and module bindings.
    // `get_value` settles these without script, hence the panic if it gives no answer.
    auto answer = get_value(agent, r, 0);
    if (!answer) panic("the full GetValue route answered break");
    return *answer;
}

// --- PutValue ----------------------------------------------------------------------

namespace {

Value running_global_object(Agent& agent) {
    RealmRecord& realm = agent.heap.realms[RealmIndex{current_realm(agent)}];
    // Index 0 stands for no global environment, as indices count from 1.
    if (realm.global_environment == 0) panic("the realm has no global environment");
    return GlobalEnvironment::global_object(agent, realm.global_environment);
}

// Stores through a property reference on either route. An empty answer means that the key's
// conversion, a setter or the store itself needs the full route; a failed store is an error only
// for a strict reference.
TryResult<> put_property_value(Agent& agent, const Reference& r, Value value, bool full) {
    auto& o = ops(agent);
    Value base = r.base;
    // Tested before the key is converted, so `null[k] = v` throws without running k's toString.
    if (base.is_undefined_or_null())
        return JsResult<>(fail(throw_exception_with_static_message(
            agent, ExceptionType::TypeError, "Argument cannot be converted into an object")));
    // The full route may run script (the key's conversion, a setter, a
    // Proxy's trap) and collect: it roots what it reads back afterwards.
    // The garbage-free one never collects and keeps them as they are.
    std::optional<RootScope> scope;
    ScopedValue value_root, base_root, key_root;
    if (full) {
        scope.emplace(agent);
        // The value must be rooted before the key is converted, since that is the first step that
        // may collect. Base and receiver are rooted inside `key_base_and_receiver` for the same
        // span.
        value_root = ScopedValue::scope(agent, value);
    }
    auto parts = key_base_and_receiver(agent, r, full);
    if (!parts) return std::nullopt;
    if (!parts->has_value()) return JsResult<>(fail(parts->error()));
    PropertyKey key = (*parts)->first;
    if (full) value = value_root.get(agent);
    base = (*parts)->second.base;
    Value receiver = (*parts)->second.receiver;
    // Only heap keys move in a collection; a private name is a plain number.
    const bool heap_key = key.tag() == Tag::String || key.tag() == Tag::Symbol;
    if (full) {
        // Base and key are rooted a second time because the store below may run a setter or a
        // trap, and the error message after it still needs both. A key that does not live on the
        // heap gets undefined as a placeholder, and the local `key` is used instead.
        base_root = ScopedValue::scope(agent, base);
        key_root = ScopedValue::scope(agent, heap_key ? key.value : Value::undefined());
    }
    // A primitive base is wrapped only to find where the store begins; `receiver` and `base` keep
    // the primitive for the store and for the error message. With no `to_object` hook the base
    // stays primitive, and the next line reports the missing hook.
    Value object = base.is_object() ? base : (o.to_object ? o.to_object(agent, base) : base);
    if (!object.is_object()) object_operation_missing("to_object");
    if (is_private(agent, key)) {
        if (object.tag() == Tag::Proxy) return JsResult<>(fail(proxy_private(agent)));
        if (!o.private_element_find) object_operation_missing("private_element_find");
        auto element = o.private_element_find(agent, object, key);
        if (!element) return JsResult<>(fail(wrong_class(agent)));
        switch (element->kind) {
            case PrivateElement::Kind::Field:
                if (!o.private_field_set) object_operation_missing("private_field_set");
                o.private_field_set(agent, object, key, value);
                return JsResult<>();
            case PrivateElement::Kind::Method:
                return JsResult<>(fail(throw_exception_with_static_message(
                    agent, ExceptionType::TypeError, "cannot assign to private method")));
            case PrivateElement::Kind::Accessor:
                if (element->setter.is_empty())
                    return JsResult<>(fail(throw_exception_with_static_message(
                        agent, ExceptionType::TypeError, "setting getter-only private field")));
                // The setter is script, so the quick route breaks off before anything has been
                // changed, and the full route can start the write afresh.
                if (!full) return std::nullopt;
                {
                    // `call` takes a span of arguments, so the value needs a local that lives as
                    // long as the call. What the setter returns is dropped; only its failure
                    // counts.
                    Value argument = value;
                    auto called =
                        call(agent, element->setter, object, std::span<Value>(&argument, 1));
                    if (!called) return JsResult<>(fail(called.error()));
                }
                return JsResult<>();
        }
    }
    JsResult<bool> done;
    if (full) {
        if (!o.set) object_operation_missing("set");
        done = o.set(agent, object, key, value, receiver);
    } else {
        if (!o.try_set) return std::nullopt;
        auto attempt = o.try_set(agent, object, key, value, receiver, 0);
        if (!attempt) return std::nullopt;
        done = *attempt;
    }
    if (!done) return JsResult<>(fail(done.error()));
    // A result of false means the store was refused without an exception, as with a read-only
    // property. Sloppy code ignores it and strict code throws.
    if (!*done && r.strict()) {
        if (full) {
            // The store may have collected, so the copies held since before it are replaced from
            // their roots before the message is built.
            base = base_root.get(agent);
            if (heap_key) key = PropertyKey{key_root.get(agent)};
        }
        return JsResult<>(fail(throw_set_property_failed(agent, base, key)));
    }
    return JsResult<>();
}

}  // namespace

TryResult<> Reference::put_value(Agent& agent, const Reference& r, Value value, uint32_t cache) {
    // Switches on the full kind and not the plain one, because strictness changes what writing to
    // an unresolvable name does: sloppy code sets a property of the global object, strict code
    // throws a ReferenceError.
    switch (r.kind) {
        case ReferenceKind::Unresolvable: {
            auto& o = ops(agent);
            if (!o.try_set) return std::nullopt;
            Value global = running_global_object(agent);
            auto done = o.try_set(agent, global, property_key_from_string(agent, r.name), value,
                                  global, cache);
            // An empty answer breaks off and an error is passed on. A refused store, which comes
            // back as false, is dropped, since this case is sloppy code only.
            if (!done) return std::nullopt;
            if (!done->has_value()) return JsResult<>(fail(done->error()));
            return JsResult<>();
        }
        case ReferenceKind::UnresolvableStrict:
            return JsResult<>(
                fail(named_error(agent, ExceptionType::ReferenceError,
                                 "Cannot assign to undeclared variable '", r.name, "'.")));
        case ReferenceKind::Variable:
        case ReferenceKind::VariableStrict: {
            EnvironmentIndex env = r.environment;
            switch (env.kind) {
                case EnvironmentKind::Declarative:
                case EnvironmentKind::Function:
                case EnvironmentKind::Module:
                    return Environment::set_mutable_binding(agent, env, r.name, value, r.strict());
                case EnvironmentKind::Global: {
                    auto& g = global_record(agent, env.index);
                    uint32_t declarative = g.declarative, object = g.object_record;
                    if (DeclarativeEnvironment::has_binding(agent, declarative, r.name))
                        return DeclarativeEnvironment::set_mutable_binding(
                            agent, declarative, r.name, value, r.strict());
                    return ObjectEnvironment::try_set_mutable_binding(agent, object, r.name, value,
                                                                      r.strict(), cache);
                }
                case EnvironmentKind::Object:
                    return ObjectEnvironment::try_set_mutable_binding(agent, env.index, r.name,
                                                                      value, r.strict(), cache);
                default:
                    panic("Invalid environment handle");
            }
        }
        default:
            // Property kinds, sloppy or strict, come here. What remains is a reference that was
            // never filled in, which must not be written through.
            if (!r.is_property_kind()) panic("internal error: entered unreachable code");
            return put_property_value(agent, r, value, false);
    }
}

// Same cases as `put_value`, but on forms that may run script, so it ends in success or a thrown
// error and has no empty answer.
JsResult<> Reference::put_value_full(Agent& agent, const Reference& r, Value value) {
    switch (r.kind) {
        case ReferenceKind::Unresolvable: {
            Value global = running_global_object(agent);
            return set_property(agent, global, property_key_from_string(agent, r.name), value,
                                false);
        }
        case ReferenceKind::Variable:
        case ReferenceKind::VariableStrict:
            return Environment::set_mutable_binding(agent, r.environment, r.name, value,
                                                    r.strict());
        default:
            if (r.is_property_kind()) {
                auto done = put_property_value(agent, r, value, true);
                if (!done) panic("the full PutValue route answered break");
                return *done;
            }
            // Among valid references only the strict unresolvable one gets here, and `put_value`
            // answers it with a ReferenceError at once.
            auto done = put_value(agent, r, value, 0);
            if (!done) panic("the full PutValue route answered break");
            return *done;
    }
}

// Gives the this value for a call through the reference: in `o.f()` it is o, and in `super.f()` it
// is the caller's own this.
Value Reference::get_this_value(Agent& agent, const Reference& r) {
    switch (r.plain_kind()) {
        case ReferenceKind::Property:
        case ReferenceKind::PropertyExpression:
            return r.base;
        case ReferenceKind::Super:
        case ReferenceKind::SuperExpression:
            return r.this_value;
        case ReferenceKind::Variable:
            if (r.environment.kind == EnvironmentKind::Global)
                return GlobalEnvironment::global_object(agent, r.environment.index);
            if (r.environment.kind == EnvironmentKind::Object)
                return object_record(agent, r.environment.index).binding_object;
            // Bindings in declarative, function and module environments have no object to offer as
            // this. Callers must not ask for one, and an unresolvable reference ends in the same
            // panic.
            [[fallthrough]];
        default:
            panic("internal error: entered unreachable code");
    }
}

JsResult<> set_property(Agent& agent, Value object, PropertyKey key, Value value,
                        bool throw_on_failure) {
    auto& o = ops(agent);
    if (!o.set) object_operation_missing("set");
    RootScope scope(agent);
    // Only the key is rooted, because it alone is read after the store, for the message. `object`
    // serves as both target and receiver.
    ScopedValue key_root = ScopedValue::scope(agent, key.value);
    KORVA_TRY(done, o.set(agent, object, key, value, object));
    if (!*done && throw_on_failure) {
        std::string text = "Could not set property '";
        text += property_key_text(agent, PropertyKey{key_root.get(agent)});
        text += "'.";
        return fail(throw_exception_with_message(agent, ExceptionType::TypeError, text));
    }
    return {};
}

// --- this ------------------------------------------------------------------------

namespace {

// Whether the running context's this binding, kept with the environment it
// was bound for, is the one the code in `context`'s lexical environment
// sees: that environment is the binding's own, or lies inside it with no
// function, global or module environment of its own this between them
// (blocks, catch clauses and with statements of the function's body).
bool this_override_encloses(Agent& agent, const ExecutionContext& context) {
    // The caller must have checked that `this_override` is set; it is read here without a test.
    const EnvironmentIndex bound = context.this_override->environment;
    EnvironmentIndex env = context.lexical_environment;
    while (!env.is_none()) {
        // Compared before the kind tests below, so a binding made for a function or global
        // environment matches that environment itself instead of stopping at it.
        if (env == bound) return true;
        if (env.kind == EnvironmentKind::Global || env.kind == EnvironmentKind::Module)
            return false;
        // A function environment whose status is Lexical, as an arrow function has, takes this
        // from outside, so the walk passes through it. Any other status means the function has its
        // own this, and a binding further out is not the one its code sees.
        if (env.kind == EnvironmentKind::Function &&
            function_record(agent, env.index).this_binding_status != ThisBindingStatus::Lexical)
            return false;
        env = Environment::get_outer(agent, env);
    }
    return false;
}

}  // namespace

// Writes the this value to `result`, and on failure returns the error with `result` untouched. A
// bound override that encloses the code answers at once; one still empty is filled from the
// environment chain, so the next call takes the short way.
JsResult<> resolve_this_binding(Agent& agent, Value& result) {
    ExecutionContext& context = running_context(agent);
    bool override_here =
        context.runs_script() && context.this_override && this_override_encloses(agent, context);
    // An empty value marks a binding that is reserved but not yet known, so it must not be given
    // out as this.
    if (override_here && !context.this_override->value.is_empty()) {
        result = context.this_override->value;
        return {};
    }
    EnvironmentIndex env = get_this_environment(agent);
    // This can throw: in a derived class constructor, this has no value until super() has
    // returned.
    KORVA_TRY(value, get_this_binding(agent, env));
    if (override_here) {
        // The running context is fetched again instead of relying on `context` across the calls
        // above, and the override is tested again before the write. `note_this` comes after the
        // value is stored, the same order as in `push_ordinary_call_context`.
        ExecutionContext& again = running_context(agent);
        if (again.this_override) again.this_override->value = *value;
        again.note_this();
    }
    result = *value;
    return {};
}

}  // namespace korva
