// RegExp objects: creation, initialisation, literal templates and the exec
// driver that runs a compiled pattern on a subject under the step budget.
#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/regexp_objects.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "korva/js_allocator/arena.h"
#include "korva/js_regexp_syntax/pattern.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/string_arguments.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/object_results.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/small_string.h"
#include "korva/korva_vm/string/string_query.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/regex_engine/backtracker.h"
#include "korva/regex_engine/parser.h"
#include "korva/regex_engine/search.h"
#include "korva/wtf8/wtf8_text.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace re = regex_engine;

namespace {

// The letters of a flag byte in the order d, g, i, m, s, u, v, y.
std::string flags_text(uint8_t bits) {
    // The rows fix the output order whatever the numeric order of the bits: 0x23 holds 0x01, 0x02
    // and 0x20 and gives "giy". regexp_initialize turns these letters back into bits through
    // flag_bit, so the hex values here must stay equal to the re::kFlag constants for the same
    // letters.
    static constexpr struct {
        uint8_t bit;
        char letter;
    } kOrder[] = {{0x40, 'd'}, {0x01, 'g'}, {0x02, 'i'}, {0x04, 'm'},
                  {0x08, 's'}, {0x10, 'u'}, {0x80, 'v'}, {0x20, 'y'}};
    std::string out;
    for (const auto& row : kOrder)
        if (bits & row.bit) out.push_back(row.letter);
    return out;
}

// Exact, case-sensitive mapping from one letter to its engine bit. An unknown letter gives no
// value, which regexp_initialize reports as invalid flags; repeated letters are caught there too,
// not here.
std::optional<uint8_t> flag_bit(char letter) {
    switch (letter) {
        case 'g':
            return re::kFlagGlobal;
        case 'i':
            return re::kFlagIgnoreCase;
        case 'm':
            return re::kFlagMultiline;
        case 's':
            return re::kFlagDotAll;
        case 'u':
            return re::kFlagUnicode;
        case 'y':
            return re::kFlagSticky;
        case 'd':
            return re::kFlagHasIndices;
        case 'v':
            return re::kFlagUnicodeSets;
        default:
            return std::nullopt;
    }
}

// The charge for a pattern of `bytes` bytes, kept below the counter's
// ceiling as the compiler's literal charge is.
void charge_pattern(Agent& agent, uint32_t charge) {
    // The charge is cut to the room left in the 32-bit counter, so a saturated charge of
    // 4294967295 fills the counter instead of wrapping it round to a small number.
    agent.add_allocated(
        std::min(charge, std::numeric_limits<uint32_t>::max() - agent.allocated_since_collection));
}

uint32_t pattern_charge(uint32_t bytes) {
    // 64 units per byte. From 2^26 bytes the product would no longer fit 32 bits, so it saturates;
    // the largest length below that gives 67108863 * 64 = 4294967232, which still fits.
    return bytes >= (uint32_t(1) << 26) ? std::numeric_limits<uint32_t>::max() : bytes * 64;
}

// What compiling a pattern holds at its highest, some 256 bytes a pattern
// byte: the heap limit is asked for it before the compilation starts.
uint32_t compile_charge(uint32_t bytes) {
    // 16777215 * 256 = 4294967040 is the last product that fits 32 bits. One byte more would wrap
    // to 0 and ask the heap limit for nothing, hence the saturation.
    return bytes > 16'777'215 ? std::numeric_limits<uint32_t>::max() : bytes * 256;
}

// Pushing can move the stored records, so a RegExpRecord reference taken before this call must not
// be used after it. regexp_create_literal copies its template's fields into a local record first
// for that reason.
Value push_record(Agent& agent, RegExpRecord record) {
    agent.add_allocated(uint32_t(sizeof(RegExpRecord)));
    const Value regexp =
        Value::heap(Tag::RegExp, agent.heap.exotics.regexps.push(std::move(record)).one_based);
    Object::keep_running_realm_prototype(agent, regexp);
    return regexp;
}

// Undefined counts as empty text, so a missing pattern or flags argument does not become the word
// "undefined". Anything else that is not a string goes through to_string, which can run script and
// throw, so callers root what they still need beforehand.
JsResult<Value> text_value_of(Agent& agent, Value v) {
    if (v.is_undefined()) return Value::empty_string();
    if (v.is_string()) return v;
    return to_string(agent, v);
}

// ToLength saturated into 32 bits.
JsResult<uint32_t> last_index_value(Agent& agent, Value v) {
    // Integers skip the double conversion. Negative values become 0 and values past 4294967295
    // stop there: -5 gives 0, and 2^40 gives 4294967295, which then counts as past the end of the
    // subject.
    if (v.tag() == Tag::Integer) {
        const int64_t i = v.signed_payload();
        return i <= 0 ? 0u : uint32_t(std::min<int64_t>(i, std::numeric_limits<uint32_t>::max()));
    }
    JsResult<double> n = to_integer_or_infinity(agent, v);
    KORVA_RETURN_IF_ERROR(n);
    // Written as a negated comparison so that anything not above zero, a NaN included, ends as 0.
    // The upper bound is tested before the cast because converting a double outside the range of
    // uint32_t is undefined.
    if (!(*n > 0)) return 0u;
    return *n >= 4294967295.0 ? std::numeric_limits<uint32_t>::max() : uint32_t(*n);
}

// --- the matcher driver ---------------------------------------------------------------------

bool interrupt_check(void* data) {
    // Called back by the matcher with the context address that PatternSearch::limits() put into
    // the budget. Returning true stops the run, and the reason is left in agent.termination_state,
    // where regexp_run_failure_error picks it up.
    auto& c = *static_cast<PatternSearch::Context*>(data);
    Agent& agent = *c.agent;
    if (agent.termination_state != kTerminationRunning) return true;
    if (agent.host_hooks.interrupt_requested &&
        agent.host_hooks.interrupt_requested(agent.host_hooks.data)) {
        agent.termination_state = kTerminationInterrupted;
        return true;
    }
    // heap_use is the estimate taken when the search object was built, not a live figure. If
    // anything had been allocated since the last collection, part of it may be garbage, so the
    // threshold drops to 0 to bring a collection on and the run goes on; only without such garbage
    // is the script ended as out of memory.
    if (agent.heap_limit && c.heap_use > *agent.heap_limit) {
        if (c.garbage_pending) {
            agent.collection_threshold = 0;
            return false;
        }
        agent.termination_state = kTerminationOutOfMemory;
        return true;
    }
    return false;
}

}  // namespace

inline void MatcherLease::lend(Agent& agent, const std::shared_ptr<const re::RegexProgram>& program,
                               const re::StepBudget& budget) {
    // A lease holds at most one matcher. Lending again would overwrite matcher_ and lose track of
    // the first one.
    if (matcher_) panic("a matcher lent twice to one lease");
    // The budget is stored in line on both paths: the caller's, just made,
    // is never read back from its own record.
    if (agent.regexp_matcher_lent || !agent.regexp_matcher) [[unlikely]] {
        lend_fresh(agent, program);
        matcher_->budget() = budget;
        return;
    }
    // The usual path: the agent's kept matcher is reset to this program and budget, which saves
    // building a new one for each search. Raising the flag makes a nested search, started while
    // this one is out, take a matcher of its own.
    agent.regexp_matcher->reset(*program, budget);
    matcher_ = agent.regexp_matcher.get();
    lent_ = &agent.regexp_matcher_lent;
    *lent_ = true;
}

// A matcher of the run's own while the kept one is out, else the kept one,
// made on first use.
void MatcherLease::lend_fresh(Agent& agent,
                              const std::shared_ptr<const re::RegexProgram>& program) {
    // lent_ is not set on this branch: the flag belongs to the lease that has the kept matcher,
    // and this lease must not clear it. The matcher made here belongs to this lease alone and is
    // freed by drop_own. The empty budget is a placeholder that lend overwrites straight after.
    if (agent.regexp_matcher_lent) {
        matcher_ = new re::Backtracker(program, re::StepBudget{});
        return;
    }
    agent.regexp_matcher = std::make_shared<re::Backtracker>(program, re::StepBudget{});
    matcher_ = agent.regexp_matcher.get();
    lent_ = &agent.regexp_matcher_lent;
    *lent_ = true;
}

// Only for a matcher that lend_fresh made with new. The kept matcher is owned by the agent's
// shared_ptr, and deleting it here would free it twice.
void MatcherLease::drop_own() noexcept {
    delete matcher_;
}

// The budget carries the address of context_ inside this object, so the object has to stay where
// it is while its matcher can still call interrupt_check. stack_cap_ must have its final value
// before the first call, which is why the constructor computes it ahead of lend.
inline re::StepBudget PatternSearch::limits() {
    return {.interrupt = re::InterruptCallback{&context_, &interrupt_check},
            .stack_cap = stack_cap_};
}

namespace {

// Compiles on first use but does not look at the outcome. A pattern that failed to compile leaves
// no program, and the PatternSearch constructor then panics, so callers have to deal with the
// Failed state first, as read_last_index does.
RegExpRecord& compiled_record(Agent& agent, Value regexp) {
    RegExpRecord& record = regexp_record(agent, regexp);
    regexp_compile_matcher(record, agent);
    return record;
}

}  // namespace

PatternSearch::PatternSearch(Agent& agent, Value regexp, Value subject)
    : PatternSearch(agent, compiled_record(agent, regexp), regexp, subject) {}

// Chooses how the subject will be read. Text of one byte per unit is matched in place or on a
// small copy, a heap string with wider characters waits as raw text until a search needs its
// units, and the rest uses UTF-16 units held in the record. For the record's units to be reused,
// the subject must be the very string they were made from.
PatternSearch::PatternSearch(Agent& agent, RegExpRecord& record, Value regexp, Value subject)
    : no_gc_(agent),
      // The heap's size is asked only under a limit, the one thing it serves.
      context_{&agent, agent.heap_limit ? heap_estimate(agent) : 0,
               agent.allocated_since_collection > 0} {
    // The backtracking stack's cap is derived from the heap limit and what is already in use, so a
    // run's own memory is bounded as well. Without a heap limit the default in stack_cap_ stands.
    if (agent.heap_limit) stack_cap_ = re::regex_stack_cap(*agent.heap_limit, context_.heap_use);
    if (!record.program) panic("a compiled pattern");
    unicode_ = (record.flag_bits & (re::kFlagUnicode | re::kFlagUnicodeSets)) != 0;
    matcher_.lend(agent, record.program, limits());
    // A subject of one byte per unit is matched on its own text: a short
    // one on a copy of the bytes its value holds.
    if (subject.is_small_string()) {
        // A small string keeps its bytes inside the Value, and subject is a by-value parameter
        // that ends with the constructor, so the bytes are copied into the object. bytes_ then
        // points into this same object, which must therefore not be moved or copied bitwise. A
        // small string that is not ASCII falls through to the units below.
        if (const std::optional<uint32_t> ascii = SmallString::ascii_length(subject)) {
            length_ = *ascii;
            std::memcpy(small_text_, subject.small_string_text(), kSmallStringMax);
            bytes_ = small_text_;
            return;
        }
    } else {
        const HeapStringBytes text = heap_string_bytes(no_gc_, subject);
        if (text.ascii) {
            length_ = text.text.length;
            bytes_ = text.text.data;
            return;
        }
        if (!(record.subject_key.is_heap_string() && record.subject_key.same_handle(subject))) {
            // The units are made for the first search that needs them: the
            // pattern's literal missing from the text rules every search out.
            regexp_ = regexp;
            subject_ = subject;
            program_ = record.program.get();
            text_ = text.text.data;
            text_length_ = text.text.length;
            return;
        }
    }
    // Reached by small non-ASCII strings, which are converted every time, and by a heap string
    // whose units the record already holds. A small string has no handle to remember it by, so the
    // key is cleared to undefined; leaving the old key would pair an earlier string with the new
    // units.
    if (!(subject.is_heap_string() && record.subject_key.is_heap_string() &&
          record.subject_key.same_handle(subject))) {
        record.subject_units = to_utf16_units(agent, subject);
        record.subject_key = subject.is_heap_string() ? subject : Value::undefined();
    }
    units_ = record.subject_units.data();
    length_ = uint32_t(record.subject_units.size());
}

// Turns the waiting text into UTF-16 units and leaves them in the record under the subject's
// handle. A loop that calls exec again and again on one non-ASCII heap string thus converts it
// once. Clearing text_ marks the work as done, so later searches of this object skip it.
void PatternSearch::take_units() {
    Agent& agent = *context_.agent;
    RegExpRecord& record = regexp_record(agent, regexp_);
    record.subject_units = to_utf16_units(agent, subject_);
    record.subject_key = subject_;
    units_ = record.subject_units.data();
    length_ = uint32_t(record.subject_units.size());
    text_ = nullptr;
}

// Can be called repeatedly on one object, for instance to walk over successive matches. start
// counts UTF-16 units and must not exceed the subject's length; callers in this code check that
// before they search.
RegExpRun::Kind PatternSearch::search(uint32_t start, bool sticky, re::StepScope step_scope) {
    re::Backtracker& bt = *matcher_;
    // The first search uses the budget given by lend. Each later one restarts the matcher with a
    // new budget, so steps spent on an earlier match do not count against the next.
    if (!fresh_) bt.restart(limits());
    fresh_ = false;
    match_ = nullptr;
    interrupted_ = false;
    if (text_) [[unlikely]] {
        // A literal that every match needs is looked for in the raw text first; if it is absent
        // the answer is known without making any units. A sticky search tries just one position,
        // so it skips this scan of the whole text.
        if (!sticky && re::regex_literal_missing(*program_, text_, text_length_))
            return RegExpRun::Kind::NoMatch;
        take_units();
    }
    re::SearchResult found;
    if (bytes_) {
        found = re::regex_search_bytes(bt, re::ByteInput{bytes_, length_, unicode_}, start, sticky,
                                       step_scope);
    } else if (unicode_) {
        // In Unicode mode a surrogate pair is one character, so a start between its halves steps
        // back to the lead. For the units D83D DE00 and start 1 the search begins at 0. Without
        // this the trail half could be matched on its own.
        if (start > 0 && start < length_ && re::is_trail_surrogate(units_[start]) &&
            re::is_lead_surrogate(units_[start - 1]))
            --start;
        found = re::regex_search_utf16(bt, re::Utf16Input{units_, length_, true}, start, sticky,
                                       step_scope);
    } else {
        found = re::regex_search_ucs2(bt, re::Ucs2Input{units_, length_, false}, start, sticky,
                                      step_scope);
    }
    if (found.matched) {
        found_start_ = found.start;
        found_end_ = found.end;
        return RegExpRun::Kind::Match;
    }
    // Not matched can also mean that the budget ran out, so the status is read before NoMatch is
    // reported. Failed must reach the caller as an exception or a retry, never as a plain null
    // result.
    if (bt.budget().status != re::BudgetStatus::Running) {
        interrupted_ = bt.budget().status == re::BudgetStatus::Interrupted;
        return RegExpRun::Kind::Failed;
    }
    return RegExpRun::Kind::NoMatch;
}

RegExpRun run_compiled_pattern(Agent& agent, Value regexp, Value subject, uint32_t start,
                               bool sticky, re::StepScope step_scope) {
    PatternSearch walk(agent, regexp, subject);
    RegExpRun run;
    run.kind = walk.search(start, sticky, step_scope);
    // walk is destroyed on return, while callers go on reading run.match. The matcher therefore
    // travels with the run and stays out on loan until the run itself is gone.
    if (run.kind == RegExpRun::Kind::Match) {
        run.match = &walk.match();
        run.matcher = walk.take_matcher();
    }
    run.interrupted = walk.interrupted();
    return run;
}

// Picks the error for a Failed run, the most final reason first: a terminated agent, then an
// interrupted budget, and otherwise a RangeError saying the match was too complex. The first test
// is needed because interrupt_check reports both termination causes through the agent's state.
JsError regexp_run_failure_error(Agent& agent, bool interrupted) {
    if (agent.termination_state != kTerminationRunning)
        return throw_exception_with_static_message(
            agent, ExceptionType::Error,
            agent.termination_state == kTerminationInterrupted
                ? "Script terminated: interrupted"
                : "Script terminated: out of memory");
    if (interrupted)
        return throw_exception_with_static_message(agent, ExceptionType::Error,
                                                   messages::kInterrupted);
    return throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                               messages::kRegularExpressionTooComplexMatch);
}

namespace {

// start is already 0 for a pattern that is neither global nor sticky, so users need not test the
// flags again before searching. The flags do decide whether lastIndex is written back afterwards.
struct LastIndexRead {
    uint32_t start = 0;
    bool global_or_sticky = false;
    bool sticky = false;
};

// Reads lastIndex (running script only for a value held on the backing
// object), compiles the pattern and throws its stored error.
JsResult<LastIndexRead> read_last_index(Agent& agent, Value& regexp, Value& subject) {
    uint32_t last = 0;
    {
        const RegExpRecord& r = regexp_record(agent, regexp);
        // kLastIndexUnset in the record means that the value lives on the backing object. That
        // value may be any object, and converting it can run script and collect, so both handles
        // are rooted and written back through the reference parameters; the caller's copies would
        // otherwise be stale.
        if (r.last_index != kLastIndexUnset) {
            last = r.last_index;
        } else if (r.backing_object != 0) {
            RootScope scope(agent);
            const ScopedValue held_r = ScopedValue::scope(agent, regexp);
            const ScopedValue held_s = ScopedValue::scope(agent, subject);
            JsResult<Value> v = get(agent, regexp, last_index_key(agent));
            KORVA_RETURN_IF_ERROR(v);
            JsResult<uint32_t> n = last_index_value(agent, *v);
            KORVA_RETURN_IF_ERROR(n);
            last = *n;
            regexp = held_r.get(agent);
            subject = held_s.get(agent);
        }
    }
    // The record is looked up afresh because script run above may have created RegExps and moved
    // it. Script may also have recompiled this RegExp, so flags and program are read only from
    // here on.
    RegExpRecord& r = regexp_record(agent, regexp);
    regexp_compile_matcher(r, agent);
    if (r.matcher == RegExpMatcherState::Failed) return fail(syntax_error(agent, *r.compile_error));
    LastIndexRead read;
    read.sticky = (r.flag_bits & re::kFlagSticky) != 0;
    read.global_or_sticky = read.sticky || (r.flag_bits & re::kFlagGlobal) != 0;
    // lastIndex was read and converted even when it is not used, since that conversion can be
    // observed by script. Without g or y the search then still starts at 0 and lastIndex stays as
    // it is.
    read.start = read.global_or_sticky ? last : 0;
    return read;
}

// Steps 1-6 of RegExpBuiltinExec: the match, or none after the lastIndex
// updates.
JsResult<std::optional<re::RegexMatch>> builtin_exec_run(Agent& agent, Value& regexp,
                                                         Value& subject) {
    JsResult<LastIndexRead> read = read_last_index(agent, regexp, subject);
    KORVA_RETURN_IF_ERROR(read);
    // Only a start past the end fails at once. A start equal to the length is still searched,
    // since an empty match can lie there: /$/g on "abc" with lastIndex 3 matches at 3.
    if (read->start > string_utf16_len(agent, subject)) {
        if (read->global_or_sticky)
            if (auto set = regexp_set_last_index(agent, regexp, 0); !set) return fail(set.error());
        return std::optional<re::RegexMatch>();
    }
    RegExpRun run = run_compiled_pattern(agent, regexp, subject, read->start, read->sticky);
    if (run.kind == RegExpRun::Kind::Failed)
        return fail(regexp_run_failure_error(agent, run.interrupted));
    if (run.kind == RegExpRun::Kind::NoMatch) {
        if (read->global_or_sticky)
            if (auto set = regexp_set_last_index(agent, regexp, 0); !set) return fail(set.error());
        return std::optional<re::RegexMatch>();
    }
    // The next global or sticky search continues from the end of this match. An empty match leaves
    // lastIndex where it was, so callers that loop have to step on themselves, for example with
    // advance_string_index.
    if (read->global_or_sticky)
        if (auto set = regexp_set_last_index(agent, regexp, run.match->end); !set)
            return fail(set.error());
    // The match is copied out here, because the memory behind run.match is tied to the matcher
    // that is given up with run.
    return std::optional<re::RegexMatch>(*run.match);
}

JsResult<> define(Agent& agent, Value object, PropertyKey key, Value value) {
    return create_data_property_or_throw(agent, object, key, value);
}

// The shape of a match array's backing object in the running realm:
// "index", "input" and "groups", in that order, over the realm's
// Array.prototype, as the defines on a fresh array would make it. None
// while the realm has no Array.prototype.
std::optional<uint32_t> match_array_shape(Agent& agent) {
    Agent::MatchArrayShapeMemo& memo = agent.match_array_shape_memo;
    const uint32_t realm = current_realm(agent);
    // A shape number is good only within one collection cycle and one realm, so both are part of
    // the key. Shape 0 marks a memo that was never filled.
    if (memo.shape != 0 && memo.collections == agent.collection_counter && memo.realm == realm)
        return memo.shape;
    const Value prototype = default_prototype(realm_record(agent, realm), ProtoIntrinsic::Array);
    if (!prototype.is_object()) return std::nullopt;
    uint32_t shape = ObjectShape::get_shape_for_prototype(agent, prototype);
    // The order must match the values in match_array_of, which are stored by position as index,
    // subject and groups. Changing one list alone would put values under the wrong names. If a
    // shape cannot be added, the caller falls back to defining the properties one by one.
    for (const char* name : {"index", "input", "groups"}) {
        AllocResult<uint32_t> next =
            ObjectShape::add_property(agent, shape, PropertyKey{Value::small_string(name)});
        if (!next) return std::nullopt;
        shape = *next;
    }
    memo = {realm, agent.collection_counter, shape};
    return shape;
}

// The match array: elements, "index", "input" and "groups". Nothing here
// runs script; the array and the groups object are fresh. `capture_at(i)`
// answers group i's capture, `names` the groups' names.
template <typename CaptureAt>
JsResult<Value> match_array_of(Agent& agent, Value subject, uint32_t start, uint32_t end,
                               size_t group_count, CaptureAt capture_at,
                               const std::vector<std::string>& names) {
    // The elements of a match of few groups are gathered without an
    // allocation.
    constexpr size_t kLocalElements = 16;
    Value local[kLocalElements];
    std::vector<Value> wide;
    const size_t count = group_count + 1;
    // One element for the whole match plus one per group: up to 15 groups fit the local array, and
    // from 16 groups on the vector is used.
    if (count > kLocalElements) wide.resize(count);
    const std::span<Value> elements =
        count > kLocalElements ? std::span<Value>(wide) : std::span<Value>(local, count);
    {
        // A heap subject of ASCII text is cut at its unit indexes, which are
        // its byte offsets: its text and length are read once for all
        // pieces. Nothing collects while they are made, and a new string
        // record moves no text.
        NoGc scope(agent);
        Text text{};
        bool ascii_heap = false;
        if (subject.is_heap_string()) {
            const HeapStringBytes read = heap_string_bytes(scope, subject);
            text = read.text;
            ascii_heap = read.ascii;
        }
        auto piece = [&](uint32_t from, uint32_t to) {
            // The direct cut is for proper, non-empty pieces of ASCII heap text. An empty piece or
            // the whole subject goes to substring_utf16, as do subjects whose unit indexes differ
            // from their byte offsets. Pieces of at most kSmallStringMax bytes need no heap string
            // at all.
            if (ascii_heap && from < to && (from != 0 || to != text.length)) {
                if (to > text.length) panic("a match piece past its subject");
                if (to - from <= kSmallStringMax)
                    return Value::small_string(text.data + from, to - from);
                return alloc_string_from_buffer(agent, text.data + from, to - from);
            }
            return substring_utf16(agent, subject, from, to);
        };
        elements[0] = piece(start, end);
        for (size_t i = 0; i < group_count; ++i) {
            const re::RegexCapture c = capture_at(i);
            // A group that took no part becomes undefined rather than an empty string: /(a)|b/ on
            // "b" gives ["b", undefined].
            elements[i + 1] = c.present ? piece(c.start, c.end) : Value::undefined();
        }
    }
    Value groups = Value::undefined();
    // When names is not empty it must have one entry per group, with an empty string for an
    // unnamed group, since it is indexed by group number.
    if (!names.empty()) {
        // The groups object takes each name once, in group order, with the
        // first of its groups that took part in the match.
        groups = OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
        std::vector<std::string_view> recorded;
        for (size_t i = 0; i < group_count; ++i) {
            if (names[i].empty()) continue;
            const std::string_view name = names[i];
            // With /(?<y>a)|(?<y>b)/ on "b", group 1 first defines y as undefined without
            // recording the name, then group 2 defines y again as "b" and records it. Had group 1
            // matched, y would be recorded at once and group 2 skipped, so its undefined could not
            // overwrite the real capture.
            if (std::find(recorded.begin(), recorded.end(), name) != recorded.end()) continue;
            if (capture_at(i).present) recorded.push_back(name);
            if (auto d = define(agent, groups, PropertyKey{String::from_str(agent, name)},
                                elements[i + 1]);
                !d)
                return fail(d.error());
        }
    }
    const Value index = Value::integer(start);
    if (const std::optional<uint32_t> shape = match_array_shape(agent)) [[likely]] {
        // Plain data properties: the values go in as they are, with the
        // default attributes.
        const Value named[3] = {index, subject, groups};
        return create_array_with_named_values(agent, elements, *shape, named);
    }
    const Value array = create_array_from_list(agent, elements);
    if (auto d = define(agent, array, PropertyKey{Value::small_string("index")}, index); !d)
        return fail(d.error());
    if (auto d = define(agent, array, PropertyKey{Value::small_string("input")}, subject); !d)
        return fail(d.error());
    if (auto d = define(agent, array, PropertyKey{Value::small_string("groups")}, groups); !d)
        return fail(d.error());
    return array;
}

JsResult<Value> match_array(Agent& agent, Value subject, const re::RegexMatch& m) {
    const std::span<const re::RegexCapture> captures(m.captures);
    return match_array_of(
        agent, subject, m.start, m.end, captures.size(),
        [captures](size_t i) { return captures[i]; }, m.group_names);
}

// The same for the last search of `walk`, its captures read from the
// matcher's group records in place (nothing gathers them first).
JsResult<Value> match_array(Agent& agent, Value subject, const PatternSearch& walk) {
    // Must run before another search on the same walk and while the walk still holds its matcher,
    // because the group records are read straight from the matcher's memory.
    const re::Backtracker& matcher = walk.matcher();
    const re::GroupData* const groups = matcher.groups();
    return match_array_of(
        agent, subject, walk.match_start(), walk.match_end(), matcher.group_count(),
        [groups](size_t i) {
            const re::GroupData& g = groups[i];
            return g.captured() ? re::RegexCapture{1, g.start, g.end} : re::RegexCapture{0, 0, 0};
        },
        matcher.program().group_names);
}

// Looks up the exec function of the realm that is running now. A RegExp whose exec comes from a
// different realm therefore does not compare equal to it.
Value intrinsic_exec(Agent& agent) {
    return realm_intrinsic(realm_record(agent, current_realm(agent)),
                           RealmIntrinsic::RegExpPrototypeExec);
}

}  // namespace

// --- records ----------------------------------------------------------------------------

std::string regexp_string_bytes(Agent& agent, Value string) {
    NoGc scope(agent);
    StringText text(scope, string);
    return std::string(text.view());
}

// The reference points into the heap's table of RegExps. Take it again after anything that may
// create a RegExp or run script.
KORVA_ARGUMENTS_IN_REGISTERS RegExpRecord& regexp_record(Agent& agent, Value regexp) {
    return agent.heap.exotics.regexps[HeapIndex<RegExpKind>{regexp.heap_index()}];
}

namespace {

// The compilation itself, out of line: the check before it runs on every
// search, and stays a compare and a return.
[[gnu::noinline]] void compile_matcher_now(RegExpRecord& record, Agent& agent) {
    // Both outcomes are stored: a failed compilation keeps its message, so the pattern is not
    // parsed again and the same error can be thrown at each use. Program and message sit behind
    // shared pointers, which lets the RegExps made from one literal share them.
    const std::string text = regexp_string_bytes(agent, record.source_text);
    auto program = re::regex_parse_pattern(text, record.flag_bits);
    if (program) {
        record.program = std::make_shared<const re::RegexProgram>(std::move(*program));
        record.matcher = RegExpMatcherState::Compiled;
    } else {
        record.compile_error = std::make_shared<const std::string>(std::move(program.error()));
        record.matcher = RegExpMatcherState::Failed;
    }
    if (record.matcher == RegExpMatcherState::NotCompiled) panic("the matcher was compiled above");
}

}  // namespace

// Compiles at most once per record, since both outcomes leave the NotCompiled state. It never
// throws; callers must check for Failed themselves.
void regexp_compile_matcher(RegExpRecord& record, Agent& agent) {
    if (record.matcher == RegExpMatcherState::NotCompiled) compile_matcher_now(record, agent);
}

// Without a backing object the number goes straight into the record. With one, the write goes
// through the ordinary property rules, and any outcome but Done gives false, for instance when
// lastIndex has been made read-only. regexp_set_last_index turns that false into a TypeError.
bool regexp_try_set_last_index(Agent& agent, Value regexp, uint32_t value) {
    RegExpRecord& r = regexp_record(agent, regexp);
    if (r.backing_object == 0) {
        r.last_index = value;
        return true;
    }
    TryResult<TrySetResult> set =
        Object::try_set(agent, regexp, last_index_key(agent), Value::integer(value), regexp);
    if (!set || !*set) return false;
    return (*set)->kind == TrySetResult::Kind::Done;
}

JsResult<> regexp_set_last_index(Agent& agent, Value regexp, uint32_t value) {
    if (regexp_try_set_last_index(agent, regexp, value)) return {};
    return fail(type_error(agent, messages::kCouldNotSetPropertyLastIndex));
}

// All checks come before the first write to the record, so a bad pattern or bad flags leave the
// RegExp with its earlier pattern. When flag_bits is given the flags value is ignored.
JsResult<Value> regexp_initialize(Agent& agent, Value regexp, Value pattern, Value flags,
                                  std::optional<uint8_t> flag_bits) {
    RootScope scope(agent);
    const ScopedValue held_regexp = ScopedValue::scope(agent, regexp);
    const ScopedValue held_flags = ScopedValue::scope(agent, flags);
    JsResult<Value> p = text_value_of(agent, pattern);
    KORVA_RETURN_IF_ERROR(p);
    // The pattern's text is rooted before flags are converted, because that conversion can run
    // script and collect. The order, pattern first and flags second, is visible to script as well.
    const ScopedValue held_pattern = ScopedValue::scope(agent, *p);
    std::string flag_text;
    if (flag_bits) {
        flag_text = flags_text(*flag_bits);
    } else {
        JsResult<Value> f = text_value_of(agent, held_flags.get(agent));
        KORVA_RETURN_IF_ERROR(f);
        flag_text = text_for_message(agent, *f);
    }
    const Value source = held_pattern.get(agent);
    const std::string raw = regexp_string_bytes(agent, source);
    const uint32_t length =
        uint32_t(std::min<size_t>(raw.size(), std::numeric_limits<uint32_t>::max()));
    // The limit is asked for the compilation's peak before any parsing starts: a pattern of 1000
    // bytes asks for 256000. Only the smaller lasting charge of 64 a byte is booked at the end.
    if (auto checked = check_heap_limit(agent, compile_charge(length)); !checked)
        return fail(checked.error());
    const wtf8::LossyText text(raw);
    // Depth is measured before the parser is called, so a pattern nested beyond kMaxRegExpNesting
    // is refused with a syntax error without ever reaching it.
    if (re::regexp_nesting_depth(reinterpret_cast<const uint8_t*>(text.view().data()),
                                 text.view().size()) > kMaxRegExpNesting)
        return fail(syntax_error(agent, messages::kRegularExpressionNestedTooDeeply));
    {
        // The syntax parser's data lives in this arena, which is released at the end of the block,
        // before the engine compiles the pattern. The two parsers have separate jobs: this one
        // only accepts or rejects, the engine's one builds the program.
        Arena arena;
        js_regexp_syntax::PatternInput input;
        input.arena = &arena;
        input.pattern = text.view();
        input.flags = flag_text;
        auto checked = js_regexp_syntax::parse_pattern(input);
        if (!checked) return fail(syntax_error(agent, checked.error().message()));
    }
    uint8_t bits = 0;
    for (char letter : flag_text) {
        const std::optional<uint8_t> bit = flag_bit(letter);
        // The bits gathered so far reveal a repeated letter: for "gg" the second g finds its bit
        // already set and is an error, just like an unknown letter.
        if (!bit || (bits & *bit))
            return fail(syntax_error(agent, messages::kInvalidRegularExpressionFlags));
        bits = uint8_t(bits | *bit);
    }
    auto program = re::regex_parse_pattern(raw, bits);
    if (!program) return fail(syntax_error(agent, program.error()));
    // The handle is fetched from its root again because the conversions above may have moved the
    // object. From here the new state is written in full: program set, old compile error cleared,
    // state Compiled.
    const Value object = held_regexp.get(agent);
    RegExpRecord& r = regexp_record(agent, object);
    r.source_text = held_pattern.get(agent);
    r.flag_bits = bits;
    r.program = std::make_shared<const re::RegexProgram>(std::move(*program));
    r.compile_error.reset();
    r.matcher = RegExpMatcherState::Compiled;
    r.memory_charge = pattern_charge(length);
    charge_pattern(agent, r.memory_charge);
    // Last step, and one that can still fail: if lastIndex cannot be written, the call throws
    // although the record already holds the new pattern.
    if (auto set = regexp_set_last_index(agent, object, 0); !set) return fail(set.error());
    return object;
}

// The two arguments are rooted before push_record and read back from their roots, so they stay
// valid whatever creating the object does to the heap.
JsResult<Value> regexp_create(Agent& agent, Value pattern, Value flags) {
    RegExpRecord record;
    record.last_index = 0;
    RootScope scope(agent);
    const ScopedValue held_pattern = ScopedValue::scope(agent, pattern);
    const ScopedValue held_flags = ScopedValue::scope(agent, flags);
    const Value object = push_record(agent, std::move(record));
    return regexp_initialize(agent, object, held_pattern.get(agent), held_flags.get(agent));
}

// Makes the record that a literal in the source keeps as its model. Nothing is compiled or charged
// for the pattern yet; regexp_create_literal does both when the literal is evaluated.
Value regexp_literal_template(Agent& agent, Value pattern, uint8_t flag_bits) {
    RegExpRecord record;
    record.last_index = 0;
    record.source_text = pattern;
    record.flag_bits = flag_bits;
    record.memory_charge = pattern_charge(String::len(agent, pattern));
    return push_record(agent, std::move(record));
}

JsResult<Value> regexp_create_literal(Agent& agent, Value template_regexp) {
    // A literal's pattern is compiled at its first evaluation, under the
    // heap limit as the constructor's is.
    if (regexp_record(agent, template_regexp).matcher == RegExpMatcherState::NotCompiled) {
        const uint32_t length =
            String::len(agent, regexp_record(agent, template_regexp).source_text);
        KORVA_RETURN_IF_ERROR(check_heap_limit(agent, compile_charge(length)));
    }
    // A failed compilation does not throw here. The new object is a copy with the Failed state and
    // its message, and read_last_index throws the error once the object is run.
    RegExpRecord& t = regexp_record(agent, template_regexp);
    regexp_compile_matcher(t, agent);
    RegExpRecord record;
    record.last_index = 0;
    record.source_text = t.source_text;
    record.flag_bits = t.flag_bits;
    record.memory_charge = t.memory_charge;
    record.program = t.program;
    record.compile_error = t.compile_error;
    record.matcher = t.matcher;
    // Every evaluation books the pattern's charge again, though the program is shared. A literal
    // inside a loop therefore drives the allocation counter up at each pass and brings the next
    // collection closer.
    charge_pattern(agent, record.memory_charge);
    return push_record(agent, std::move(record));
}

// --- operations the RegExp.prototype methods share ---------------------------------------

namespace {

// The values of the remembered holder, read in place, when the memo holds
// for `holder`; empty when it does not. They cover the remembered slots.
std::span<const Value> remembered_holder_values(Agent& agent, Value holder) {
    const Agent::RegExpHolderMemo& memo = agent.regexp_holder_memo;
    // The memo holds only while four things are unchanged: the holder's handle, the collection
    // count, the global property write epoch and, below, the holder's shape. Together they rule
    // out a moved object and a changed, added or removed property, so the remembered slots can be
    // read without a lookup.
    if (memo.holder.is_empty() || !memo.holder.same_handle(holder) ||
        memo.collections != agent.collection_counter ||
        memo.write_epoch != agent.heap.property_write_epoch)
        return {};
    const OrdinaryObject& o = agent.heap.objects.in_line(OrdinaryObjectIndex{holder.heap_index()});
    if (o.shape != memo.shape) return {};
    const ObjectShapeRecord& s = agent.heap.shapes[o.shape];
    Value* base = nullptr;
    size_t count = 0;
    if (!agent.heap.elements.element_span(ElementsVector{s.key_count, o.values, s.values_class, 0},
                                          base, count) ||
        memo.highest_slot >= count)
        panic("a remembered slot lies outside its holder");
    return {base, count};
}

// Remembers an ordinary holder whose keys were all found as its own
// properties, "exec" a data property among them.
void remember_holder(Agent& agent, Value holder, std::span<const PropertyKey> getter_keys,
                     PropertyKey exec_key) {
    if (holder.tag() != Tag::Object) return;
    const uint32_t object = holder.heap_index();
    // Each key must be the holder's own. A key found further up the prototype chain is not covered
    // by the holder's shape, so such a holder is not remembered and the full check runs each time.
    // The caller has already verified that the getters are the built-in ones.
    for (const PropertyKey& key : getter_keys)
        if (!OrdinaryObject::find_property(agent, object, key)) return;
    const std::optional<uint32_t> exec_slot =
        OrdinaryObject::find_property(agent, object, exec_key);
    if (!exec_slot) return;
    const std::optional<StoredProperty> exec =
        OrdinaryObject::get_own_property(agent, object, exec_key);
    if (!exec || exec->value.is_empty()) return;
    // The slot of an own data property, kNoSlot for none or an accessor.
    const auto data_slot = [&](PropertyKey key) {
        // A missing property and an accessor both give kNoSlot, since neither has a plain value
        // that may be read from a slot. Users of the memo must test for it before indexing.
        const std::optional<uint32_t> slot = OrdinaryObject::find_property(agent, object, key);
        if (!slot) return Agent::RegExpHolderMemo::kNoSlot;
        const std::optional<StoredProperty> found =
            OrdinaryObject::get_own_property(agent, object, key);
        return found && !found->value.is_empty() ? *slot : Agent::RegExpHolderMemo::kNoSlot;
    };
    const uint32_t replace_slot = data_slot(well_known_key(WellKnownSymbol::Replace));
    const uint32_t constructor_slot = data_slot(
        PropertyKey{memo_static_string(agent, agent.constructor_key_memo, "constructor")});
    const uint32_t match_slot = data_slot(well_known_key(WellKnownSymbol::Match));
    // The highest slot is stored so that remembered_holder_values can check the bounds of all
    // slots with a single comparison. kNoSlot is left out, as it would make that check
    // meaningless.
    uint32_t highest_slot = *exec_slot;
    for (const uint32_t slot : {replace_slot, constructor_slot, match_slot})
        if (slot != Agent::RegExpHolderMemo::kNoSlot) highest_slot = std::max(highest_slot, slot);
    agent.regexp_holder_memo = {holder,
                                agent.collection_counter,
                                agent.heap.property_write_epoch,
                                OrdinaryObject::record(agent, object).shape,
                                *exec_slot,
                                replace_slot,
                                constructor_slot,
                                match_slot,
                                highest_slot};
}

// Compares what a function does instead of which object it is, so the same built-in from another
// realm also qualifies.
inline bool is_builtin_with(const Agent& agent, Value function, BuiltinBehaviour behaviour) {
    if (function.tag() != Tag::BuiltinFunction) return false;
    const auto& builtins = agent.heap.functions.builtin;
    const HeapIndex<BuiltinFunctionKind> index{function.heap_index()};
    return builtins.contains(index) && builtins[index].behaviour == behaviour;
}

}  // namespace

std::optional<Value> regexp_prototype_without_backing(Agent& agent) {
    const Value prototype =
        default_prototype(realm_record(agent, kHomeRealm), ProtoIntrinsic::RegExp);
    if (!prototype.is_object()) return std::nullopt;
    return prototype;
}

// Answers whether exec and the nine flag getters are still the built-in ones, so that callers may
// read the record instead of running property lookups. It runs no script itself: try_get only
// reports what it finds, and any other finding counts as not pristine.
bool is_pristine_regexp(Agent& agent, Value value) {
    if (value.tag() != Tag::RegExp) return false;
    // Without a backing object the RegExp's only own property is
    // lastIndex, so the keys are read from its prototype directly.
    Value holder = value;
    // With a backing object the RegExp may carry properties of its own or another prototype, so
    // the lookups start at the value itself and the result is not remembered. Otherwise the shared
    // prototype stands in for it.
    const bool own_keys = regexp_record(agent, value).backing_object != 0;
    if (!own_keys) {
        const std::optional<Value> prototype = regexp_prototype_without_backing(agent);
        if (!prototype) return false;
        holder = *prototype;
        // A valid memo exists only after the full check below succeeded, so the getters need no
        // second look. exec is still compared, because the running realm may differ from the one
        // in which the memo was made.
        if (const std::span<const Value> stored = remembered_holder_values(agent, holder);
            !stored.empty())
            return stored[agent.regexp_holder_memo.exec_slot].same_handle(intrinsic_exec(agent));
    }
    const PropertyKey exec_key = intrinsic_key(agent, "exec");
    const TryGetResult exec = Object::try_get(agent, holder, exec_key, value);
    if (exec.kind != TryGetResult::Kind::Value || !exec.value.same_handle(intrinsic_exec(agent)))
        return false;
    static constexpr struct {
        std::string_view key;
        BuiltinBehaviour getter;
    } kGetters[] = {
        {"flags", regexp_prototype_flags},         {"hasIndices", regexp_prototype_has_indices},
        {"global", regexp_prototype_global},       {"ignoreCase", regexp_prototype_ignore_case},
        {"multiline", regexp_prototype_multiline}, {"dotAll", regexp_prototype_dot_all},
        {"unicode", regexp_prototype_unicode},     {"unicodeSets", regexp_prototype_unicode_sets},
        {"sticky", regexp_prototype_sticky},
    };
    PropertyKey getter_keys[std::size(kGetters)];
    for (size_t i = 0; i < std::size(kGetters); ++i) {
        getter_keys[i] = intrinsic_key(agent, kGetters[i].key);
        const TryGetResult r = Object::try_get(agent, holder, getter_keys[i], value);
        // Getters are compared by behaviour, one by one. Replacing just RegExp.prototype.flags
        // with a script function is enough to fail here and send callers down the observable path.
        if (r.kind != TryGetResult::Kind::Get || r.value.tag() != Tag::BuiltinFunction)
            return false;
        if (agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{r.value.heap_index()}]
                .behaviour != kGetters[i].getter)
            return false;
    }
    if (!own_keys) remember_holder(agent, holder, getter_keys, exec_key);
    return true;
}

std::optional<RememberedPrototypeReads> remembered_prototype_reads(Agent& agent, Value prototype) {
    const std::span<const Value> stored = remembered_holder_values(agent, prototype);
    const Agent::RegExpHolderMemo& memo = agent.regexp_holder_memo;
    // All values needed must be plain data on the prototype. If constructor or Symbol.match is an
    // accessor or missing, there is no answer and the caller has to do real property reads.
    if (stored.empty() || memo.constructor_slot == Agent::RegExpHolderMemo::kNoSlot ||
        memo.match_slot == Agent::RegExpHolderMemo::kNoSlot)
        return std::nullopt;
    return RememberedPrototypeReads{stored[memo.constructor_slot], stored[memo.exec_slot]};
}

bool is_pristine_regexp_for_replace(Agent& agent, Value regexp) {
    if (regexp.tag() != Tag::RegExp || regexp_record(agent, regexp).backing_object != 0)
        return false;
    // Without a backing object the home realm gives both the prototype and
    // the intrinsic exec; nothing below makes a realm, so its record stays
    // in place.
    const RealmRecord& realm = realm_record(agent, kHomeRealm);
    const Value prototype = default_prototype(realm, ProtoIntrinsic::RegExp);
    if (!prototype.is_object()) return false;
    // Without a remembered holder the full check runs once and leaves one.
    std::span<const Value> stored = remembered_holder_values(agent, prototype);
    if (stored.empty()) {
        if (!is_pristine_regexp(agent, regexp)) return false;
        stored = remembered_holder_values(agent, prototype);
        // The full check passed but could not leave a memo, for instance because some key is
        // inherited rather than the prototype's own. Symbol.replace is then looked up directly
        // instead of through a slot.
        if (stored.empty()) {
            const PropertyKey key = well_known_key(WellKnownSymbol::Replace);
            const TryGetResult method = Object::try_get(agent, prototype, key, regexp);
            return method.kind == TryGetResult::Kind::Value &&
                   is_builtin_with(agent, method.value, regexp_prototype_symbol_replace);
        }
    }
    const Agent::RegExpHolderMemo& memo = agent.regexp_holder_memo;
    if (memo.replace_slot == Agent::RegExpHolderMemo::kNoSlot) return false;
    return stored[memo.exec_slot].same_handle(
               realm_intrinsic(realm, RealmIntrinsic::RegExpPrototypeExec)) &&
           is_builtin_with(agent, stored[memo.replace_slot], regexp_prototype_symbol_replace);
}

// True when lastIndex can be read without a property lookup, and so without running script. A
// record with no backing object qualifies even while the value is unset.
bool regexp_last_index_in_record(Agent& agent, Value regexp) {
    const RegExpRecord& r = regexp_record(agent, regexp);
    return r.last_index != kLastIndexUnset || r.backing_object == 0;
}

uint64_t advance_string_index(Agent& agent, Value subject, uint64_t index, bool unicode) {
    // Up to 2^53 - 1 every integer is exact as a script number, so adding 1 or 2 to a smaller
    // index gives a correct result.
    if (index >= (uint64_t(1) << 53)) panic("assertion failed: index < 2u64.pow(53)");
    const uint32_t length = string_utf16_len(agent, subject);
    // Steps over a whole surrogate pair in Unicode mode: for the units D83D DE00 0061, index 0
    // gives 2 and index 2 gives 3. The length test comes first, which also keeps both indexes
    // within 32 bits for the casts below and the second read inside the subject.
    if (!unicode || index + 1 >= length) return index + 1;
    const uint16_t lead = string_code_unit_at(agent, subject, uint32_t(index));
    const uint16_t trail = string_code_unit_at(agent, subject, uint32_t(index + 1));
    return re::is_lead_surrogate(lead) && re::is_trail_surrogate(trail) ? index + 2 : index + 1;
}

// --- the exec driver ----------------------------------------------------------------------

JsResult<Value> regexp_builtin_exec(Agent& agent, Value regexp, Value subject) {
    JsResult<std::optional<re::RegexMatch>> run = builtin_exec_run(agent, regexp, subject);
    KORVA_RETURN_IF_ERROR(run);
    if (!*run) return Value::null();
    return match_array(agent, subject, **run);
}

// Runs the same steps as exec, lastIndex updates included, but builds no array or strings.
JsResult<bool> regexp_builtin_test(Agent& agent, Value regexp, Value subject) {
    JsResult<std::optional<re::RegexMatch>> run = builtin_exec_run(agent, regexp, subject);
    KORVA_RETURN_IF_ERROR(run);
    return run->has_value();
}

// Shortcut for exec and test that runs no script. No value means that the caller must make the
// ordinary call, which starts afresh and raises any error; for that reason each such return comes
// before lastIndex is changed.
std::optional<Value> regexp_exec_without_call(Agent& agent, Value regexp, Value subject,
                                              bool test) {
    if (regexp.tag() != Tag::RegExp || !subject.is_string() || agent.heap.realms.size() != 1)
        return std::nullopt;
    // Nothing below makes a RegExp, so the record stays in place.
    RegExpRecord& r = regexp_record(agent, regexp);
    // With these two conditions lastIndex is a plain number in the record, so it can be read and
    // written below without property lookups. A pattern that failed to compile also leaves here,
    // as the ordinary path throws its error.
    if (r.backing_object != 0 || r.last_index == kLastIndexUnset) return std::nullopt;
    regexp_compile_matcher(r, agent);
    if (r.matcher != RegExpMatcherState::Compiled) return std::nullopt;
    // The test method looks exec up on the object, so the shortcut is valid only while that lookup
    // would find the built-in one.
    if (test && !is_pristine_regexp(agent, regexp)) return std::nullopt;
    const bool sticky = (r.flag_bits & re::kFlagSticky) != 0;
    const bool global_or_sticky = sticky || (r.flag_bits & re::kFlagGlobal) != 0;
    const uint32_t start = global_or_sticky ? r.last_index : 0;
    // A search from 0 needs no length: it lies inside every subject.
    const bool in_range = start == 0 || start <= string_utf16_len(agent, subject);
    if (test) {
        // Only where the match ends is read: its captures are never gathered.
        RegExpRun::Kind kind = RegExpRun::Kind::NoMatch;
        uint32_t end = 0;
        if (in_range) {
            PatternSearch walk(agent, r, regexp, subject);
            kind = walk.search(start, sticky);
            end = walk.match_end();
        }
        // A stopped run throws: the call does that.
        if (kind == RegExpRun::Kind::Failed) return std::nullopt;
        const bool matched = kind == RegExpRun::Kind::Match;
        // After a match the next search starts at its end, and after a miss at 0: /a/g on "ba"
        // answers true with lastIndex 2, then false with lastIndex 0.
        if (global_or_sticky) r.last_index = matched ? end : 0;
        return Value::boolean(matched);
    }
    if (!in_range) {
        if (global_or_sticky) r.last_index = 0;
        return Value::null();
    }
    // The match array is made while the search still holds the matcher and
    // the subject's text: making it collects nothing and moves no text.
    PatternSearch walk(agent, r, regexp, subject);
    const RegExpRun::Kind kind = walk.search(start, sticky);
    if (kind == RegExpRun::Kind::Failed) return std::nullopt;
    if (kind == RegExpRun::Kind::NoMatch) {
        if (global_or_sticky) r.last_index = 0;
        return Value::null();
    }
    // The array before lastIndex moves: nothing observes the order, and a
    // refused array still leaves nothing changed.
    JsResult<Value> array = match_array(agent, subject, walk);
    if (!array) return std::nullopt;
    if (global_or_sticky) r.last_index = walk.match_end();
    return *array;
}

// Does the part of RegExpExec that script can observe. An empty Value means that the built-in
// matcher should run, with object and subject refreshed for it; any other value is the final
// result of a user's exec.
JsResult<Value> regexp_exec_first_stage(Agent& agent, Value& object, Value& subject) {
    RootScope scope(agent);
    const ScopedValue held_object = ScopedValue::scope(agent, object);
    const ScopedValue held_subject = ScopedValue::scope(agent, subject);
    JsResult<Value> exec = get(agent, object, intrinsic_key(agent, "exec"));
    KORVA_RETURN_IF_ERROR(exec);
    object = held_object.get(agent);
    subject = held_subject.get(agent);
    // If the property is the realm's own exec, the call is skipped and the matcher runs directly,
    // which gives the same result without a function call.
    const bool is_regexp = object.tag() == Tag::RegExp;
    if (is_regexp && exec->same_handle(intrinsic_exec(agent))) return Value::empty();
    if (is_callable_value(agent, *exec)) {
        Value args[1] = {subject};
        JsResult<Value> result = call(agent, *exec, object, args);
        KORVA_RETURN_IF_ERROR(result);
        // A user's exec may return only an object or null. Something like undefined or true is a
        // TypeError, as the callers would otherwise read match properties from it.
        if (result->is_object() || result->is_null()) return *result;
        return fail(type_error(agent, messages::kExecFunctionResultNotObject));
    }
    // A real RegExp whose exec is not callable still gets the built-in matcher; another kind of
    // object has no pattern to run, hence the TypeError.
    if (is_regexp) return Value::empty();
    return fail(type_error(agent, messages::kExpectedThisRegExp));
}

JsResult<Value> regexp_exec(Agent& agent, Value object, Value subject) {
    // Errors and finished results return at once. Only the empty marker goes on to the built-in
    // matcher, and it must not leak out to script.
    JsResult<Value> first = regexp_exec_first_stage(agent, object, subject);
    if (!first || !first->is_empty()) return first;
    return regexp_builtin_exec(agent, object, subject);
}

// --- the constructor and RegExp.escape ------------------------------------------------------

JsResult<Value> regexp_constructor(Agent& agent, Value, std::span<Value> arguments,
                                   Value new_target) {
    RootScope scope(agent);
    const ScopedValue pattern = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue flags = ScopedValue::scope(agent, argument(arguments, 1));
    // A plain call has no new target, so the running function itself takes that role, both in the
    // constructor comparison below and as the source of the prototype.
    const bool called = new_target.is_empty() || new_target.is_undefined();
    const ScopedValue target =
        ScopedValue::scope(agent, called ? active_function(agent) : new_target);
    JsResult<bool> pattern_is_regexp = is_reg_exp(agent, pattern.get(agent));
    KORVA_RETURN_IF_ERROR(pattern_is_regexp);
    // RegExp(re) without new and without flags hands back re itself when its constructor property
    // is this very function. new RegExp(re), or any flags argument other than undefined, makes a
    // new object.
    if (called && *pattern_is_regexp && flags.get(agent).is_undefined()) {
        JsResult<Value> c = get(agent, pattern.get(agent), intrinsic_key(agent, "constructor"));
        KORVA_RETURN_IF_ERROR(c);
        if (c->same_handle(target.get(agent))) return pattern.get(agent);
    }
    Value p = pattern.get(agent);
    Value f = flags.get(agent);
    std::optional<uint8_t> bits;
    // A genuine RegExp is read from its record, so overridden source or flags properties play no
    // part. For new RegExp(/a/gi) the flag bits go on to regexp_initialize as they are; with a
    // flags argument only the source is taken.
    if (p.tag() == Tag::RegExp) {
        const RegExpRecord& r = regexp_record(agent, p);
        if (f.is_undefined()) bits = r.flag_bits;
        p = r.source_text;
    } else if (*pattern_is_regexp) {
        JsResult<Value> source = get(agent, p, intrinsic_key(agent, "source"));
        KORVA_RETURN_IF_ERROR(source);
        p = *source;
        if (f.is_undefined()) {
            const ScopedValue held = ScopedValue::scope(agent, p);
            JsResult<Value> read = get(agent, pattern.get(agent), intrinsic_key(agent, "flags"));
            KORVA_RETURN_IF_ERROR(read);
            f = *read;
            p = held.get(agent);
        }
    }
    const ScopedValue held_p = ScopedValue::scope(agent, p);
    const ScopedValue held_f = ScopedValue::scope(agent, f);
    if (!target.get(agent).is_function())
        return fail(type_error(agent, messages::kFunctionProxiesNotYetSupported));
    RegExpRecord record;
    record.last_index = 0;
    // Pattern and flags are rooted before this allocation. The prototype is settled before
    // regexp_initialize converts the arguments to strings, so a failure in reading it comes first.
    const Value object = push_record(agent, std::move(record));
    JsResult<Value> made =
        set_prototype_from_constructor(agent, object, target.get(agent), ProtoIntrinsic::RegExp);
    KORVA_RETURN_IF_ERROR(made);
    return regexp_initialize(agent, *made, held_p.get(agent), held_f.get(agent), bits);
}

namespace {

bool is_white_space(uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The code point at `i` of WTF-8 text and its byte length.
uint32_t decode_at(std::string_view s, size_t i, uint32_t& width) {
    const auto b = [&](size_t k) { return uint32_t(uint8_t(s[k])); };
    const uint32_t lead = b(i);
    if (lead < 0x80 || i + 1 >= s.size()) {
        width = 1;
        return lead;
    }
    if (lead < 0xE0) {
        width = 2;
        return ((lead & 0x1F) << 6) | (b(i + 1) & 0x3F);
    }
    if (lead < 0xF0 && i + 2 < s.size()) {
        width = 3;
        return ((lead & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    }
    if (i + 3 < s.size()) {
        width = 4;
        return ((lead & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) |
               (b(i + 3) & 0x3F);
    }
    width = 1;
    return lead;
}

void push_hex(std::string& out, uint32_t value, int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Writes the highest digit first and pads with zeros to the requested count: 0x2d with 2
    // digits gives "2d", and 9 would give "09".
    for (int d = digits - 1; d >= 0; --d) out.push_back(kHex[(value >> (4 * d)) & 0xF]);
}

}  // namespace

JsResult<Value> regexp_escape(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value s = argument(arguments, 0);
    if (!s.is_string()) return fail(type_error(agent, messages::kExpectedString));
    const std::string text = regexp_string_bytes(agent, s);
    std::string out;
    // Room for the text plus a quarter, as most characters are expected to stay as they are; the
    // string still grows when more is needed.
    out.reserve(text.size() + text.size() / 4);
    constexpr std::string_view kSyntax = "^$\\.*+?()[]{}|/";
    constexpr std::string_view kPunctuators = ",-=<>#&!%:;@~'`\"";
    for (size_t i = 0; i < text.size();) {
        uint32_t width = 1;
        const uint32_t c = decode_at(text, i, width);
        const bool first = i == 0;
        // i moves on before the character is classified, so it already points past the character;
        // the plain copy at the end goes back by width to find its bytes.
        i += width;
        const bool ascii_alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // Only the first character is treated so: "foo" becomes "\x66oo". Otherwise, when the
        // result is placed after something like \1 or \c, a leading digit or letter would be read
        // as part of that escape.
        if (first && ascii_alnum) {
            out += "\\x";
            push_hex(out, c, 2);
        } else if (c < 0x80 && kSyntax.find(char(c)) != std::string_view::npos) {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c >= 0x09 && c <= 0x0D) {
            out.push_back('\\');
            // The string is indexed from 0x09, so a tab gives "\t", 0x0A gives "\n" and 0x0D, the
            // fifth letter, gives "\r".
            out.push_back("tnvfr"[c - 0x09]);
        } else if (c < 0x80 && (c == ' ' || kPunctuators.find(char(c)) != std::string_view::npos)) {
            out += "\\x";
            push_hex(out, c, 2);
        } else if ((c >= 0xD800 && c <= 0xDFFF) || (is_white_space(c) && c >= 0x100)) {
            out += "\\u";
            push_hex(out, c, 4);
        } else if (is_white_space(c)) {
            out += "\\x";
            push_hex(out, c, 2);
        } else {
            out.append(text, i - width, width);
        }
    }
    return String::from_str(agent, out);
}

}  // namespace korva
