#include "korva/regex_engine/backtracker.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include "korva/regex_engine/fatal.h"
#include "korva/regex_engine/unicode_properties.h"

namespace korva::regex_engine {

namespace {

constexpr BacktrackEntry kExhaustedEntry{BacktrackKind::Exhausted, 0, 0, 0, 0, 0};

template <typename In, bool Backward>
inline bool next_char(const In& in, uint32_t pos, uint32_t& c, uint32_t& width) {
    if constexpr (Backward) {
        return read_backward(in, pos, c, width);
    } else {
        return read_forward(in, pos, c, width);
    }
}

// The character on the other side: the one a backward run would step over
// when moving forward again, and the reverse.
template <typename In, bool Backward>
inline bool prev_char(const In& in, uint32_t pos, uint32_t& c, uint32_t& width) {
    return next_char<In, !Backward>(in, pos, c, width);
}

template <bool Backward>
inline uint32_t step(uint32_t pos, uint32_t width) {
    return Backward ? pos - width : pos + width;
}

inline bool char_set_matches(const insn::CharSet& s, uint32_t c) {
    return c == s.code_points[0] || c == s.code_points[1] || c == s.code_points[2] ||
           c == s.code_points[3];
}

inline bool bracket_matches(const BracketEntry& e, uint32_t c) {
    return c < 128 ? e.ascii.contains(c) : e.ranges.contains(c) != e.invert;
}

// Case folding of case-insensitive back-references.
inline uint32_t backref_fold(const ByteInput& in, uint32_t c) {
    if (in.unicode) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}
template <typename In>
inline uint32_t backref_fold(const In& in, uint32_t c) {
    return in.unicode ? fold_unicode(c) : fold_canonical(c);
}

// The operand of an instruction whose kind the caller has dispatched on.
template <typename T>
inline const T& operand(const Insn* at) {
    if (!std::holds_alternative<T>(at->data)) __builtin_unreachable();
    return *std::get_if<T>(&at->data);
}

// The steps a run counts down in a register of the machine's word, taken
// out of the budget's chunk, and their return. Where the word holds any
// chunk, the count stands for the whole chunk; else the part past the
// word's range stays in the chunk.
inline size_t take_chunk_steps(StepBudget& budget) {
    if constexpr (sizeof(size_t) >= sizeof(uint64_t)) {
        return static_cast<size_t>(budget.chunk);
    } else {
        const size_t steps = static_cast<size_t>(
            std::min<uint64_t>(budget.chunk, std::numeric_limits<size_t>::max()));
        budget.chunk -= steps;
        return steps;
    }
}
inline void put_back_chunk_steps(StepBudget& budget, size_t steps) {
    if constexpr (sizeof(size_t) >= sizeof(uint64_t)) {
        budget.chunk = steps;
    } else {
        budget.chunk += steps;
    }
}

// A charge of n steps that the steps taken out do not cover: they go back
// into the chunk, the budget is charged, and what is then left is taken out
// again.
struct ChunkCharge {
    bool ok;
    size_t left;
};
[[gnu::noinline]] ChunkCharge charge_past_chunk(StepBudget& budget, size_t left, uint32_t n,
                                                uint32_t stack_length) {
    put_back_chunk_steps(budget, left);
    const bool ok = charge_steps(budget, n, stack_length);
    return {ok, take_chunk_steps(budget)};
}

inline uint32_t saturating_add(uint32_t a, uint32_t b) {
    const uint64_t sum = static_cast<uint64_t>(a) + b;
    return sum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sum);
}

}  // namespace

// Every entry is written before it is read, so new room is left
// uninitialised: a run that needs few entries pays no clearing.
void EntryStack::grow() {
    const size_t capacity = std::max<size_t>(64, capacity_ * 2);
    std::unique_ptr<BacktrackEntry[]> bigger(new BacktrackEntry[capacity]);
    if (size_ != 0) std::memcpy(bigger.get(), buffer_.get(), size_ * sizeof(BacktrackEntry));
    buffer_ = std::move(bigger);
    capacity_ = capacity;
}

void EntryStack::release_above(size_t entries) {
    if (capacity_ <= entries) return;
    buffer_.reset();
    capacity_ = 0;
    size_ = 0;
}

Backtracker::Backtracker(std::shared_ptr<const RegexProgram> program, StepBudget budget) noexcept
    : program_(program.get()),
      owner_(std::move(program)),
      loops_(program_->loop_count),
      groups_(program_->group_count),
      loop_count_(program_->loop_count),
      group_count_(program_->group_count),
      budget_(budget) {
    if (!program_->targets_checked) check_targets(*program_);
    stack_.push(kExhaustedEntry);
}

void Backtracker::take_program(const RegexProgram& program) noexcept {
    if (!program.targets_checked) check_targets(program);
    clean_records();
    if (owner_) owner_.reset();
    program_ = &program;
    // The records past the counts are always clean, so a program that needs
    // no more than the buffers hold takes them as they are.
    if (program.loop_count > loops_.size()) loops_.resize(program.loop_count);
    if (program.group_count > groups_.size()) groups_.resize(program.group_count);
    loop_count_ = program.loop_count;
    group_count_ = program.group_count;
}

void Backtracker::clean_dirty_records() noexcept {
    std::fill_n(loops_.begin(), loop_count_, LoopData{});
    std::fill_n(groups_.begin(), group_count_, GroupData{});
    records_dirty_ = false;
}

void Backtracker::restart_stacks() noexcept {
    if (stack_.size() != 1 || stack_.capacity() > kKeptEntries) {
        stack_.release_above(kKeptEntries);
        stack_.clear();
        stack_.push(kExhaustedEntry);
    }
    for (EntryStack& nested : nested_stacks_) nested.release_above(kKeptEntries);
}

const RegexMatch& Backtracker::build_match(uint32_t start, uint32_t end) noexcept {
    RegexMatch& m = match_;
    m.captures.resize(group_count_);
    for (size_t i = 0; i < group_count_; ++i) {
        GroupData& g = groups_[i];
        m.captures[i] = g.captured() ? RegexCapture{1, g.start, g.end} : RegexCapture{0, 0, 0};
        g = GroupData{};
    }
    m.group_names = program_->group_names;
    m.start = start;
    m.end = end;
    return m;
}

bool Backtracker::run_loop(const LoopFields& f, uint32_t pos, uint32_t enter_ip,
                           uint32_t& next_ip) {
    if (f.loop_id >= loop_count_) regex_fatal("matcher: loop id past the loop records");
    LoopData& loop = loops_[f.loop_id];
    // An iteration beyond the minimum that consumed nothing.
    if (loop.entry == pos && loop.iters > f.min_iters) return false;
    if (loop.iters >= f.max_iters) {
        if (loop.iters < f.min_iters) return false;
        next_ip = f.exit;
        return true;
    }
    if (loop.iters < f.min_iters) {
        push({BacktrackKind::RestoreLoop, f.loop_id, loop.iters, loop.entry, 0, 0});
        loop = {loop.iters + 1, pos};
        next_ip = enter_ip + 1;
        return true;
    }
    if (f.greedy) {
        push({BacktrackKind::Resume, 0, f.exit, pos, 0, 0});
        push({BacktrackKind::RestoreLoop, f.loop_id, loop.iters, loop.entry, 0, 0});
        loop = {loop.iters + 1, pos};
        next_ip = enter_ip + 1;
        return true;
    }
    const uint32_t old_entry = loop.entry;
    loop.entry = pos;
    push({BacktrackKind::EnterNonGreedyLoop, f.loop_id, loop.iters, pos, enter_ip, old_entry});
    next_ip = f.exit;
    return true;
}

template <typename In, bool Backward>
uint64_t Backtracker::scan_char_loop(const In& in, uint32_t pos, uint32_t min, uint32_t max,
                                     const Insn& body) {
    const auto span = [](uint32_t min_pos, uint32_t max_pos) {
        return uint64_t{max_pos} << 32 | min_pos;
    };
    constexpr uint64_t kNoRun = kUnsetPosition;
    auto scan = [&](auto&& accepts) -> uint64_t {
        if constexpr (!std::is_same_v<In, Utf16Input>) {
            // One unit per character: count the accepted units in place, up
            // to the bound or the end of the subject.
            const uint32_t room = Backward ? pos : in.length - pos;
            const uint32_t cap = std::min(std::max(min, max), room);
            const auto* const data = in.data;
            uint32_t n = 0;
            if constexpr (Backward) {
                while (n < cap && accepts(uint32_t{data[pos - 1 - n]})) ++n;
            } else {
                const auto* const from = data + pos;
                const auto* const end = from + cap;
                const auto* at = from;
                while (at != end && accepts(uint32_t{*at})) ++at;
                n = static_cast<uint32_t>(at - from);
            }
            if (n < min) return kNoRun;
            return span(step<Backward>(pos, min), step<Backward>(pos, n));
        }
        uint32_t n = 0;
        uint32_t p = pos;
        uint32_t c = 0, width = 1;
        while (n < min) {
            if (!next_char<In, Backward>(in, p, c, width) || !accepts(c)) return kNoRun;
            p = step<Backward>(p, width);
            ++n;
        }
        const uint32_t min_pos = p;
        while (n < max && next_char<In, Backward>(in, p, c, width) && accepts(c)) {
            p = step<Backward>(p, width);
            ++n;
        }
        return span(min_pos, p);
    };
    switch (body.kind()) {
        case InsnKind::Char: {
            const uint32_t want = body.as<insn::Char>().code_point;
            return scan([want](uint32_t c) { return c == want; });
        }
        case InsnKind::CharSet: {
            const insn::CharSet& set = body.as<insn::CharSet>();
            return scan([&set](uint32_t c) { return char_set_matches(set, c); });
        }
        case InsnKind::Bracket: {
            const BracketEntry& entry = bracket_at(body.as<insn::Bracket>());
            return scan([&entry](uint32_t c) { return bracket_matches(entry, c); });
        }
        case InsnKind::AsciiBracket: {
            const AsciiBitmap& bitmap = body.as<insn::AsciiBracket>().bitmap;
            return scan([&bitmap](uint32_t c) { return bitmap.contains(c); });
        }
        case InsnKind::MatchAnyExceptLineTerminator:
            return scan([](uint32_t c) { return !is_line_terminator(c); });
        case InsnKind::MatchAny:
            if constexpr (std::is_same_v<In, Utf16Input>) {
                return scan([](uint32_t) { return true; });
            } else {
                // One unit per character: take what is left, up to the bound.
                const uint32_t left = Backward ? pos : in.length - pos;
                if (left < min) return kNoRun;
                const uint32_t take = std::min(left, max);
                return span(step<Backward>(pos, min), step<Backward>(pos, take));
            }
        default: {
            std::string message = "Missing SCM: " + describe_insn(body);
            regex_unreachable(message.c_str());
        }
    }
}

template <typename In, bool Backward>
Backtracker::Step Backtracker::back_reference(const In& in, const insn::BackRef& ref,
                                              uint32_t& pos) {
    if (ref.group >= group_count_)
        regex_fatal("matcher: back-reference to a group past the group records");
    const GroupData g = groups_[ref.group];
    if (!g.captured()) return Step::Advance;  // an unset group matches the empty text
    if (g.start > g.end) return Step::Fail;
    const uint32_t n = g.end - g.start;
    if (!charge(n)) return Step::Stop;
    if (!ref.icase) {
        if constexpr (Backward) {
            if (pos < n) return Step::Fail;
            if (!std::equal(in.data + g.start, in.data + g.end, in.data + (pos - n)))
                return Step::Fail;
            if (splits_pair(in, pos - n)) return Step::Fail;
            pos -= n;
        } else {
            if (in.length - pos < n) return Step::Fail;
            if (!std::equal(in.data + g.start, in.data + g.end, in.data + pos)) return Step::Fail;
            if (splits_pair(in, pos + n)) return Step::Fail;
            pos += n;
        }
        return Step::Advance;
    }
    uint32_t c1 = 0, w1 = 1, c2 = 0, w2 = 1;
    if constexpr (Backward) {
        uint32_t p1 = g.end, p2 = pos;
        while (p1 > g.start) {
            read_backward(in, p1, c1, w1);
            if (!read_backward(in, p2, c2, w2)) return Step::Fail;
            if (c1 != c2 && backref_fold(in, c1) != backref_fold(in, c2)) return Step::Fail;
            p1 -= std::min(w1, p1 - g.start);
            p2 -= w2;
        }
        pos = p2;
    } else {
        uint32_t p1 = g.start, p2 = pos;
        while (p1 < g.end) {
            read_forward(in, p1, c1, w1);
            if (!read_forward(in, p2, c2, w2)) return Step::Fail;
            if (c1 != c2 && backref_fold(in, c1) != backref_fold(in, c2)) return Step::Fail;
            p1 += std::min(w1, g.end - p1);
            p2 += w2;
        }
        pos = p2;
    }
    return Step::Advance;
}

template <typename In>
bool Backtracker::run_nested(const In& in, bool backward, uint32_t body, uint32_t pos,
                             uint16_t start_group, uint16_t end_group, bool negate) {
    if (start_group > end_group || end_group > group_count_)
        regex_fatal("matcher: lookaround groups out of range");
    const size_t saved_at = saved_groups_.size();
    saved_groups_.insert(saved_groups_.end(), groups_.begin() + start_group,
                         groups_.begin() + end_group);
    const uint32_t depth = lookaround_depth_;
    if (nested_stacks_.size() <= depth) nested_stacks_.emplace_back();
    nested_stacks_[depth].clear();
    nested_stacks_[depth].push(kExhaustedEntry);
    std::swap(stack_, nested_stacks_[depth]);  // the outer stack waits in the pool
    const uint32_t outer_length = static_cast<uint32_t>(nested_stacks_[depth].size());
    budget_.outer_depth = saturating_add(budget_.outer_depth, outer_length);
    ++lookaround_depth_;
    const RunResult r = backward ? run<In, true>(in, body, pos) : run<In, false>(in, body, pos);
    --lookaround_depth_;
    budget_.outer_depth =
        budget_.outer_depth > outer_length ? budget_.outer_depth - outer_length : 0;
    // Reinstall the outer stack; the nested choice points are dropped.
    std::swap(stack_, nested_stacks_[depth]);

    // The runs nested in this one have dropped their saved groups.
    const GroupData* saved = saved_groups_.data() + saved_at;
    bool holds;
    if (budget_.status != BudgetStatus::Running || !r.matched || negate) {
        std::copy(saved, saved + (end_group - start_group), groups_.begin() + start_group);
        holds = budget_.status == BudgetStatus::Running && r.matched != negate;
    } else {
        for (uint32_t k = start_group; k < end_group; ++k) {
            const GroupData& old = saved[k - start_group];
            push({BacktrackKind::RestoreGroup, static_cast<uint16_t>(k), old.start, old.end, 0, 0});
        }
        holds = true;
    }
    saved_groups_.resize(saved_at);
    return holds;
}

template <typename In, bool Backward>
bool Backtracker::unwind(const In& in, uint32_t& ip, uint32_t& pos) {
    const std::vector<Insn>& code = program_->instructions;
    for (;;) {
        if (stack_.empty()) regex_unreachable("BT stack should never be empty");
        BacktrackEntry& top = stack_.back();
        switch (top.kind) {
            case BacktrackKind::Exhausted:
                return false;
            case BacktrackKind::Resume:
                ip = top.a;
                pos = top.b;
                stack_.pop_back();
                return true;
            case BacktrackKind::RestoreLoop:
                loops_[top.id] = {top.a, top.b};
                stack_.pop_back();
                break;
            case BacktrackKind::RestoreGroup:
                groups_[top.id] = {top.a, top.b};
                stack_.pop_back();
                break;
            case BacktrackKind::EnterNonGreedyLoop: {
                const uint32_t enter_ip = top.c;
                if (enter_ip >= code.size() || code[enter_ip].kind() != InsnKind::EnterLoop) {
                    regex_unreachable("EnterNonGreedyLoop must point at a loop instruction");
                }
                const uint16_t id = code[enter_ip].as<insn::EnterLoop>().fields.loop_id;
                const uint32_t iters = top.a, at = top.b, saved_entry = top.d;
                top = {BacktrackKind::RestoreLoop, id, iters, saved_entry, 0, 0};
                loops_[id] = {iters, at};
                push({BacktrackKind::RestoreLoop, id, iters, at, 0, 0});
                loops_[id] = {iters + 1, at};
                ip = enter_ip + 1;
                pos = at;
                return true;
            }
            case BacktrackKind::GreedyCharLoop: {
                bool resumed = false;
                while (top.c != top.b) {
                    // Give back one character: from max towards min.
                    uint32_t c = 0, width = 1;
                    if (!prev_char<In, Backward>(in, top.c, c, width)) {
                        regex_unreachable("Should always be able to advance since min != max");
                    }
                    const uint32_t room = Backward ? top.b - top.c : top.c - top.b;
                    width = std::min(width, room);
                    top.c = Backward ? top.c + width : top.c - width;
                    if constexpr (!Backward) {
                        // Past the positions from which the continuation cannot go on.
                        if (top.d != kNoGuard && !guard_admits(in, top.d, top.c)) continue;
                    }
                    resumed = true;
                    break;
                }
                if (!resumed) {
                    stack_.pop_back();
                    break;
                }
                ip = top.a;
                pos = top.c;
                return true;
            }
            case BacktrackKind::NonGreedyCharLoop: {
                if (top.b == top.c) {
                    stack_.pop_back();
                    break;
                }
                // Take one more character: from min towards max.
                uint32_t c = 0, width = 1;
                if (!next_char<In, Backward>(in, top.b, c, width)) {
                    regex_unreachable("Should always be able to advance since min != max");
                }
                const uint32_t room = Backward ? top.b - top.c : top.c - top.b;
                width = std::min(width, room);
                top.b = step<Backward>(top.b, width);
                ip = top.a;
                pos = top.b;
                return true;
            }
        }
    }
}

template <typename In, bool Backward>
RunResult Backtracker::run(const In in, uint32_t start, uint32_t pos) {
    // The subject, the position and the instruction stay in registers: the
    // helpers that move them get copies, and those out of line read the
    // run's own copy of the subject. The code is read through a local
    // pointer, which no store here can change. Every index a run reaches lies
    // inside the program (the targets were checked when the program was built
    // or handed over), so the instructions are read without a bounds check.
    const Insn* const code = program_->instructions.data();
    const Insn* ip = code + start;
    const auto index_of = [code](const Insn* at) { return static_cast<uint32_t>(at - code); };
    // The steps left in the budget's chunk, counted in a register of the
    // machine's word: taken out of the budget and put back before anything
    // else reads it.
    size_t left = take_chunk_steps(budget_);
    const auto charge_here = [&](uint32_t n) {
        if (n < left) [[likely]] {
            left -= n;
            return true;
        }
        const ChunkCharge charged =
            charge_past_chunk(budget_, left, n, static_cast<uint32_t>(stack_.size()));
        left = charged.left;
        return charged.ok;
    };
    // A group's start or end at pos. Undone on backtracking: an alternative
    // inside a group tried after its close must not see the capture (a
    // back-reference there matches the empty text).
    const auto set_group_edge = [&](uint16_t g, bool start_edge) {
        if (g >= group_count_) regex_fatal("matcher: group index past the group records");
        push({BacktrackKind::RestoreGroup, g, groups_[g].start, groups_[g].end, 0, 0});
        (start_edge ? groups_[g].start : groups_[g].end) = pos;
    };
    // Each instruction kind's handler, in InsnKind's order. A handler ends by
    // going on to the next instruction's, charging its step first; an
    // instruction always holds one of its alternatives (they are trivially
    // copyable, so the variant is never valueless).
    static const void* const kHandlers[] = {
        &&goal,        &&char_one,      &&start_of_line,
        &&end_of_line, &&match_any,     &&match_any_except_line_terminator,
        &&enter_loop,  &&loop_again,    &&loop_1_char_body,
        &&jump,        &&alt,           &&begin_group,
        &&end_group,   &&reset_group,   &&back_ref,
        &&bracket,     &&ascii_bracket, &&lookahead,
        &&lookbehind,  &&word_boundary, &&word_boundary_unicode_icase,
        &&char_set,    &&just_fail,
    };
    static_assert(std::size(kHandlers) == std::variant_size_v<Insn::Data>);
#define KORVA_REGEX_NEXT()                                 \
    do {                                                   \
        if (!charge_here(1)) [[unlikely]]                  \
            goto stopped;                                  \
        goto* kHandlers[static_cast<uint8_t>(ip->kind())]; \
    } while (0)
// Steps over the character just read when `matches`, else backtracks.
#define KORVA_REGEX_READ(...)             \
    do {                                  \
        if (!(__VA_ARGS__)) [[unlikely]]  \
            goto fail;                    \
        pos = step<Backward>(pos, width); \
        ++ip;                             \
        KORVA_REGEX_NEXT();               \
    } while (0)
#define KORVA_REGEX_TEST(...)          \
    do {                               \
        if (!(__VA_ARGS__)) goto fail; \
        ++ip;                          \
        KORVA_REGEX_NEXT();            \
    } while (0)

    uint32_t c = 0, width = 1;
    KORVA_REGEX_NEXT();

goal:
    stack_.truncate(1);
    records_dirty_ = true;
    put_back_chunk_steps(budget_, left);
    return {true, pos};
char_one:
    KORVA_REGEX_READ(next_char<In, Backward>(in, pos, c, width) &&
                     c == operand<insn::Char>(ip).code_point);
char_set:
    KORVA_REGEX_READ(next_char<In, Backward>(in, pos, c, width) &&
                     char_set_matches(operand<insn::CharSet>(ip), c));
bracket:
    KORVA_REGEX_READ(next_char<In, Backward>(in, pos, c, width) &&
                     bracket_matches(bracket_at(operand<insn::Bracket>(ip)), c));
ascii_bracket:
    KORVA_REGEX_READ(next_char<In, Backward>(in, pos, c, width) &&
                     operand<insn::AsciiBracket>(ip).bitmap.contains(c));
match_any:
    KORVA_REGEX_READ(next_char<In, Backward>(in, pos, c, width));
match_any_except_line_terminator:
    KORVA_REGEX_READ(next_char<In, Backward>(in, pos, c, width) && !is_line_terminator(c));
start_of_line:
    KORVA_REGEX_TEST(pos == 0 || (operand<insn::StartOfLine>(ip).multiline &&
                                  is_line_terminator(unit_at(in, pos - 1))));
end_of_line:
    KORVA_REGEX_TEST(pos == in.length || (operand<insn::EndOfLine>(ip).multiline &&
                                          is_line_terminator(unit_at(in, pos))));
word_boundary : {
    const bool a = pos > 0 && is_word_char(unit_at(in, pos - 1));
    const bool b = pos < in.length && is_word_char(unit_at(in, pos));
    KORVA_REGEX_TEST((a != b) != operand<insn::WordBoundary>(ip).invert);
}
word_boundary_unicode_icase : {
    const bool a = pos > 0 && is_word_char_unicode_icase(unit_at(in, pos - 1));
    const bool b = pos < in.length && is_word_char_unicode_icase(unit_at(in, pos));
    KORVA_REGEX_TEST((a != b) != operand<insn::WordBoundaryUnicodeICase>(ip).invert);
}
jump:
    ip = code + operand<insn::Jump>(ip).target;
    KORVA_REGEX_NEXT();
alt : {
    const insn::Alt& a = operand<insn::Alt>(ip);
    if constexpr (!Backward) {
        if (a.guard != kNoGuard && !guard_admits(in, a.guard, pos)) {
            ip = code + a.secondary;
            KORVA_REGEX_NEXT();
        }
    }
    push({BacktrackKind::Resume, 0, a.secondary, pos, 0, 0});
    ++ip;
    KORVA_REGEX_NEXT();
}
begin_group:
    set_group_edge(operand<insn::BeginCaptureGroup>(ip).group, !Backward);
    ++ip;
    KORVA_REGEX_NEXT();
end_group:
    set_group_edge(operand<insn::EndCaptureGroup>(ip).group, Backward);
    ++ip;
    KORVA_REGEX_NEXT();
reset_group:
    // A loop's iteration begins with the resets of all its groups, one after
    // another: they are taken together, each charged as a step of its own.
    for (;;) {
        const uint16_t g = operand<insn::ResetCaptureGroup>(ip).group;
        if (g >= group_count_) regex_fatal("matcher: group index past the group records");
        // An unset group needs neither the reset nor its undo.
        if (groups_[g].start != kUnsetPosition || groups_[g].end != kUnsetPosition) {
            push({BacktrackKind::RestoreGroup, g, groups_[g].start, groups_[g].end, 0, 0});
            groups_[g] = GroupData{};
        }
        ++ip;
        if (ip->kind() != InsnKind::ResetCaptureGroup) break;
        if (!charge_here(1)) goto stopped;
    }
    KORVA_REGEX_NEXT();
back_ref : {
    uint32_t after = pos;
    put_back_chunk_steps(budget_, left);
    const Step outcome = back_reference<In, Backward>(in, operand<insn::BackRef>(ip), after);
    left = take_chunk_steps(budget_);
    pos = after;
    if (outcome == Step::Stop) goto stopped;
    KORVA_REGEX_TEST(outcome == Step::Advance);
}
enter_loop : {
    const LoopFields& fields = operand<insn::EnterLoop>(ip).fields;
    if (fields.loop_id >= loop_count_) regex_fatal("matcher: loop id past the loop records");
    // A loop entered again (inside an enclosing loop) still holds the count
    // of its previous instance, which backtracking into that instance
    // needs back: save it before the count starts over.
    LoopData& record = loops_[fields.loop_id];
    if (record.iters != 0)
        push({BacktrackKind::RestoreLoop, fields.loop_id, record.iters, record.entry, 0, 0});
    record.iters = 0;
    uint32_t next = 0;
    if (!run_loop(fields, pos, index_of(ip), next)) goto fail;
    ip = code + next;
    KORVA_REGEX_NEXT();
}
loop_again : {
    const uint32_t begin = operand<insn::LoopAgain>(ip).begin;
    if (code[begin].kind() != InsnKind::EnterLoop) {
        regex_unreachable("EnterLoop should always refer to loop field");
    }
    uint32_t next = 0;
    if (!run_loop(code[begin].as<insn::EnterLoop>().fields, pos, begin, next)) goto fail;
    ip = code + next;
    KORVA_REGEX_NEXT();
}
loop_1_char_body : {
    const auto& loop = operand<insn::Loop1CharBody>(ip);
    const uint64_t run = scan_char_loop<In, Backward>(
        in, pos, loop.min_iters, loop.greedy ? loop.max_iters : loop.min_iters, ip[1]);
    const uint32_t min_pos = static_cast<uint32_t>(run);
    if (min_pos == kUnsetPosition) goto fail;
    uint32_t max_pos = static_cast<uint32_t>(run >> 32);
    if (!loop.greedy && loop.max_iters > loop.min_iters) {
        max_pos = static_cast<uint32_t>(
            scan_char_loop<In, Backward>(in, min_pos, 0, loop.max_iters - loop.min_iters, ip[1]) >>
            32);
    }
    if (!charge_here(Backward ? pos - max_pos : max_pos - pos)) goto stopped;
    ip += 2;
    if (min_pos != max_pos) {
        push({loop.greedy ? BacktrackKind::GreedyCharLoop : BacktrackKind::NonGreedyCharLoop, 0,
              index_of(ip), min_pos, max_pos, loop.guard});
    }
    pos = loop.greedy ? max_pos : min_pos;
    if constexpr (!Backward) {
        // The continuation cannot go on from here: give back at once.
        if (loop.guard != kNoGuard && !guard_admits(in, loop.guard, pos)) goto fail;
    }
    KORVA_REGEX_NEXT();
}
lookahead:
lookbehind : {
    const bool behind = ip->kind() == InsnKind::Lookbehind;
    const insn::Lookaround& l =
        behind ? static_cast<const insn::Lookaround&>(operand<insn::Lookbehind>(ip))
               : operand<insn::Lookahead>(ip);
    put_back_chunk_steps(budget_, left);
    const bool holds =
        run_nested(in, behind, index_of(ip) + 1, pos, l.start_group, l.end_group, l.negate);
    left = take_chunk_steps(budget_);
    if (!holds) goto fail;
    ip = code + l.continuation;
    KORVA_REGEX_NEXT();
}
just_fail:
fail : {
    // The entry taken sets both.
    uint32_t resume_ip = 0, resume_pos = pos;
    if (!unwind<In, Backward>(in, resume_ip, resume_pos)) {
        put_back_chunk_steps(budget_, left);
        return {false, 0};
    }
    ip = code + resume_ip;
    pos = resume_pos;
    KORVA_REGEX_NEXT();
}
stopped:
    put_back_chunk_steps(budget_, left);
    stack_.truncate(1);
    records_dirty_ = true;
    return {false, 0};
#undef KORVA_REGEX_TEST
#undef KORVA_REGEX_READ
#undef KORVA_REGEX_NEXT
}

// The forward runs the public entries call (the backward ones are reached
// from lookbehinds only).
template RunResult Backtracker::run<ByteInput, false>(ByteInput, uint32_t, uint32_t);
template RunResult Backtracker::run<Utf16Input, false>(Utf16Input, uint32_t, uint32_t);
template RunResult Backtracker::run<Ucs2Input, false>(Ucs2Input, uint32_t, uint32_t);

}  // namespace korva::regex_engine
