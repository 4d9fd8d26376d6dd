#pragma once
// RegExp objects: their creation (the constructor, RegExpCreate and
// RegExpInitialize, literal evaluation), the exec driver that runs a
// compiled pattern under the step budget, and the behaviours of
// RegExp.prototype that the realm's tables bind.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "korva/korva_vm/base/calling_convention.h"
#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/value/value.h"
#include "korva/regex_engine/backtracker.h"
#include "korva/regex_engine/search.h"

namespace korva {

struct Agent;
struct RegExpRecord;

// Nesting deeper than this is refused before the pattern is parsed.
inline constexpr uint32_t kMaxRegExpNesting = 256;

KORVA_ARGUMENTS_IN_REGISTERS RegExpRecord& regexp_record(Agent& agent, Value regexp);
// The WTF-8 bytes of a string value, copied.
std::string regexp_string_bytes(Agent& agent, Value string);

// RegExpInitialize: the pattern and flags become strings (undefined gives
// ""), are checked and compiled; `flag_bits` given replaces the flags
// argument. Then lastIndex is set to 0.
JsResult<Value> regexp_initialize(Agent& agent, Value regexp, Value pattern, Value flags,
                                  std::optional<uint8_t> flag_bits = std::nullopt);
// RegExpCreate: a new RegExp of the running realm, initialised.
JsResult<Value> regexp_create(Agent& agent, Value pattern, Value flags);
// A literal's evaluation: a new object sharing the template's program,
// which is compiled on the template's first evaluation (a pattern the heap
// limit cannot hold is refused as the constructor refuses it).
JsResult<Value> regexp_create_literal(Agent& agent, Value template_regexp);
// The template record a compiled script holds for one literal.
Value regexp_literal_template(Agent& agent, Value pattern, uint8_t flag_bits);
// Compiles the record's pattern when it has not been compiled yet.
void regexp_compile_matcher(RegExpRecord& record, Agent& agent);

// Stores lastIndex without running script; false when it is not writable.
bool regexp_try_set_last_index(Agent& agent, Value regexp, uint32_t value);
// The same, throwing TypeError "Could not set property 'lastIndex'." on
// refusal.
JsResult<> regexp_set_last_index(Agent& agent, Value regexp, uint32_t value);

// RegExpBuiltinExec: the match array or null.
JsResult<Value> regexp_builtin_exec(Agent& agent, Value regexp, Value subject);
// The same run without the match array.
JsResult<bool> regexp_builtin_test(Agent& agent, Value regexp, Value subject);
// RegExp.prototype.exec (`test` false: the match array or null) and
// RegExp.prototype.test (`test` true: the boolean) answered without a
// call, or none before anything observable happened. Answers only for a
// RegExp whose lastIndex lives in its record (it has no backing object,
// so nothing made lastIndex read-only), a string subject, a pattern that
// compiles, an agent of one realm (the match array's prototype is the
// running realm's) and a run that ends without a stop of the budget; for
// test, also a RegExp whose "exec" and flag getters are the intrinsic ones.
std::optional<Value> regexp_exec_without_call(Agent& agent, Value regexp, Value subject, bool test);
// String.prototype.replace of `subject` by a RegExp with a string
// answered without a call, or none before anything observable happened:
// for a RegExp on which the replace fast path runs and whose
// Symbol.replace is the intrinsic one, a replacement without "$", a
// pattern without named groups, one realm, a subject of at most 2^16
// units, at most 4,095 matches, runs that end without a stop of the
// budget and a result that the length and heap limits admit. With
// `length_only` the answer is the result's length in UTF-16 units, and the
// result itself is never made.
std::optional<Value> regexp_replace_without_call(Agent& agent, Value subject, Value regexp,
                                                 Value replacement, bool length_only = false);
// The length of String.prototype.split's answer for `subject` split by a
// RegExp, counted without making its pieces or the array, or none before
// anything observable happened: for a RegExp without a backing object
// whose Symbol.split is the intrinsic one and on which the direct split
// runs, no limit, one realm, a subject of at most 2^16 units, at most 4,000
// pieces and runs that end without a stop of the budget.
std::optional<Value> regexp_split_count_without_call(Agent& agent, Value subject, Value separator,
                                                     Value limit);
// RegExpExec: a user "exec" is called; the intrinsic one runs directly.
JsResult<Value> regexp_exec(Agent& agent, Value object, Value subject);
// Its first stage: a user exec's result, or empty when the builtin exec is
// to run on `object` and `subject` (both read back after script ran).
JsResult<Value> regexp_exec_first_stage(Agent& agent, Value& object, Value& subject);

// The matcher of one run: the agent's kept matcher, reset for the run's
// program and marked as lent until the lease ends, or, for a run that
// starts while the kept one is out, a matcher of the run's own.
class MatcherLease {
  public:
    MatcherLease() = default;
    MatcherLease(MatcherLease&& other) noexcept
        : matcher_(std::exchange(other.matcher_, nullptr)),
          lent_(std::exchange(other.lent_, nullptr)) {}
    MatcherLease& operator=(MatcherLease&& other) noexcept {
        if (this != &other) {
            end();
            matcher_ = std::exchange(other.matcher_, nullptr);
            lent_ = std::exchange(other.lent_, nullptr);
        }
        return *this;
    }
    MatcherLease(const MatcherLease&) = delete;
    MatcherLease& operator=(const MatcherLease&) = delete;
    ~MatcherLease() { end(); }

    // Takes a matcher for `program` (the lease holds none).
    [[gnu::always_inline]] void lend(
        Agent& agent, const std::shared_ptr<const regex_engine::RegexProgram>& program,
        const regex_engine::StepBudget& budget);

    regex_engine::Backtracker& operator*() const { return *matcher_; }
    regex_engine::Backtracker* operator->() const { return matcher_; }
    explicit operator bool() const { return matcher_ != nullptr; }

  private:
    [[gnu::always_inline]] void end() noexcept {
        if (lent_)
            *lent_ = false;
        else if (matcher_) [[unlikely]]
            drop_own();
        lent_ = nullptr;
        matcher_ = nullptr;
    }
    [[gnu::noinline, gnu::cold]] void drop_own() noexcept;
    // A new matcher for `program`; the caller sets its budget.
    [[gnu::noinline]] void lend_fresh(
        Agent& agent, const std::shared_ptr<const regex_engine::RegexProgram>& program);

    regex_engine::Backtracker* matcher_ = nullptr;
    // The agent's mark while its kept matcher is out; null for a matcher
    // the lease owns.
    bool* lent_ = nullptr;
};

// One run of the compiled pattern from `start` (one attempt when sticky):
// a match, no match, or a run the budget or an interrupt stopped. Never
// runs script and never collects. `scope` says whether the step budget
// covers the whole search or each start position alone (as a sticky run
// at each position would have it).
// The captures of a match are kept in the matcher that ran, which stays
// lent to the record while it lives (a run started meanwhile gets a
// matcher of its own).
struct RegExpRun {
    enum class Kind : uint8_t { Match, NoMatch, Failed } kind = Kind::NoMatch;
    bool interrupted = false;
    MatcherLease matcher;                             // of a match only
    const regex_engine::RegexMatch* match = nullptr;  // of a match only
};
RegExpRun run_compiled_pattern(Agent& agent, Value regexp, Value subject, uint32_t start,
                               bool sticky,
                               regex_engine::StepScope scope = regex_engine::StepScope::Search);

// The runs of one compiled pattern on one subject from successive start
// positions (a global walk), with the matcher, the limits of the step budget
// and the subject's units set up once (the units of a subject that is not
// ASCII for the first search that needs them). Each search is what
// run_compiled_pattern does (its budget starts afresh); the match of one
// stays valid until the next search. Nothing may collect while it lives:
// it reads the subject's text in place.
class PatternSearch {
  public:
    PatternSearch(Agent& agent, Value regexp, Value subject);
    // The same for a caller that holds the RegExp's record with its
    // pattern compiled.
    PatternSearch(Agent& agent, RegExpRecord& record, Value regexp, Value subject);
    PatternSearch(const PatternSearch&) = delete;
    PatternSearch& operator=(const PatternSearch&) = delete;

    RegExpRun::Kind search(uint32_t start, bool sticky,
                           regex_engine::StepScope scope = regex_engine::StepScope::Search);
    // Where the match of the last search that matched lies.
    uint32_t match_start() const { return found_start_; }
    uint32_t match_end() const { return found_end_; }
    // Its captures, gathered from the matcher on the first ask (a caller
    // that needs only the span never pays for them).
    const regex_engine::RegexMatch& match() {
        if (!match_) match_ = &matcher_->build_match(found_start_, found_end_);
        return *match_;
    }
    // The matcher that ran the last search, whose group records a caller
    // that reads the captures once takes in place (before any match()).
    const regex_engine::Backtracker& matcher() const { return *matcher_; }
    // Whether the last failed search was stopped by an interrupt.
    bool interrupted() const { return interrupted_; }
    // Hands the matcher of a match over to the caller; no search follows.
    MatcherLease take_matcher() { return std::move(matcher_); }

    // What the budget's interrupt test reads.
    struct Context {
        Agent* agent;
        uint32_t heap_use;
        bool garbage_pending;
    };

  private:
    // The budget each search starts from: the standard steps, the stack cap
    // of the heap limit and the interrupt test of the context. Made where
    // the matcher takes it, so that it is stored there in place, not copied
    // from a record just written.
    regex_engine::StepBudget limits();
    // The units of a subject whose making waited for a search that needs
    // them.
    void take_units();

    NoGc no_gc_;
    Context context_;
    uint32_t stack_cap_ = regex_engine::kMaxStackCap;
    MatcherLease matcher_;
    const regex_engine::RegexMatch* match_ = nullptr;
    // The subject as the matcher reads it: its own bytes when each is one
    // unit, else its 16-bit units (kept in the RegExp's record).
    const uint8_t* bytes_ = nullptr;
    const uint16_t* units_ = nullptr;
    // Until its units are made: the text of a subject that is not ASCII,
    // with the RegExp, its program and the subject to make them for.
    const uint8_t* text_ = nullptr;
    uint32_t text_length_ = 0;
    Value regexp_;
    Value subject_;
    const regex_engine::RegexProgram* program_ = nullptr;
    uint8_t small_text_[8] = {};
    uint32_t length_ = 0;
    uint32_t found_start_ = 0;
    uint32_t found_end_ = 0;
    bool unicode_ = false;
    bool interrupted_ = false;
    bool fresh_ = true;  // the matcher is as lend_matcher left it
};
// The error of a failed run: the termination errors while the agent is
// stopping, else Error "interrupted" or RangeError "regular expression is
// too complex to match".
JsError regexp_run_failure_error(Agent& agent, bool interrupted);
// A RegExp whose "exec" and flag getters resolve, without running script,
// to the intrinsic ones, so that no script can observe how it matches.
bool is_pristine_regexp(Agent& agent, Value value);
// What a RegExp without a backing object reads through `prototype` while
// the memo of the last pristine check holds for it: the values of its own
// data properties "constructor" and "exec", read in place, with Symbol.match
// an own data property too. None when the memo does not hold or the
// prototype has no such "constructor" or Symbol.match.
struct RememberedPrototypeReads {
    Value constructor;
    Value exec;
};
std::optional<RememberedPrototypeReads> remembered_prototype_reads(Agent& agent, Value prototype);
// A RegExp without a backing object that is pristine and whose
// Symbol.replace resolves, without running script, to the intrinsic one.
bool is_pristine_regexp_for_replace(Agent& agent, Value regexp);
// The prototype of every RegExp without a backing object, as
// Object::internal_prototype answers it: the home realm's RegExp.prototype,
// none when that is no object.
std::optional<Value> regexp_prototype_without_backing(Agent& agent);
// Whether lastIndex is held in the record (not on the backing object).
bool regexp_last_index_in_record(Agent& agent, Value regexp);
// AdvanceStringIndex: past the code point at `index` in unicode mode, else
// one unit.
uint64_t advance_string_index(Agent& agent, Value subject, uint64_t index, bool unicode);

#define KORVA_REGEXP_BUILTIN(name)                                                   \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, \
                         Value new_target)

KORVA_REGEXP_BUILTIN(regexp_constructor);
KORVA_REGEXP_BUILTIN(regexp_escape);
KORVA_REGEXP_BUILTIN(regexp_prototype_exec);
KORVA_REGEXP_BUILTIN(regexp_prototype_test);
KORVA_REGEXP_BUILTIN(regexp_prototype_to_string);
KORVA_REGEXP_BUILTIN(regexp_prototype_source);
KORVA_REGEXP_BUILTIN(regexp_prototype_flags);
KORVA_REGEXP_BUILTIN(regexp_prototype_has_indices);
KORVA_REGEXP_BUILTIN(regexp_prototype_global);
KORVA_REGEXP_BUILTIN(regexp_prototype_ignore_case);
KORVA_REGEXP_BUILTIN(regexp_prototype_multiline);
KORVA_REGEXP_BUILTIN(regexp_prototype_dot_all);
KORVA_REGEXP_BUILTIN(regexp_prototype_unicode);
KORVA_REGEXP_BUILTIN(regexp_prototype_unicode_sets);
KORVA_REGEXP_BUILTIN(regexp_prototype_sticky);
KORVA_REGEXP_BUILTIN(regexp_prototype_compile);
KORVA_REGEXP_BUILTIN(regexp_prototype_symbol_match);
KORVA_REGEXP_BUILTIN(regexp_prototype_symbol_match_all);
KORVA_REGEXP_BUILTIN(regexp_prototype_symbol_replace);
KORVA_REGEXP_BUILTIN(regexp_prototype_symbol_search);
KORVA_REGEXP_BUILTIN(regexp_prototype_symbol_split);
KORVA_REGEXP_BUILTIN(regexp_string_iterator_prototype_next);

#undef KORVA_REGEXP_BUILTIN

}  // namespace korva
