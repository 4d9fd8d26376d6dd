// String.prototype methods that take a search pattern: replace, replaceAll,
// split, match, matchAll and search. An object argument with the matching
// well-known-symbol method gets the call; a primitive one never has its
// method looked up: the string is searched here (replace, split) or made
// into a new RegExp (match, matchAll, search).
#include <algorithm>
#include <vector>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/string_arguments.h"
#include "korva/korva_vm/builtins/string_builtins.h"
#include "korva/korva_vm/builtins/string_substitution.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/small_string.h"
#include "korva/korva_vm/string/string_query.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/wtf8/text_buffer.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

JsError not_coercible(Agent& agent) {
    return type_error(agent, messages::kArgumentCannotConvertedIntoObject);
}

// A needle that begins with a trail surrogate or ends with a lead surrogate
// can match half of a pair and is searched by UTF-16 positions.
bool needs_unit_search(Agent& agent, Value needle) {
    NoGc nogc(agent);
    const StringText text(nogc, needle);
    const Text t = text.text();
    return wtf8::begins_with_trail_surrogate(t.data, t.length) ||
           wtf8::ends_with_lead_surrogate(t.data, t.length);
}

// The delegation step shared by the pattern methods: for an object
// argument, GetMethod of the well-known symbol and, when there is one, its
// call with the rooted `call_arguments` (read after the lookup, which can
// run script).
JsResult<std::optional<Value>> delegate(Agent& agent, const ScopedValue& pattern,
                                        WellKnownSymbol symbol,
                                        std::initializer_list<const ScopedValue*> call_arguments) {
    // An empty optional tells the caller to go on with its own string path. It stands for two
    // cases: a primitive argument, and an object that has no method under the symbol.
    if (!pattern.get(agent).is_object()) return std::optional<Value>();
    JsResult<std::optional<Value>> method =
        get_method(agent, pattern.get(agent), well_known_key(symbol));
    KORVA_RETURN_IF_ERROR(method);
    if (!*method) return std::optional<Value>();
    // No RootScope is opened here; this root joins the scope that each of the callers
    // (replace_impl, match_impl and split) already has open.
    const ScopedValue method_root = ScopedValue::scope(agent, **method);
    // Two slots are the most a caller needs: replace and split pass the receiver and their second
    // argument, the match methods the receiver alone. A caller with more arguments has to enlarge
    // this array first.
    Value values[2];
    size_t n = 0;
    for (const ScopedValue* a : call_arguments) values[n++] = a->get(agent);
    JsResult<Value> result =
        call(agent, method_root.get(agent), pattern.get(agent), std::span<Value>(values, n));
    KORVA_RETURN_IF_ERROR(result);
    return std::optional<Value>(*result);
}

// The "flags" check of replaceAll and matchAll for a regular-expression
// argument: nullish flags are not coercible; flags without `g` are refused.
JsResult<> require_global_flag(Agent& agent, const ScopedValue& pattern, std::string_view message) {
    // An object that is not a regular expression passes without a look at its flags, so one that
    // merely carries its own replace or matchAll method is still delegated to.
    JsResult<bool> regexp = is_reg_exp(agent, pattern.get(agent));
    KORVA_RETURN_IF_ERROR(regexp);
    if (!*regexp) return {};
    // This is an ordinary property read, so a getter can run script here. Callers must take their
    // values from roots again afterwards, as delegate does.
    JsResult<Value> flags = get(agent, pattern.get(agent), intrinsic_key(agent, "flags"));
    KORVA_RETURN_IF_ERROR(flags);
    if (flags->is_undefined_or_null()) return fail(not_coercible(agent));
    JsResult<Value> text = string_of(agent, *flags);
    KORVA_RETURN_IF_ERROR(text);
    NoGc nogc(agent);
    // Searching bytes is exact for an ASCII letter, since a multi-byte WTF-8 sequence has no byte
    // below 0x80. "gi" passes and "i" is refused.
    if (StringText(nogc, *text).view().find('g') == std::string_view::npos)
        return fail(type_error(agent, message));
    return {};
}

// --- replace and replaceAll ---------------------------------------------------------

JsResult<Value> string_replace_matches(Agent& agent, Value string_value, Value search_value,
                                       Value replace_value, bool all) {
    RootScope scope(agent);
    const ScopedString string = ScopedString::scope(agent, string_value);
    const ScopedString search = ScopedString::scope(agent, search_value);
    const bool functional = replace_value.is_function();
    // One root serves both cases: it holds the function to call or, after the conversion below,
    // the template text for get_substitution.
    ScopedValue replacement = ScopedValue::scope(agent, replace_value);
    if (!functional) {
        // The replacement is converted once and before the search, so its conversion runs, and can
        // throw, even when nothing matches.
        JsResult<Value> text = string_of(agent, replace_value);
        if (!text) return text;
        replacement.replace(agent, *text);
    }
    const uint32_t search_length = string_utf16_len(agent, search.get(agent));
    // An empty search string has length 0, and a step of 0 would find the same position for ever.
    // With a step of 1 the search in "ab" goes on from 0 to 1 and then 2.
    const uint32_t advance_by = std::max<uint32_t>(1, search_length);
    // UTF-16 positions of the matches, in ascending order and without overlap. They are complete
    // before the first replacement function is called, so nothing such a function does can change
    // which matches are replaced.
    std::vector<uint32_t> positions;
    // No script runs while the positions are found.
    const RepeatedSearch searcher(agent, string.get(agent), search.get(agent));
    std::optional<uint32_t> p = searcher.next(agent, 0);
    while (p) {
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        // The list itself is charged to the heap limit once in 4096 matches, at four bytes a
        // position; the first check comes at 4095 entries, just before the 4096th is added.
        if (positions.size() % 4096 == 4095) {
            if (auto fits = check_heap_limit(agent, uint32_t(positions.size()) * 4); !fits)
                return fail(fits.error());
        }
        positions.push_back(*p);
        if (!all) break;
        // The sum is made in 64 bits because in 32 bits a match near the top of the range could
        // wrap to a small number and start the search over.
        const uint64_t next = uint64_t(*p) + advance_by;
        if (next > UINT32_MAX) break;
        p = searcher.next(agent, uint32_t(next));
    }
    // Without a match the converted receiver is returned as it is, and no buffer is built.
    if (positions.empty()) return string.get(agent);
    wtf8::TextBuffer out;
    // End of the text already copied, in UTF-16 units. For "aXbX" with search "X" the positions
    // are 1 and 3: the loop copies [0, 1), a replacement, [2, 3) and another replacement, and the
    // tail starts at 4.
    uint32_t end_of_last_match = 0;
    for (uint32_t position : positions) {
        Value piece;
        if (functional) {
            // The arguments are read from their roots again for each match, because the function
            // called for the previous match could have run script and a collection.
            Value call_arguments[3] = {search.get(agent), Value::integer(position),
                                       string.get(agent)};
            JsResult<Value> r =
                call(agent, replacement.get(agent), Value::undefined(), call_arguments);
            if (!r) return r;
            JsResult<Value> text = string_of(agent, *r);
            if (!text) return text;
            piece = *text;
        } else {
            JsResult<Value> text =
                get_substitution(agent, search.get(agent), string.get(agent), position, {},
                                 std::nullopt, replacement.get(agent));
            if (!text) return text;
            piece = *text;
        }
        push_utf16_range(agent, out, string.get(agent), end_of_last_match, position);
        push_string(agent, out, piece);
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        // Checking after each match stops a long replacement with many matches early, instead of
        // only after the whole result has been built.
        if (auto checked = check_built_length(agent, out.size()); !checked)
            return fail(checked.error());
        end_of_last_match = position + search_length;
    }
    // UINT32_MAX as the end stands for the rest of the string. For a plain replace this is
    // everything behind the first match.
    push_utf16_range(agent, out, string.get(agent), end_of_last_match, UINT32_MAX);
    if (auto checked = check_built_length(agent, out.size()); !checked)
        return fail(checked.error());
    return String::from_buffer(agent, std::move(out));
}

JsResult<Value> replace_impl(Agent& agent, Value this_value, std::span<Value> arguments, bool all) {
    if (this_value.is_undefined_or_null()) return fail(not_coercible(agent));
    RootScope scope(agent);
    const ScopedValue this_root = ScopedValue::scope(agent, this_value);
    const ScopedValue search_root = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue replace_root = ScopedValue::scope(agent, argument(arguments, 1));
    if (search_root.get(agent).is_object()) {
        if (all) {
            if (auto checked = require_global_flag(
                    agent, search_root, "replaceAll must be called with a global RegExp");
                !checked)
                return fail(checked.error());
        }
        // Delegation comes before the conversions below, so the object's method receives the
        // receiver and the replacement value unconverted.
        JsResult<std::optional<Value>> delegated =
            delegate(agent, search_root, WellKnownSymbol::Replace, {&this_root, &replace_root});
        KORVA_RETURN_IF_ERROR(delegated);
        if (*delegated) return **delegated;
    }
    // An object without the method arrives here too and is turned into text like a primitive.
    // Script can observe the order: receiver, then search value, then the replacement in
    // string_replace_matches.
    JsResult<Value> string = string_of(agent, this_root.get(agent));
    if (!string) return string;
    const ScopedString string_root = ScopedString::scope(agent, *string);
    JsResult<Value> search_string = string_of(agent, search_root.get(agent));
    if (!search_string) return search_string;
    return string_replace_matches(agent, string_root.get(agent), *search_string,
                                  replace_root.get(agent), all);
}

// --- split ------------------------------------------------------------------------

// The pieces are gathered in chunks of this many: between chunks the
// termination poll runs and the list's size goes to the heap-limit check.
constexpr size_t kSplitChunk = 4096;

// Between two chunks of pieces: the poll, the heap limit for what is kept
// so far, and room for the next chunk (one more for a surrogate pair), so
// a refusal of the allocator is a RangeError and not an exception.
template <class V>
JsResult<> after_split_chunk(Agent& agent, V& pieces, size_t bytes_per_piece) {
    // The first call comes with an empty list, so there is nothing to charge yet and it just makes
    // room for 4097 entries.
    if (!pieces.empty()) {
        if (auto polled = charge_poll(agent, uint32_t(kSplitChunk)); !polled) return polled;
        // The byte count is capped rather than cut to 32 bits; a wrapped count would look small
        // and slip under the limit.
        if (auto checked = check_heap_limit(
                agent, uint32_t(std::min<size_t>(pieces.size() * bytes_per_piece, UINT32_MAX)));
            !checked)
            return checked;
    }
    if (auto room = reserve_total(pieces, uint64_t(pieces.size()) + kSplitChunk + 1,
                                  uint64_t(pieces.capacity()) * 2);
        !room)
        return fail(throw_allocation_error(agent, room.error()));
    return {};
}

// The pieces of splitting `s` by the empty separator: one string per
// UTF-16 code unit, at most `limit` of them.
JsResult<Value> split_into_code_units(Agent& agent, Value s, uint32_t limit) {
    std::vector<Value> units;
    uint32_t i = 0;
    for (;;) {
        if (auto checked = after_split_chunk(agent, units, sizeof(Value)); !checked)
            return fail(checked.error());
        bool done = false;
        {
            NoGc nogc(agent);
            const StringText text(nogc, s);
            const std::string_view t = text.view();
            uint8_t bytes[4];
            // The end is checked before a code point is decoded, so a pair can go one past it:
            // from 4095 units to 4097. That is what the extra slot reserved by after_split_chunk
            // is for.
            const size_t chunk_end = units.size() + kSplitChunk;
            while (i < t.size() && units.size() < limit && units.size() < chunk_end) {
                // decode_wtf8 also moves `i` past the code point. `i` is a byte offset and lives
                // outside the chunk loop, so the next chunk resumes where this one stopped.
                const uint32_t cp = decode_wtf8(t, i);
                if (cp >= 0x10000) {
                    units.push_back(Value::small_string(
                        bytes, wtf8::encode_code_point(lead_surrogate_of(cp), bytes)));
                    if (units.size() < limit)
                        units.push_back(Value::small_string(
                            bytes, wtf8::encode_code_point(trail_surrogate_of(cp), bytes)));
                } else {
                    units.push_back(Value::small_string(bytes, wtf8::encode_code_point(cp, bytes)));
                }
            }
            // A full chunk alone does not end the work. Empty text is done at once with no units,
            // which makes splitting "" by "" an empty array.
            done = i >= t.size() || units.size() >= limit;
        }
        if (done) break;
    }
    return create_array_from_list(agent, units);
}

// A half-open range of byte offsets into the split string, with start equal to end for an empty
// piece. Offsets are kept instead of pointers because the text is opened anew for each chunk.
struct ByteRange {
    uint32_t start;
    uint32_t end;
};

// One string per byte range of `s`.
JsResult<Value> strings_from_byte_ranges(Agent& agent, Value s,
                                         const std::vector<ByteRange>& ranges) {
    std::vector<Value> pieces;
    if (auto room = reserve_total(pieces, ranges.size(), 0); !room)
        return fail(throw_allocation_error(agent, room.error()));
    for (const ByteRange& r : ranges) {
        // Short pieces are made directly from the bytes. The text is opened inside this branch
        // alone, so that no data pointer is held while substring_interned runs for a longer piece.
        if (r.end - r.start <= kSmallStringMax) {
            NoGc nogc(agent);
            const StringText text(nogc, s);
            pieces.push_back(Value::small_string(text.text().data + r.start, r.end - r.start));
        } else {
            pieces.push_back(substring_interned(agent, s, r.start, r.end));
        }
    }
    return create_array_from_list(agent, pieces);
}

// Finds all ranges first and makes the strings afterwards. It needs a limit of at least 1 and a
// non-empty separator that needs_unit_search turned down. "a,b," split by "," gives the byte
// ranges [0, 1), [2, 3) and [4, 4), the last one an empty string.
JsResult<Value> split_by_bytes(Agent& agent, Value s, Value separator, uint32_t limit) {
    std::vector<ByteRange> ranges;
    uint32_t piece_start = 0;
    for (;;) {
        // Each range later becomes a Value while the range list is still alive, so both sizes are
        // charged.
        if (auto checked = after_split_chunk(agent, ranges, sizeof(ByteRange) + sizeof(Value));
            !checked)
            return fail(checked.error());
        bool done = false;
        {
            NoGc nogc(agent);
            const StringText sep_text(nogc, separator);
            const StringText s_text(nogc, s);
            const Text sep = sep_text.text();
            const Text text = s_text.text();
            // The searcher refers to the separator's bytes, which may be used only within this
            // NoGc scope, so it is set up again for each chunk.
            const TwoWaySearcher<uint8_t> searcher{std::span<const uint8_t>(sep.data, sep.length)};
            const std::span<const uint8_t> hay(text.data, text.length);
            const size_t chunk_end = ranges.size() + kSplitChunk;
            while (!done && ranges.size() < chunk_end) {
                const std::optional<size_t> m = searcher.next(hay, piece_start);
                if (!m) {
                    if (ranges.size() < limit) ranges.push_back({piece_start, text.length});
                    done = true;
                    break;
                }
                ranges.push_back({piece_start, uint32_t(*m)});
                // Reaching the limit ends the search before the tail is added: "a,b" with limit 1
                // keeps [0, 1) and drops the rest.
                if (ranges.size() == limit) done = true;
                piece_start = uint32_t(*m) + sep.length;
            }
        }
        if (done) break;
    }
    return strings_from_byte_ranges(agent, s, ranges);
}

JsResult<Value> split_by_units(Agent& agent, Value s, Value separator, uint32_t limit) {
    std::vector<Value> pieces;
    const uint32_t separator_length = string_utf16_len(agent, separator);
    uint32_t i = 0;
    const RepeatedSearch searcher(agent, s, separator);
    std::optional<uint32_t> j = searcher.next(agent, 0);
    while (j) {
        // True for the empty list as well, so room exists before the first piece. After exactly
        // 4096 pieces the tail added behind the loop takes the one extra slot.
        if (pieces.size() % kSplitChunk == 0) {
            if (auto checked = after_split_chunk(agent, pieces, sizeof(Value)); !checked)
                return fail(checked.error());
        }
        pieces.push_back(substring_utf16(agent, s, i, *j));
        if (pieces.size() == limit) return create_array_from_list(agent, pieces);
        i = *j + separator_length;
        j = searcher.next(agent, i);
    }
    pieces.push_back(substring_utf16(agent, s, i, string_utf16_len(agent, s)));
    return create_array_from_list(agent, pieces);
}

// --- match, matchAll and search ----------------------------------------------------------

// RegExpCreate(pattern, flags): the pattern's text (undefined: the empty
// pattern) compiled by the realm's RegExp constructor.
JsResult<Value> regexp_create(Agent& agent, Value pattern, Value flags) {
    RootScope scope(agent);
    const ScopedValue flags_root = ScopedValue::scope(agent, flags);
    Value source = Value::empty_string();
    // Only undefined stands for the empty pattern; null is converted and gives the source "null".
    if (!pattern.is_undefined()) {
        JsResult<Value> text = string_of(agent, pattern);
        if (!text) return text;
        source = *text;
    }
    // The constructor comes from the realm record and not from the global binding, so script that
    // reassigns `RegExp` does not change what is built here. It is also passed as its own new
    // target.
    const Value regexp =
        realm_record(agent, current_realm(agent)).constructors[uint8_t(ProtoIntrinsic::RegExp)];
    Value construct_arguments[2] = {source, flags_root.get(agent)};
    return construct(agent, regexp, construct_arguments, regexp);
}

// Selects the well-known symbol in match_impl; MatchAll also brings the check for `g` on a
// regular-expression argument and the "g" flag on a newly made one.
enum class MatchKind : uint8_t { Match, MatchAll, Search };

JsResult<Value> match_impl(Agent& agent, Value this_value, std::span<Value> arguments,
                           MatchKind kind) {
    if (this_value.is_undefined_or_null()) return fail(not_coercible(agent));
    RootScope scope(agent);
    const ScopedValue this_root = ScopedValue::scope(agent, this_value);
    const ScopedValue regexp_root = ScopedValue::scope(agent, argument(arguments, 0));
    const WellKnownSymbol symbol = kind == MatchKind::Match      ? WellKnownSymbol::Match
                                   : kind == MatchKind::MatchAll ? WellKnownSymbol::MatchAll
                                                                 : WellKnownSymbol::Search;
    if (regexp_root.get(agent).is_object()) {
        if (kind == MatchKind::MatchAll) {
            if (auto checked = require_global_flag(agent, regexp_root,
                                                   "matchAll must be called with a global RegExp");
                !checked)
                return fail(checked.error());
        }
        JsResult<std::optional<Value>> delegated =
            delegate(agent, regexp_root, symbol, {&this_root});
        KORVA_RETURN_IF_ERROR(delegated);
        if (*delegated) return **delegated;
    }
    JsResult<Value> string = string_of(agent, this_root.get(agent));
    if (!string) return string;
    const ScopedString string_root = ScopedString::scope(agent, *string);
    const Value flags = kind == MatchKind::MatchAll ? Value::small_string("g") : Value::undefined();
    JsResult<Value> rx = regexp_create(agent, regexp_root.get(agent), flags);
    if (!rx) return rx;
    Value invoke_arguments[1] = {string_root.get(agent)};
    // The method is looked up on the new object by its symbol, so a method that script has put on
    // RegExp.prototype takes part here too.
    return invoke(agent, *rx, well_known_key(symbol), invoke_arguments);
}

}  // namespace

KORVA_STRING_BUILTIN(string_prototype_replace) {
    (void)new_target;
    return replace_impl(agent, this_value, arguments, false);
}

KORVA_STRING_BUILTIN(string_prototype_replace_all) {
    (void)new_target;
    return replace_impl(agent, this_value, arguments, true);
}

KORVA_STRING_BUILTIN(string_prototype_split) {
    (void)new_target;
    if (this_value.is_undefined_or_null()) return fail(not_coercible(agent));
    RootScope scope(agent);
    const ScopedValue this_root = ScopedValue::scope(agent, this_value);
    const ScopedValue separator_root = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue limit_root = ScopedValue::scope(agent, argument(arguments, 1));
    if (separator_root.get(agent).is_object()) {
        JsResult<std::optional<Value>> delegated =
            delegate(agent, separator_root, WellKnownSymbol::Split, {&this_root, &limit_root});
        KORVA_RETURN_IF_ERROR(delegated);
        if (*delegated) return **delegated;
    }
    JsResult<Value> string = string_of(agent, this_root.get(agent));
    if (!string) return string;
    const ScopedString string_root = ScopedString::scope(agent, *string);
    // With no limit given the largest uint32_t applies. A given one goes through ToUint32, where
    // -1 becomes 4294967295 and so does not restrict the result either.
    uint32_t limit = UINT32_MAX;
    if (!limit_root.get(agent).is_undefined()) {
        JsResult<uint32_t> l = to_uint32(agent, limit_root.get(agent));
        KORVA_RETURN_IF_ERROR(l);
        limit = *l;
    }
    // The separator is converted even if the limit is 0 or the separator undefined, so an error
    // thrown by its conversion is not lost. The early returns therefore have to stay below this
    // line.
    JsResult<Value> separator = string_of(agent, separator_root.get(agent));
    if (!separator) return separator;
    const Value s = string_root.get(agent);
    if (limit == 0) return create_array_from_list(agent, {});
    // The original argument is tested, not the converted one: undefined converts to the text
    // "undefined", which is a valid separator when passed as a string.
    if (separator_root.get(agent).is_undefined()) {
        const Value whole[1] = {s};
        return create_array_from_list(agent, whole);
    }
    // The empty separator has to be handled before both searches, since they advance by the
    // separator's length and would stay in place with 0.
    if (String::len(agent, *separator) == 0) return split_into_code_units(agent, s, limit);
    if (needs_unit_search(agent, *separator)) return split_by_units(agent, s, *separator, limit);
    return split_by_bytes(agent, s, *separator, limit);
}

KORVA_STRING_BUILTIN(string_prototype_match) {
    (void)new_target;
    return match_impl(agent, this_value, arguments, MatchKind::Match);
}

KORVA_STRING_BUILTIN(string_prototype_match_all) {
    (void)new_target;
    return match_impl(agent, this_value, arguments, MatchKind::MatchAll);
}

KORVA_STRING_BUILTIN(string_prototype_search) {
    (void)new_target;
    return match_impl(agent, this_value, arguments, MatchKind::Search);
}

}  // namespace korva
