// RegExp.prototype's well-known-symbol methods: [Symbol.match],
// [Symbol.matchAll], [Symbol.replace], [Symbol.search] and [Symbol.split].
// match and replace have a fast path for a pristine RegExp that runs the
// compiled pattern directly and makes no match arrays; every other
// receiver goes through the observable reads and exec calls of the
// language's algorithms.
#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/regexp_objects.h"
#include "korva/korva_vm/builtins/string_substitution.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/iterator_results.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/same_value.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/realm/realm_record.h"
#include "korva/korva_vm/string/string_query.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"
#include "korva/regex_engine/parser.h"
#include "korva/wtf8/text_buffer.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace re = regex_engine;

namespace {

constexpr uint8_t kFullUnicode = re::kFlagUnicode | re::kFlagUnicodeSets;

// The text of ToString(Get(rx, "flags")).
JsResult<std::string> flags_of(Agent& agent, Value rx) {
    JsResult<Value> flags = get(agent, rx, intrinsic_key(agent, "flags"));
    KORVA_RETURN_IF_ERROR(flags);
    JsResult<Value> text = to_string(agent, *flags);
    KORVA_RETURN_IF_ERROR(text);
    return regexp_string_bytes(agent, *text);
}

bool has_letter(std::string_view flags, char letter) {
    return flags.find(letter) != std::string_view::npos;
}
bool has_full_unicode(std::string_view flags) {
    return has_letter(flags, 'u') || has_letter(flags, 'v');
}

Value number_value(Agent& agent, uint64_t n) {
    return n < (uint64_t(1) << 53) ? Value::integer(int64_t(n))
                                   : Number::from_f64(agent, double(n));
}

// Set(rx, "lastIndex", value, true). A RegExp's lastIndex is an own data
// property that no accessor can replace, so an index it can hold is
// stored in its record directly, with the same refusal when it is not
// writable.
JsResult<> set_last_index_value(Agent& agent, Value rx, Value value) {
    if (rx.tag() == Tag::RegExp && value.tag() == Tag::Integer && value.signed_payload() >= 0 &&
        value.signed_payload() < int64_t(kLastIndexUnset))
        return regexp_set_last_index(agent, rx, uint32_t(value.signed_payload()));
    return set_or_throw(agent, rx, last_index_key(agent), value);
}

// ToLength(Get(rx, "lastIndex")); a RegExp whose record holds the value
// answers it without a property read, as its [[Get]] would.
JsResult<uint64_t> read_last_index_length(Agent& agent, Value rx) {
    if (rx.tag() == Tag::RegExp && regexp_record(agent, rx).last_index != kLastIndexUnset)
        return uint64_t(regexp_record(agent, rx).last_index);
    JsResult<Value> v = get(agent, rx, last_index_key(agent));
    KORVA_RETURN_IF_ERROR(v);
    JsResult<int64_t> n = to_length(agent, *v);
    KORVA_RETURN_IF_ERROR(n);
    return uint64_t(*n);
}

// After an empty match of a global loop: lastIndex moves past the code
// point at ToLength(lastIndex).
JsResult<> step_past_empty_match(Agent& agent, const ScopedValue& rx, const ScopedValue& s,
                                 bool full_unicode) {
    JsResult<uint64_t> this_index = read_last_index_length(agent, rx.get(agent));
    KORVA_RETURN_IF_ERROR(this_index);
    const uint64_t next = advance_string_index(agent, s.get(agent), *this_index, full_unicode);
    return set_last_index_value(agent, rx.get(agent), number_value(agent, next));
}

// ToString(Get(result, "0")).
JsResult<Value> matched_text(Agent& agent, Value result) {
    JsResult<Value> v = get(agent, result, PropertyKey{Value::integer(0)});
    KORVA_RETURN_IF_ERROR(v);
    return to_string(agent, *v);
}

// The fast paths' common start: compiles the pattern on first use and
// throws its stored error.
JsResult<> compiled_or_throw(Agent& agent, Value rx) {
    RegExpRecord& record = regexp_record(agent, rx);
    regexp_compile_matcher(record, agent);
    if (record.matcher == RegExpMatcherState::Failed)
        return fail(syntax_error(agent, *record.compile_error));
    return {};
}

// The fast paths run when no script can observe the matching and lastIndex
// lives in the record.
bool takes_fast_path(Agent& agent, Value rx) {
    if (!is_pristine_regexp(agent, rx) || !regexp_last_index_in_record(agent, rx)) return false;
    return (regexp_record(agent, rx).flag_bits & re::kFlagSticky) == 0;
}

// A failed run of a fast path: lastIndex records where the failing attempt
// began, then the driver's error.
JsError fast_run_failure(Agent& agent, Value rx, uint32_t position, bool interrupted) {
    regexp_try_set_last_index(agent, rx, position);
    return regexp_run_failure_error(agent, interrupted);
}

uint32_t next_position(Agent& agent, Value s, uint32_t start, uint32_t end, bool full_unicode) {
    if (end != start) return end;
    return uint32_t(
        std::min<uint64_t>(advance_string_index(agent, s, end, full_unicode), UINT32_MAX));
}

// --- match ---------------------------------------------------------------------------

JsResult<Value> match_fast(Agent& agent, Value rx, Value s) {
    if (auto set = regexp_set_last_index(agent, rx, 0); !set) return fail(set.error());
    if (auto compiled = compiled_or_throw(agent, rx); !compiled) return fail(compiled.error());
    const bool full_unicode = (regexp_record(agent, rx).flag_bits & kFullUnicode) != 0;
    const uint32_t length = string_utf16_len(agent, s);
    std::vector<Value> matches;
    uint32_t position = 0;
    for (;;) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        if (position > length) break;
        RegExpRun run = run_compiled_pattern(agent, rx, s, position, false);
        if (run.kind == RegExpRun::Kind::Failed)
            return fail(fast_run_failure(agent, rx, position, run.interrupted));
        if (run.kind == RegExpRun::Kind::NoMatch) break;
        if (matches.size() % 4096 == 4095)
            if (auto fits = check_heap_limit(
                    agent, uint32_t(std::min<size_t>(matches.size() * 8, UINT32_MAX)));
                !fits)
                return fail(fits.error());
        matches.push_back(substring_utf16(agent, s, run.match->start, run.match->end));
        position = next_position(agent, s, run.match->start, run.match->end, full_unicode);
    }
    if (matches.empty()) return Value::null();
    return create_array_from_list(agent, matches);
}

JsResult<Value> match_generic(Agent& agent, const ScopedValue& rx, const ScopedValue& s) {
    JsResult<std::string> flags = flags_of(agent, rx.get(agent));
    KORVA_RETURN_IF_ERROR(flags);
    if (!has_letter(*flags, 'g')) return regexp_exec(agent, rx.get(agent), s.get(agent));
    const bool full_unicode = has_full_unicode(*flags);
    if (auto set = set_last_index_value(agent, rx.get(agent), Value::integer(0)); !set)
        return fail(set.error());
    JsResult<Value> made = array_create(agent, 0, 0);
    KORVA_RETURN_IF_ERROR(made);
    const ScopedValue array = ScopedValue::scope(agent, *made);
    for (uint32_t n = 0;; ++n) {
        RootScope step(agent);
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        JsResult<Value> result = regexp_exec(agent, rx.get(agent), s.get(agent));
        KORVA_RETURN_IF_ERROR(result);
        if (result->is_null()) return n == 0 ? Value::null() : array.get(agent);
        JsResult<Value> text = matched_text(agent, *result);
        KORVA_RETURN_IF_ERROR(text);
        const bool empty = string_utf16_len(agent, *text) == 0;
        if (auto d = create_data_property_or_throw(agent, array.get(agent),
                                                   PropertyKey{Value::integer(n)}, *text);
            !d)
            return fail(d.error());
        if (empty)
            if (auto stepped = step_past_empty_match(agent, rx, s, full_unicode); !stepped)
                return fail(stepped.error());
    }
}

// --- replace -------------------------------------------------------------------------

// Appends one match's piece of S and its replacement; a match that begins
// before what is already written is skipped.
struct ReplaceOutput {
    wtf8::TextBuffer buffer;
    uint32_t next_source_position = 0;

    JsResult<> append(Agent& agent, Value s, uint32_t position, uint32_t match_length,
                      Value replacement) {
        if (position < next_source_position) return {};
        push_utf16_range(agent, buffer, s, next_source_position, position);
        push_string(agent, buffer, replacement);
        if (auto checked = check_built_length(agent, buffer.size()); !checked) return checked;
        next_source_position =
            uint32_t(std::min<uint64_t>(uint64_t(position) + match_length, UINT32_MAX));
        return {};
    }

    Value finish(Agent& agent, Value s) {
        push_utf16_range(agent, buffer, s, next_source_position, UINT32_MAX);
        return String::from_buffer(agent, std::move(buffer));
    }
};

bool contains_dollar(Agent& agent, Value text) {
    // A short text is read in its value, whose unused bytes are 0xFF.
    if (text.is_small_string()) {
        const uint8_t* bytes = text.small_string_text();
        return std::find(bytes, bytes + kSmallStringMax, uint8_t('$')) != bytes + kSmallStringMax;
    }
    NoGc scope(agent);
    const StringText bytes(scope, text);
    return std::memchr(bytes.text().data, '$', bytes.text().length) != nullptr;
}

// The ToString of a replacer's answer for one match.
JsResult<Value> call_replacer(Agent& agent, Value replacer, std::span<Value> call_arguments) {
    JsResult<Value> r = call(agent, replacer, Value::undefined(), call_arguments);
    KORVA_RETURN_IF_ERROR(r);
    return to_string(agent, *r);
}

struct MatchRecord {
    uint32_t start;
    uint32_t end;
    std::vector<re::RegexCapture> captures;
};

// The fast path; answers empty when the pattern has named groups, which
// need the generic path's groups object.
JsResult<Value> replace_fast(Agent& agent, const ScopedValue& rx, const ScopedValue& s,
                             const ScopedValue& replace, bool functional) {
    // Nothing before the replacements collects: the regexp and the subject
    // are read once for the set-up and the search.
    const Value regexp = rx.get(agent);
    const Value searched = s.get(agent);
    const uint8_t flag_bits = regexp_record(agent, regexp).flag_bits;
    const bool global = (flag_bits & re::kFlagGlobal) != 0;
    const bool full_unicode = (flag_bits & kFullUnicode) != 0;
    if (global)
        if (auto set = regexp_set_last_index(agent, regexp, 0); !set) return fail(set.error());
    if (auto compiled = compiled_or_throw(agent, regexp); !compiled) return fail(compiled.error());
    if (!regexp_record(agent, regexp).program->group_names.empty()) return Value::empty();
    const uint32_t length = string_utf16_len(agent, searched);
    std::vector<MatchRecord> matches;
    uint32_t position = 0;
    for (;;) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        if (position > length) break;
        RegExpRun run = run_compiled_pattern(agent, regexp, searched, position, false);
        if (run.kind == RegExpRun::Kind::NoMatch) break;
        if (run.kind == RegExpRun::Kind::Failed) {
            if (global) regexp_try_set_last_index(agent, regexp, position);
            return fail(regexp_run_failure_error(agent, run.interrupted));
        }
        if (matches.size() % 4096 == 4095)
            if (auto fits = check_heap_limit(
                    agent, uint32_t(std::min<size_t>(matches.size() * 16, UINT32_MAX)));
                !fits)
                return fail(fits.error());
        if (!global) {
            matches.push_back(MatchRecord{run.match->start, run.match->end, run.match->captures});
            break;
        }
        // An empty match steps on from its own end: stepping from the
        // search start would find the same empty match again.
        position = next_position(agent, searched, run.match->start, run.match->end, full_unicode);
        matches.push_back(MatchRecord{run.match->start, run.match->end, run.match->captures});
    }
    if (matches.empty()) return searched;
    const bool plain = !functional && !contains_dollar(agent, replace.get(agent));
    ReplaceOutput out;
    if (plain) {
        // The same text for every match and no script run: nothing collects.
        const Value replacement = replace.get(agent);
        for (const MatchRecord& m : matches) {
            if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
            if (auto appended = out.append(agent, searched, m.start, m.end - m.start, replacement);
                !appended)
                return fail(appended.error());
        }
        return out.finish(agent, searched);
    }
    std::vector<Value> call_arguments;
    for (const MatchRecord& m : matches) {
        RootScope step(agent);
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        const Value subject = s.get(agent);
        call_arguments.clear();
        call_arguments.push_back(substring_utf16(agent, subject, m.start, m.end));
        for (const re::RegexCapture& c : m.captures)
            call_arguments.push_back(c.present ? substring_utf16(agent, subject, c.start, c.end)
                                               : Value::undefined());
        JsResult<Value> replacement = Value::undefined();
        if (functional) {
            call_arguments.push_back(Value::integer(m.start));
            call_arguments.push_back(subject);
            replacement = call_replacer(agent, replace.get(agent), call_arguments);
        } else {
            replacement = get_substitution(agent, call_arguments[0], subject, m.start,
                                           std::span<const Value>(call_arguments).subspan(1),
                                           std::nullopt, replace.get(agent));
        }
        KORVA_RETURN_IF_ERROR(replacement);
        if (auto appended = out.append(agent, s.get(agent), m.start, m.end - m.start, *replacement);
            !appended)
            return fail(appended.error());
    }
    return out.finish(agent, s.get(agent));
}

// One result of the generic path turned into its replacement text.
JsResult<> replace_one_result(Agent& agent, const ScopedValue& result, const ScopedValue& s,
                              const ScopedValue& replace, bool functional, ReplaceOutput& out) {
    const uint32_t length_s = string_utf16_len(agent, s.get(agent));
    JsResult<int64_t> length = length_of_array_like(agent, result.get(agent));
    KORVA_RETURN_IF_ERROR(length);
    const int64_t captures_count = std::max<int64_t>(*length - 1, 0);
    JsResult<Value> matched = matched_text(agent, result.get(agent));
    KORVA_RETURN_IF_ERROR(matched);
    const ScopedValue held_matched = ScopedValue::scope(agent, *matched);
    const uint32_t match_length = string_utf16_len(agent, *matched);
    JsResult<Value> index = get(agent, result.get(agent), intrinsic_key(agent, "index"));
    KORVA_RETURN_IF_ERROR(index);
    JsResult<double> position_number = to_integer_or_infinity(agent, *index);
    KORVA_RETURN_IF_ERROR(position_number);
    const uint32_t position = uint32_t(std::clamp(*position_number, 0.0, double(length_s)));
    std::vector<ScopedValue> captures;
    captures.reserve(size_t(std::min<int64_t>(captures_count, 1024)) + 3);
    for (int64_t n = 1; n <= captures_count; ++n) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        if (n % 4096 == 0)
            if (auto fits = check_heap_limit(agent, uint32_t(std::min<int64_t>(n * 8, UINT32_MAX)));
                !fits)
                return fail(fits.error());
        JsResult<Value> capture = get(agent, result.get(agent), PropertyKey{Value::integer(n)});
        KORVA_RETURN_IF_ERROR(capture);
        if (!capture->is_undefined()) {
            capture = to_string(agent, *capture);
            KORVA_RETURN_IF_ERROR(capture);
        }
        captures.push_back(ScopedValue::scope(agent, *capture));
    }
    JsResult<Value> named = get(agent, result.get(agent), intrinsic_key(agent, "groups"));
    KORVA_RETURN_IF_ERROR(named);
    JsResult<Value> replacement = Value::undefined();
    if (functional) {
        std::vector<Value> call_arguments;
        call_arguments.reserve(captures.size() + 4);
        call_arguments.push_back(held_matched.get(agent));
        for (const ScopedValue& c : captures) call_arguments.push_back(c.get(agent));
        call_arguments.push_back(Value::integer(position));
        call_arguments.push_back(s.get(agent));
        if (!named->is_undefined()) call_arguments.push_back(*named);
        replacement = call_replacer(agent, replace.get(agent), call_arguments);
    } else {
        std::optional<Value> named_object;
        if (!named->is_undefined()) {
            JsResult<Value> object = to_object(agent, *named);
            KORVA_RETURN_IF_ERROR(object);
            named_object = *object;
        }
        std::vector<Value> values;
        values.reserve(captures.size());
        for (const ScopedValue& c : captures) values.push_back(c.get(agent));
        replacement = get_substitution(agent, held_matched.get(agent), s.get(agent), position,
                                       values, named_object, replace.get(agent));
    }
    KORVA_RETURN_IF_ERROR(replacement);
    return out.append(agent, s.get(agent), position, match_length, *replacement);
}

JsResult<Value> replace_generic(Agent& agent, const ScopedValue& rx, const ScopedValue& s,
                                const ScopedValue& replace, bool functional) {
    JsResult<std::string> flags = flags_of(agent, rx.get(agent));
    KORVA_RETURN_IF_ERROR(flags);
    const bool global = has_letter(*flags, 'g');
    const bool full_unicode = has_full_unicode(*flags);
    if (global)
        if (auto set = set_last_index_value(agent, rx.get(agent), Value::integer(0)); !set)
            return fail(set.error());
    std::vector<ScopedValue> results;
    for (;;) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        JsResult<Value> result = regexp_exec(agent, rx.get(agent), s.get(agent));
        KORVA_RETURN_IF_ERROR(result);
        if (result->is_null()) break;
        if (results.size() % 4096 == 4095)
            if (auto fits = check_heap_limit(
                    agent, uint32_t(std::min<size_t>(results.size() * 4, UINT32_MAX)));
                !fits)
                return fail(fits.error());
        results.push_back(ScopedValue::scope(agent, *result));
        if (!global) break;
        RootScope step(agent);
        JsResult<Value> text = matched_text(agent, results.back().get(agent));
        KORVA_RETURN_IF_ERROR(text);
        if (string_utf16_len(agent, *text) == 0)
            if (auto stepped = step_past_empty_match(agent, rx, s, full_unicode); !stepped)
                return fail(stepped.error());
    }
    ReplaceOutput out;
    for (const ScopedValue& result : results) {
        RootScope step(agent);
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        if (auto done = replace_one_result(agent, result, s, replace, functional, out); !done)
            return fail(done.error());
    }
    return out.finish(agent, s.get(agent));
}

// --- split ---------------------------------------------------------------------------

// Whether split's steps on `rx` run no script and reach only intrinsic
// behaviours: rx is a pristine RegExp whose pattern compiles, its
// "constructor" is this realm's RegExp with the intrinsic species getter,
// its Symbol.match read calls no getter (the splitter's construction reads
// it), the splitter's exec is the intrinsic one and the limit converts
// without script. The splitter is then unobservable and the pattern runs
// on the subject directly.
bool split_is_unobservable(Agent& agent, Value rx, Value limit) {
    if (!limit.is_undefined() && !limit.is_number()) return false;
    if (!is_pristine_regexp(agent, rx)) return false;
    RegExpRecord& record = regexp_record(agent, rx);
    regexp_compile_matcher(record, agent);
    if (record.matcher != RegExpMatcherState::Compiled) return false;
    const RealmRecord& realm = realm_record(agent, current_realm(agent));
    const Value constructor = realm.constructors[uint8_t(ProtoIntrinsic::RegExp)];
    const Value prototype = realm.prototypes[uint8_t(ProtoIntrinsic::RegExp)];
    if (constructor.is_empty() || prototype.is_empty()) return false;
    const Value intrinsic_exec = realm_intrinsic(realm, RealmIntrinsic::RegExpPrototypeExec);
    const TryGetResult species =
        Object::try_get(agent, constructor, well_known_key(WellKnownSymbol::Species), constructor);
    if (species.kind != TryGetResult::Kind::Get || species.value.tag() != Tag::BuiltinFunction ||
        agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{species.value.heap_index()}]
                .behaviour != species_getter)
        return false;
    // Without a backing object rx's other reads end on its prototype, the
    // home realm's, which the pristine check has just remembered where
    // nothing has changed it.
    if (record.backing_object == 0 && current_realm(agent) == kHomeRealm)
        if (const std::optional<RememberedPrototypeReads> reads =
                remembered_prototype_reads(agent, prototype))
            return reads->constructor.same_handle(constructor) &&
                   reads->exec.same_handle(intrinsic_exec);
    const PropertyKey constructor_key{
        memo_static_string(agent, agent.constructor_key_memo, "constructor")};
    const TryGetResult c = Object::try_get(agent, rx, constructor_key, rx);
    if (c.kind != TryGetResult::Kind::Value || !c.value.same_handle(constructor)) return false;
    const TryGetResult match =
        Object::try_get(agent, rx, well_known_key(WellKnownSymbol::Match), rx);
    if (match.kind != TryGetResult::Kind::Value && match.kind != TryGetResult::Kind::Unset)
        return false;
    const TryGetResult exec =
        Object::try_get(agent, prototype, PropertyKey{Value::small_string("exec")}, prototype);
    return exec.kind == TryGetResult::Kind::Value && exec.value.same_handle(intrinsic_exec);
}

// The fast path: the sticky attempts of the splitter at each position from
// q on, up to the first that matches, are one search from q whose step
// budget covers each start position alone. A match that begins at the end
// of the subject is one the attempts never reach.
JsResult<Value> split_fast(Agent& agent, const ScopedValue& rx, const ScopedValue& s, Value limit) {
    uint32_t lim = UINT32_MAX;
    if (!limit.is_undefined()) {
        JsResult<uint32_t> l = to_uint32(agent, limit);
        KORVA_RETURN_IF_ERROR(l);
        lim = *l;
    }
    std::vector<Value> parts;
    if (lim == 0) return create_array_from_list(agent, parts);
    const bool full_unicode = (regexp_record(agent, rx.get(agent)).flag_bits & kFullUnicode) != 0;
    const uint32_t size = string_utf16_len(agent, s.get(agent));
    if (size == 0) {
        RegExpRun run = run_compiled_pattern(agent, rx.get(agent), s.get(agent), 0, true);
        if (run.kind == RegExpRun::Kind::Failed)
            return fail(regexp_run_failure_error(agent, run.interrupted));
        if (run.kind == RegExpRun::Kind::NoMatch) parts.push_back(s.get(agent));
        return create_array_from_list(agent, parts);
    }
    uint32_t p = 0;
    uint32_t q = 0;
    while (q < size) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        RegExpRun run = run_compiled_pattern(agent, rx.get(agent), s.get(agent), q, false,
                                             re::StepScope::EachStart);
        if (run.kind == RegExpRun::Kind::Failed)
            return fail(regexp_run_failure_error(agent, run.interrupted));
        if (run.kind == RegExpRun::Kind::NoMatch || run.match->start >= size) break;
        const uint32_t at = run.match->start;
        const uint32_t e = std::min(run.match->end, size);
        if (e == p) {
            q = uint32_t(advance_string_index(agent, s.get(agent), at, full_unicode));
            continue;
        }
        if (parts.size() % 4096 == 4095)
            if (auto fits = check_heap_limit(
                    agent, uint32_t(std::min<size_t>(parts.size() * 8, UINT32_MAX)));
                !fits)
                return fail(fits.error());
        parts.push_back(substring_utf16(agent, s.get(agent), p, at));
        if (parts.size() == lim) return create_array_from_list(agent, parts);
        p = e;
        for (const re::RegexCapture& c : run.match->captures) {
            parts.push_back(c.present ? substring_utf16(agent, s.get(agent), c.start, c.end)
                                      : Value::undefined());
            if (parts.size() == lim) return create_array_from_list(agent, parts);
        }
        q = p;
    }
    parts.push_back(substring_utf16(agent, s.get(agent), p, size));
    return create_array_from_list(agent, parts);
}

// Every method's start: the receiver must be an object (TypeError
// `message`); it and ToString(string) are rooted in the caller's scope.
struct Receiver {
    ScopedValue rx;
    ScopedValue s;
};
JsResult<Receiver> receiver_and_subject(Agent& agent, Value this_value, Value string,
                                        std::string_view message) {
    if (!this_value.is_object()) return fail(type_error(agent, message));
    const ScopedValue rx = ScopedValue::scope(agent, this_value);
    JsResult<Value> subject = to_string(agent, string);
    KORVA_RETURN_IF_ERROR(subject);
    return Receiver{rx, ScopedValue::scope(agent, *subject)};
}

}  // namespace

JsResult<Value> regexp_prototype_symbol_match(Agent& agent, Value this_value,
                                              std::span<Value> arguments, Value) {
    RootScope scope(agent);
    JsResult<Receiver> receiver =
        receiver_and_subject(agent, this_value, argument(arguments, 0), "not an object");
    KORVA_RETURN_IF_ERROR(receiver);
    const ScopedValue& rx = receiver->rx;
    const ScopedValue& s = receiver->s;
    const Value r = rx.get(agent);
    if (takes_fast_path(agent, r) && (regexp_record(agent, r).flag_bits & re::kFlagGlobal) != 0)
        return match_fast(agent, r, s.get(agent));
    // Without "g" the match is RegExpExec; on a pristine RegExp reading
    // "flags" runs only the intrinsic getters, which answer from the record.
    if (is_pristine_regexp(agent, r) && (regexp_record(agent, r).flag_bits & re::kFlagGlobal) == 0)
        return regexp_builtin_exec(agent, r, s.get(agent));
    return match_generic(agent, rx, s);
}

namespace {

// The longest subject and the most matches the call-free replace takes:
// its polls are charged after the walk, which stays short.
constexpr uint32_t kDirectReplaceUnits = uint32_t(1) << 16;
constexpr size_t kDirectReplaceMatches = 4095;

}  // namespace

std::optional<Value> regexp_replace_without_call(Agent& agent, Value subject, Value regexp,
                                                 Value replacement, bool length_only) {
    if (!subject.is_string() || !replacement.is_string() || regexp.tag() != Tag::RegExp ||
        agent.heap.realms.size() != 1)
        return std::nullopt;
    // Nothing below makes a RegExp, so the record stays in place.
    RegExpRecord& record = regexp_record(agent, regexp);
    if (record.backing_object != 0 || record.last_index == kLastIndexUnset) return std::nullopt;
    regexp_compile_matcher(record, agent);
    if (record.matcher != RegExpMatcherState::Compiled || !record.program->group_names.empty())
        return std::nullopt;
    const uint8_t flag_bits = record.flag_bits;
    // String.prototype.replace calls the pattern's Symbol.replace: the
    // intrinsic one, read without script, on which the fast path runs
    // (lastIndex is in the record, checked above).
    if ((flag_bits & re::kFlagSticky) != 0 || !is_pristine_regexp_for_replace(agent, regexp))
        return std::nullopt;
    if (contains_dollar(agent, replacement)) return std::nullopt;
    const uint32_t length = string_utf16_len(agent, subject);
    if (length > kDirectReplaceUnits) return std::nullopt;
    const bool global = (flag_bits & re::kFlagGlobal) != 0;
    const bool full_unicode = (flag_bits & kFullUnicode) != 0;
    // The walk of the fast path; a run the budget stops declines, so that
    // the call throws.
    struct Span {
        uint32_t start;
        uint32_t end;
    };
    // The first matches are kept without an allocation, the rest in `more`.
    constexpr size_t kLocalMatches = 16;
    Span local[kLocalMatches];
    std::vector<Span> more;
    size_t found = 0;
    uint64_t matched_units = 0;
    uint32_t polls = 0;
    {
        // Nothing collects during the walk: its matches are kept as spans.
        PatternSearch walk(agent, record, regexp, subject);
        for (uint32_t position = 0;;) {
            ++polls;
            if (position > length) break;
            const RegExpRun::Kind kind = walk.search(position, false);
            if (kind == RegExpRun::Kind::Failed) return std::nullopt;
            if (kind == RegExpRun::Kind::NoMatch) break;
            if (found == kDirectReplaceMatches) return std::nullopt;
            const Span span{walk.match_start(), walk.match_end()};
            matched_units += span.end - span.start;
            if (found < kLocalMatches) {
                local[found] = span;
            } else {
                if (found == kLocalMatches) more.assign(local, local + kLocalMatches);
                more.push_back(span);
            }
            ++found;
            if (!global) break;
            position = next_position(agent, subject, span.start, span.end, full_unicode);
        }
    }
    const std::span<const Span> matches =
        found > kLocalMatches ? std::span<const Span>(more) : std::span<const Span>(local, found);
    // The refusals of the built text (its length, the heap limit), which
    // the call throws, decline before anything changed.
    const uint32_t subject_bytes = String::len(agent, subject);
    const uint32_t replacement_bytes = String::len(agent, replacement);
    const uint64_t bound = uint64_t(subject_bytes) + uint64_t(replacement_bytes) * matches.size();
    if (bound > kMaxStringLength) return std::nullopt;
    if (agent.heap_limit && uint64_t(heap_estimate(agent)) + bound > *agent.heap_limit)
        return std::nullopt;
    Value answer = subject;
    // Empty matches replaced by the empty text leave the subject's text as
    // it is, and so the same interned string: nothing is built.
    const bool changes = matched_units != 0 || replacement_bytes != 0;
    if (!changes) polls += uint32_t(matches.size());
    if (length_only) {
        // The units of the text the replace would build, counted without
        // building it: a surrogate pair joined where two pieces meet keeps
        // its two units.
        uint64_t units = length;
        if (changes && !matches.empty()) {
            const uint64_t replacement_units = string_utf16_len(agent, replacement);
            uint32_t next = 0;
            for (const Span& m : matches) {
                ++polls;
                if (m.start < next) continue;
                units = units - (m.end - m.start) + replacement_units;
                next = m.end;
            }
        }
        answer = Value::integer(int64_t(units));
    } else if (changes && !matches.empty() && subject_bytes == length) {
        // One byte per unit: the pieces of the subject are byte ranges of
        // its text, read once (nothing here collects until the string is
        // made). With a replacement of one byte per unit too the result is
        // ASCII, and a new string knows its length without a scan.
        const bool ascii = replacement_bytes == string_utf16_len(agent, replacement);
        wtf8::TextBuffer buffer;
        {
            NoGc scope(agent);
            const StringText source(scope, subject);
            const StringText with(scope, replacement);
            const Text s = source.text(), r = with.text();
            // The result's size is known before it is built (the walk's
            // matches follow one another): the buffer is made once at that
            // size. A surrogate pair joined where two replacements meet only
            // makes the text shorter.
            buffer = wtf8::TextBuffer::with_capacity(
                uint32_t(s.length - matched_units + uint64_t(r.length) * matches.size()));
            // The subject's pieces are ASCII, and so is an ASCII
            // replacement: neither has a surrogate to join.
            uint32_t next = 0;
            for (const Span& m : matches) {
                ++polls;
                if (m.start < next) continue;
                buffer.push_without_surrogates(s.data + next, m.start - next);
                if (ascii) {
                    buffer.push_without_surrogates(r.data, r.length);
                } else {
                    buffer.push_text(r.data, r.length);
                }
                next = m.end;
            }
            buffer.push_without_surrogates(s.data + next, s.length - next);
        }
        answer = ascii ? String::from_ascii_buffer(agent, std::move(buffer))
                       : String::from_buffer(agent, std::move(buffer));
    } else if (changes && !matches.empty()) {
        ReplaceOutput out;
        for (const Span& m : matches) {
            ++polls;
            if (m.start < out.next_source_position) continue;
            push_utf16_range(agent, out.buffer, subject, out.next_source_position, m.start);
            push_string(agent, out.buffer, replacement);
            out.next_source_position = m.end;
        }
        answer = out.finish(agent, subject);
    }
    if (global) regexp_record(agent, regexp).last_index = 0;
    // The polls the call would have charged; one that falls due is taken
    // at the interpreter's next poll point.
    agent.poll_countdown = polls >= agent.poll_countdown ? 1 : agent.poll_countdown - polls;
    return answer;
}

JsResult<Value> regexp_prototype_symbol_replace(Agent& agent, Value this_value,
                                                std::span<Value> arguments, Value) {
    RootScope scope(agent);
    const ScopedValue string_argument = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue replace_argument = ScopedValue::scope(agent, argument(arguments, 1));
    JsResult<Receiver> receiver = receiver_and_subject(
        agent, this_value, string_argument.get(agent), "this is not an object");
    KORVA_RETURN_IF_ERROR(receiver);
    const ScopedValue& rx = receiver->rx;
    const ScopedValue& s = receiver->s;
    const bool functional = replace_argument.get(agent).is_function();
    ScopedValue replace = replace_argument;
    if (!functional) {
        JsResult<Value> text = to_string(agent, replace_argument.get(agent));
        KORVA_RETURN_IF_ERROR(text);
        replace = ScopedValue::scope(agent, *text);
    }
    if (takes_fast_path(agent, rx.get(agent))) {
        JsResult<Value> fast = replace_fast(agent, rx, s, replace, functional);
        if (!fast || !fast->is_empty()) return fast;
    }
    return replace_generic(agent, rx, s, replace, functional);
}

namespace {

// Whether search may skip its steps: nothing can observe them, and
// lastIndex takes no write that could be refused (there is no backing
// object to make it read-only, or it is 0 and, without "g", never written).
bool search_is_unobservable(Agent& agent, Value rx) {
    if (!takes_fast_path(agent, rx)) return false;
    const RegExpRecord& r = regexp_record(agent, rx);
    return r.backing_object == 0 || (r.last_index == 0 && (r.flag_bits & re::kFlagGlobal) == 0);
}

// search without its steps: the pattern runs once from 0 and lastIndex
// keeps its value, which the steps save, set to 0 and restore; a run that
// fails leaves 0 there, as the steps do.
JsResult<Value> search_fast(Agent& agent, Value rx, Value s) {
    if (auto compiled = compiled_or_throw(agent, rx); !compiled) {
        regexp_try_set_last_index(agent, rx, 0);
        return fail(compiled.error());
    }
    RegExpRun run = run_compiled_pattern(agent, rx, s, 0, false);
    if (run.kind == RegExpRun::Kind::Failed)
        return fail(fast_run_failure(agent, rx, 0, run.interrupted));
    if (run.kind == RegExpRun::Kind::NoMatch) return Value::integer(-1);
    return Value::integer(run.match->start);
}

}  // namespace

JsResult<Value> regexp_prototype_symbol_search(Agent& agent, Value this_value,
                                               std::span<Value> arguments, Value) {
    RootScope scope(agent);
    JsResult<Receiver> receiver =
        receiver_and_subject(agent, this_value, argument(arguments, 0), "not an object");
    KORVA_RETURN_IF_ERROR(receiver);
    const ScopedValue& rx = receiver->rx;
    const ScopedValue& s = receiver->s;
    if (search_is_unobservable(agent, rx.get(agent)))
        return search_fast(agent, rx.get(agent), s.get(agent));
    JsResult<Value> previous = get(agent, rx.get(agent), last_index_key(agent));
    KORVA_RETURN_IF_ERROR(previous);
    const ScopedValue held_previous = ScopedValue::scope(agent, *previous);
    const bool previous_is_zero =
        previous->tag() == Tag::Integer && previous->signed_payload() == 0;
    if (!previous_is_zero)
        if (auto set = set_last_index_value(agent, rx.get(agent), Value::integer(0)); !set)
            return fail(set.error());
    JsResult<Value> result = regexp_exec(agent, rx.get(agent), s.get(agent));
    KORVA_RETURN_IF_ERROR(result);
    const ScopedValue held_result = ScopedValue::scope(agent, *result);
    JsResult<Value> current = get(agent, rx.get(agent), last_index_key(agent));
    KORVA_RETURN_IF_ERROR(current);
    if (!same_value(agent, *current, held_previous.get(agent)))
        if (auto set = set_last_index_value(agent, rx.get(agent), held_previous.get(agent)); !set)
            return fail(set.error());
    if (held_result.get(agent).is_null()) return Value::integer(-1);
    return get(agent, held_result.get(agent), intrinsic_key(agent, "index"));
}

namespace {

// The most pieces the counted split takes: below the count at which the
// built one tests the heap limit.
constexpr uint32_t kCountedSplitParts = 4000;

}  // namespace

std::optional<Value> regexp_split_count_without_call(Agent& agent, Value subject, Value separator,
                                                     Value limit) {
    if (!subject.is_string() || separator.tag() != Tag::RegExp || !limit.is_undefined() ||
        agent.heap.realms.size() != 1)
        return std::nullopt;
    if (regexp_record(agent, separator).backing_object != 0) return std::nullopt;
    // String.prototype.split calls the separator's Symbol.split: the
    // intrinsic one, read without script, on which the direct run goes.
    const TryGetResult method =
        Object::try_get(agent, separator, well_known_key(WellKnownSymbol::Split), separator);
    if (method.kind != TryGetResult::Kind::Value || method.value.tag() != Tag::BuiltinFunction ||
        agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{method.value.heap_index()}]
                .behaviour != regexp_prototype_symbol_split)
        return std::nullopt;
    if (!split_is_unobservable(agent, separator, limit)) return std::nullopt;
    const uint32_t size = string_utf16_len(agent, subject);
    if (size > kDirectReplaceUnits) return std::nullopt;
    // Nothing below makes a RegExp, so the record stays in place.
    RegExpRecord& record = regexp_record(agent, separator);
    const bool full_unicode = (record.flag_bits & kFullUnicode) != 0;
    const uint32_t captures = record.program->group_count;
    // split_fast's walk, counting its pieces instead of making them; a run
    // the budget stops declines, so that the call throws.
    uint32_t parts = 0;
    uint32_t polls = 0;
    {
        PatternSearch walk(agent, record, separator, subject);
        if (size == 0) {
            const RegExpRun::Kind kind = walk.search(0, true);
            if (kind == RegExpRun::Kind::Failed) return std::nullopt;
            parts = kind == RegExpRun::Kind::NoMatch ? 1 : 0;
        } else {
            uint32_t p = 0;
            uint32_t q = 0;
            while (q < size) {
                ++polls;
                const RegExpRun::Kind kind = walk.search(q, false, re::StepScope::EachStart);
                if (kind == RegExpRun::Kind::Failed) return std::nullopt;
                if (kind == RegExpRun::Kind::NoMatch || walk.match_start() >= size) break;
                const uint32_t at = walk.match_start();
                const uint32_t e = std::min(walk.match_end(), size);
                if (e == p) {
                    q = uint32_t(advance_string_index(agent, subject, at, full_unicode));
                    continue;
                }
                parts += 1 + captures;
                if (parts > kCountedSplitParts) return std::nullopt;
                p = e;
                q = p;
            }
            parts += 1;
        }
    }
    // The polls the call would have charged; one that falls due is taken
    // at the interpreter's next poll point.
    agent.poll_countdown = polls >= agent.poll_countdown ? 1 : agent.poll_countdown - polls;
    // The element slots of the array it would have made are charged all
    // the same: the collections keep the pace the built split gives them,
    // rather than coming later over the caller's other garbage.
    charge_element_slots(agent, parts);
    return Value::integer(parts);
}

JsResult<Value> regexp_prototype_symbol_split(Agent& agent, Value this_value,
                                              std::span<Value> arguments, Value) {
    RootScope scope(agent);
    const ScopedValue string_argument = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue limit_argument = ScopedValue::scope(agent, argument(arguments, 1));
    JsResult<Receiver> receiver =
        receiver_and_subject(agent, this_value, string_argument.get(agent), "not an object");
    KORVA_RETURN_IF_ERROR(receiver);
    const ScopedValue& rx = receiver->rx;
    const ScopedValue& s = receiver->s;
    if (split_is_unobservable(agent, rx.get(agent), limit_argument.get(agent)))
        return split_fast(agent, rx, s, limit_argument.get(agent));
    JsResult<Value> constructor = species_constructor(agent, rx.get(agent), ProtoIntrinsic::RegExp);
    KORVA_RETURN_IF_ERROR(constructor);
    const ScopedValue c = ScopedValue::scope(agent, *constructor);
    JsResult<std::string> flags = flags_of(agent, rx.get(agent));
    KORVA_RETURN_IF_ERROR(flags);
    const bool unicode_matching = has_full_unicode(*flags);
    std::string new_flags = *flags;
    if (!has_letter(new_flags, 'y')) new_flags.push_back('y');
    Value construct_arguments[2] = {rx.get(agent), String::from_str(agent, new_flags)};
    JsResult<Value> made = construct(agent, c.get(agent), construct_arguments, c.get(agent));
    KORVA_RETURN_IF_ERROR(made);
    const ScopedValue splitter = ScopedValue::scope(agent, *made);
    JsResult<Value> made_array = array_create(agent, 0, 0);
    KORVA_RETURN_IF_ERROR(made_array);
    const ScopedValue array = ScopedValue::scope(agent, *made_array);
    uint32_t lim = UINT32_MAX;
    if (!limit_argument.get(agent).is_undefined()) {
        JsResult<uint32_t> l = to_uint32(agent, limit_argument.get(agent));
        KORVA_RETURN_IF_ERROR(l);
        lim = *l;
    }
    if (lim == 0) return array.get(agent);
    uint32_t length_a = 0;
    auto push = [&](Value v) -> JsResult<> {
        return create_data_property_or_throw(agent, array.get(agent),
                                             PropertyKey{Value::integer(length_a++)}, v);
    };
    const uint32_t size = string_utf16_len(agent, s.get(agent));
    if (size == 0) {
        JsResult<Value> z = regexp_exec(agent, splitter.get(agent), s.get(agent));
        KORVA_RETURN_IF_ERROR(z);
        if (!z->is_null()) return array.get(agent);
        if (auto pushed = push(s.get(agent)); !pushed) return fail(pushed.error());
        return array.get(agent);
    }
    uint32_t p = 0;
    uint32_t q = 0;
    while (q < size) {
        RootScope step(agent);
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        if (auto set = set_last_index_value(agent, splitter.get(agent), Value::integer(q)); !set)
            return fail(set.error());
        JsResult<Value> z = regexp_exec(agent, splitter.get(agent), s.get(agent));
        KORVA_RETURN_IF_ERROR(z);
        if (z->is_null()) {
            q = uint32_t(advance_string_index(agent, s.get(agent), q, unicode_matching));
            continue;
        }
        const ScopedValue held_z = ScopedValue::scope(agent, *z);
        JsResult<uint64_t> last = read_last_index_length(agent, splitter.get(agent));
        KORVA_RETURN_IF_ERROR(last);
        const uint32_t e = uint32_t(std::min<uint64_t>(*last, size));
        if (e == p) {
            q = uint32_t(advance_string_index(agent, s.get(agent), q, unicode_matching));
            continue;
        }
        if (auto pushed = push(substring_utf16(agent, s.get(agent), p, q)); !pushed)
            return fail(pushed.error());
        if (length_a == lim) return array.get(agent);
        p = e;
        JsResult<int64_t> z_length = length_of_array_like(agent, held_z.get(agent));
        KORVA_RETURN_IF_ERROR(z_length);
        const int64_t captures = std::max<int64_t>(*z_length - 1, 0);
        for (int64_t i = 1; i <= captures; ++i) {
            if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
            JsResult<Value> capture = get(agent, held_z.get(agent), PropertyKey{Value::integer(i)});
            KORVA_RETURN_IF_ERROR(capture);
            if (auto pushed = push(*capture); !pushed) return fail(pushed.error());
            if (length_a == lim) return array.get(agent);
        }
        q = p;
    }
    if (auto pushed = push(substring_utf16(agent, s.get(agent), p, size)); !pushed)
        return fail(pushed.error());
    return array.get(agent);
}

JsResult<Value> regexp_prototype_symbol_match_all(Agent& agent, Value this_value,
                                                  std::span<Value> arguments, Value) {
    RootScope scope(agent);
    JsResult<Receiver> receiver =
        receiver_and_subject(agent, this_value, argument(arguments, 0), "this is not an object");
    KORVA_RETURN_IF_ERROR(receiver);
    const ScopedValue& r = receiver->rx;
    const ScopedValue& s = receiver->s;
    JsResult<Value> constructor = species_constructor(agent, r.get(agent), ProtoIntrinsic::RegExp);
    KORVA_RETURN_IF_ERROR(constructor);
    const ScopedValue c = ScopedValue::scope(agent, *constructor);
    JsResult<Value> flags_value = get(agent, r.get(agent), intrinsic_key(agent, "flags"));
    KORVA_RETURN_IF_ERROR(flags_value);
    JsResult<Value> flags = to_string(agent, *flags_value);
    KORVA_RETURN_IF_ERROR(flags);
    const ScopedValue held_flags = ScopedValue::scope(agent, *flags);
    Value construct_arguments[2] = {r.get(agent), held_flags.get(agent)};
    JsResult<Value> made = construct(agent, c.get(agent), construct_arguments, c.get(agent));
    KORVA_RETURN_IF_ERROR(made);
    const ScopedValue matcher = ScopedValue::scope(agent, *made);
    JsResult<uint64_t> last_index = read_last_index_length(agent, r.get(agent));
    KORVA_RETURN_IF_ERROR(last_index);
    if (auto set =
            set_last_index_value(agent, matcher.get(agent), number_value(agent, *last_index));
        !set)
        return fail(set.error());
    const std::string text = regexp_string_bytes(agent, held_flags.get(agent));
    RegExpStringIteratorRecord record;
    record.iterated_string = s.get(agent);
    record.iterating_regexp = matcher.get(agent);
    record.global = has_letter(text, 'g');
    record.full_unicode = has_full_unicode(text);
    agent.add_allocated(uint32_t(sizeof(RegExpStringIteratorRecord)));
    const uint32_t index = agent.heap.exotics.regexp_string_iterators.push(record).one_based;
    const Value iterator = Value::heap(Tag::RegExpStringIterator, index);
    Object::keep_running_realm_prototype(agent, iterator);
    return iterator;
}

JsResult<Value> regexp_string_iterator_prototype_next(Agent& agent, Value this_value,
                                                      std::span<Value>, Value) {
    if (!this_value.is_object()) return fail(type_error(agent, messages::kONotObject));
    if (this_value.tag() != Tag::RegExpStringIterator)
        return fail(type_error(agent, messages::kONotRegExpStringIterator));
    auto record = [&](Value iterator) -> RegExpStringIteratorRecord& {
        return agent.heap.exotics
            .regexp_string_iterators[HeapIndex<RegExpStringIteratorKind>{iterator.heap_index()}];
    };
    if (record(this_value).done)
        return create_iter_result_object(agent, current_realm(agent), Value::undefined(), true);
    RootScope scope(agent);
    const ScopedValue iterator = ScopedValue::scope(agent, this_value);
    const ScopedValue r = ScopedValue::scope(agent, record(this_value).iterating_regexp);
    const ScopedValue s = ScopedValue::scope(agent, record(this_value).iterated_string);
    JsResult<Value> match = regexp_exec(agent, r.get(agent), s.get(agent));
    KORVA_RETURN_IF_ERROR(match);
    if (match->is_null()) {
        record(iterator.get(agent)).done = true;
        return create_iter_result_object(agent, current_realm(agent), Value::undefined(), true);
    }
    if (!record(iterator.get(agent)).global) {
        record(iterator.get(agent)).done = true;
        return create_iter_result_object(agent, current_realm(agent), *match, false);
    }
    const ScopedValue held_match = ScopedValue::scope(agent, *match);
    const bool full_unicode = record(iterator.get(agent)).full_unicode;
    JsResult<Value> text = matched_text(agent, held_match.get(agent));
    KORVA_RETURN_IF_ERROR(text);
    if (string_utf16_len(agent, *text) == 0)
        if (auto stepped = step_past_empty_match(agent, r, s, full_unicode); !stepped)
            return fail(stepped.error());
    return create_iter_result_object(agent, current_realm(agent), held_match.get(agent), false);
}

}  // namespace korva
