#include "korva/regex_engine/search.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace korva::regex_engine {

namespace {

void admit(FirstUnits& f, uint32_t c) {
    if (c < 128) {
        f.ascii.set(c);
    } else {
        f.beyond = true;
    }
}

void admit_range(FirstUnits& f, uint32_t first, uint32_t last) {
    for (uint32_t c = first; c <= last && c < 128; ++c) f.ascii.set(c);
    if (last >= 128) f.beyond = true;
}

// Where the ways from the start of a match that reach an anchor before
// reading end: a ^ without m holds only at 0, a $ only at the end or (with m)
// before a line terminator.
struct AnchorStops {
    bool at_start = false;
    bool at_end = false;
};

// Walks every path from one instruction up to the instructions that read a
// character, reading forward. Gives up (nothing) when a path can reach Goal
// or a back-reference (which may match empty) without reading, or after
// `limit` instructions. With `anchors`, a path also ends at an anchor, which
// is noted there; without, anchors are passed as reading nothing.
class FirstUnitWalk {
  public:
    explicit FirstUnitWalk(const RegexProgram& program)
        : program_(program), code_(program.instructions), marks_(code_.size(), 0) {}

    std::optional<FirstUnits> from(uint32_t start, uint32_t limit, AnchorStops* anchors = nullptr) {
        ++generation_;
        work_.clear();
        FirstUnits f;
        uint32_t visited = 0;
        follow(start);
        while (!work_.empty()) {
            if (++visited > limit) return std::nullopt;
            const uint32_t ip = work_.back();
            work_.pop_back();
            const Insn& insn = code_[ip];
            switch (insn.kind()) {
                case InsnKind::Goal:
                case InsnKind::BackRef:
                    return std::nullopt;
                case InsnKind::Char:
                    admit(f, insn.as<insn::Char>().code_point);
                    break;
                case InsnKind::CharSet:
                    for (uint32_t c : insn.as<insn::CharSet>().code_points) admit(f, c);
                    break;
                case InsnKind::AsciiBracket:
                    for (uint32_t c = 0; c < 128; ++c) {
                        if (insn.as<insn::AsciiBracket>().bitmap.contains(c)) f.ascii.set(c);
                    }
                    break;
                case InsnKind::Bracket: {
                    const BracketEntry& entry =
                        program_.bracket_table[insn.as<insn::Bracket>().index];
                    if (entry.invert) {
                        for (uint32_t c = 0; c < 128; ++c) {
                            if (!entry.ranges.contains(c)) f.ascii.set(c);
                        }
                        f.beyond = true;
                    } else {
                        for (const CodePointRange& r : entry.ranges.ranges())
                            admit_range(f, r.first, r.last);
                    }
                    break;
                }
                case InsnKind::MatchAny:
                    admit_range(f, 0, 0x10FFFF);
                    break;
                case InsnKind::MatchAnyExceptLineTerminator:
                    admit_range(f, 0, '\n' - 1);
                    admit_range(f, '\n' + 1, '\r' - 1);
                    admit_range(f, '\r' + 1, 0x10FFFF);
                    break;
                case InsnKind::JustFail:
                    break;
                case InsnKind::StartOfLine:
                    if (anchors && !insn.as<insn::StartOfLine>().multiline) {
                        anchors->at_start = true;
                    } else if (!follow_successors(insn, ip)) {
                        return std::nullopt;
                    }
                    break;
                case InsnKind::EndOfLine:
                    if (anchors) {
                        anchors->at_end = true;
                        if (insn.as<insn::EndOfLine>().multiline) {
                            admit(f, '\n');
                            admit(f, '\r');
                            f.beyond = true;  // U+2028 and U+2029
                        }
                    } else if (!follow_successors(insn, ip)) {
                        return std::nullopt;
                    }
                    break;
                default:
                    // Nothing read yet: on along every way a run can go
                    // without reading, past a lookaround's body (it reads
                    // nothing of the match) and round a loop that may be
                    // left at once.
                    if (!follow_successors(insn, ip)) return std::nullopt;
                    break;
            }
        }
        return f;
    }

  private:
    // Whether the ways on from the zero-width instruction at ip could be
    // followed; a LoopAgain whose begin is no loop stops the walk.
    bool follow_successors(const Insn& insn, uint32_t ip) {
        bool sound = true;
        for_each_successor(insn, ip, [&](Successor way, uint64_t target) {
            switch (way) {
                case Successor::Next:
                case Successor::Branch:
                case Successor::LoopBody:
                case Successor::CharLoopBody:
                case Successor::LookaroundNext:
                    follow(target);
                    break;
                case Successor::LoopExit:
                    if (insn.as<insn::EnterLoop>().fields.min_iters == 0) follow(target);
                    break;
                case Successor::CharLoopNext:
                    if (insn.as<insn::Loop1CharBody>().min_iters == 0) follow(target);
                    break;
                case Successor::LoopBegin:
                    // The iteration read nothing: the loop may begin another
                    // one or be left.
                    if (target >= code_.size() || code_[target].kind() != InsnKind::EnterLoop) {
                        sound = false;
                        break;
                    }
                    follow(target + 1);
                    follow(code_[target].as<insn::EnterLoop>().fields.exit);
                    break;
                case Successor::LookaroundBody:
                    break;
            }
        });
        return sound;
    }

    void follow(uint64_t ip) {
        if (ip < code_.size() && marks_[ip] != generation_) {
            marks_[ip] = generation_;
            work_.push_back(static_cast<uint32_t>(ip));
        }
    }

    const RegexProgram& program_;
    const std::vector<Insn>& code_;
    std::vector<uint32_t> marks_;
    std::vector<uint32_t> work_;
    uint32_t generation_ = 0;
};

// The analyses stop after these many instructions: a start filter is worth
// a longer look than one guard.
constexpr uint32_t kStartFilterLimit = 4096;
constexpr uint32_t kGuardLimit = 64;
constexpr uint32_t kMaxGuards = 4096;

}  // namespace

StartFilter compute_start_filter(const RegexProgram& program) noexcept {
    StartFilter f;
    const std::vector<Insn>& code = program.instructions;
    const uint32_t size = static_cast<uint32_t>(code.size());
    uint32_t lead = 0;
    while (lead < size && code[lead].kind() == InsnKind::BeginCaptureGroup) ++lead;
    if (lead < size && code[lead].kind() == InsnKind::StartOfLine) {
        f.kind = code[lead].as<insn::StartOfLine>().multiline ? StartFilter::Kind::LineStart
                                                              : StartFilter::Kind::SubjectStart;
        return f;
    }
    FirstUnitWalk walk(program);
    AnchorStops anchors;
    if (std::optional<FirstUnits> first = walk.from(0, kStartFilterLimit, &anchors)) {
        f.kind = StartFilter::Kind::FirstUnit;
        f.first = *first;
        f.at_start = anchors.at_start;
        f.at_end = anchors.at_end;
        uint32_t admitted = 0;
        for (uint32_t c = 0; c < f.first_table.size(); ++c) {
            f.first_table[c] = f.first.admits(c);
            if (c < 128 && f.first_table[c]) {
                ++admitted;
                f.sole_first = static_cast<uint16_t>(c);
            }
        }
        if (admitted != 1 || f.first.beyond) f.sole_first = StartFilter::kNoSoleUnit;
    }
    return f;
}

namespace {

// The characters below 128 that one reading instruction accepts, or nothing
// when it is not a single-character test.
std::optional<AsciiBitmap> ascii_class(const RegexProgram& program, const Insn& insn) {
    AsciiBitmap out;
    switch (insn.kind()) {
        case InsnKind::Char:
            if (insn.as<insn::Char>().code_point < 128) out.set(insn.as<insn::Char>().code_point);
            return out;
        case InsnKind::CharSet:
            for (uint32_t c : insn.as<insn::CharSet>().code_points) {
                if (c < 128) out.set(c);
            }
            return out;
        case InsnKind::AsciiBracket:
            return insn.as<insn::AsciiBracket>().bitmap;
        case InsnKind::Bracket:
            return program.bracket_table[insn.as<insn::Bracket>().index].ascii;
        default:
            return std::nullopt;
    }
}

bool same_bitmap(const AsciiBitmap& a, const AsciiBitmap& b) {
    return std::equal(std::begin(a.bytes), std::end(a.bytes), std::begin(b.bytes));
}

// A leading run: one character of a class then a loop over the same class
// (the optimiser's form of C+), or a loop with at least one iteration, whose
// guard says what follows; the run skip needs the two apart.
void find_leading_run(const RegexProgram& program, StartFilter& filter) {
    const std::vector<Insn>& code = program.instructions;
    const uint32_t size = static_cast<uint32_t>(code.size());
    uint32_t ip = 0;
    while (ip < size && code[ip].kind() == InsnKind::BeginCaptureGroup) ++ip;
    std::optional<AsciiBitmap> first;
    if (ip < size && code[ip].kind() != InsnKind::Loop1CharBody) {
        first = ascii_class(program, code[ip]);
        if (!first) return;
        ++ip;
    }
    if (ip + 1 >= size || code[ip].kind() != InsnKind::Loop1CharBody) return;
    const insn::Loop1CharBody& loop = code[ip].as<insn::Loop1CharBody>();
    if (loop.guard == kNoGuard || (!first && loop.min_iters == 0)) return;
    std::optional<AsciiBitmap> body = ascii_class(program, code[ip + 1]);
    if (!body || (first && !same_bitmap(*first, *body))) return;
    const FirstUnits& after = program.guards[loop.guard];
    for (uint32_t c = 0; c < 128; ++c) {
        if (body->contains(c) && after.admits(c)) return;
    }
    filter.skip_runs = true;
    filter.run = *body;
    filter.after_run = after;
}

// The least and the most units a part of a program reads; `max` is
// kUnboundedIters when there is no bound (or none is known).
struct Width {
    uint32_t min = 0;
    uint32_t max = 0;
};

uint32_t add_bound(uint32_t a, uint32_t b) {
    if (a == kUnboundedIters || b == kUnboundedIters) return kUnboundedIters;
    const uint64_t sum = uint64_t{a} + b;
    return sum >= kUnboundedIters ? kUnboundedIters : static_cast<uint32_t>(sum);
}

uint32_t times_bound(uint32_t a, uint32_t n) {
    if (a == 0 || n == 0) return 0;
    if (a == kUnboundedIters || n == kUnboundedIters) return kUnboundedIters;
    const uint64_t product = uint64_t{a} * n;
    return product >= kUnboundedIters ? kUnboundedIters : static_cast<uint32_t>(product);
}

void add_width(Width& w, Width part) {
    w.min = add_bound(w.min, part.min);
    if (w.min == kUnboundedIters) w.min = kUnboundedIters - 1;
    w.max = add_bound(w.max, part.max);
}

constexpr Width kAnyWidth{0, kUnboundedIters};
constexpr uint32_t kWidthDepthLimit = 32;
constexpr size_t kLiteralLimit = 64;

// Walks the instructions of [ip, end) of a program that reads one unit per
// character, one step at a time. `on_step` sees each instruction with the
// width read before it; it answers false to stop the walk. Alternatives and
// counted loops are measured as a whole and reported as one step; their
// bodies are walked only to measure them.
class WidthWalk {
  public:
    explicit WidthWalk(const RegexProgram& program) : code_(program.instructions) {}

    // The width of [ip, end), or nothing when its shape is not the one the
    // emitter gives alternatives and loops.
    std::optional<Width> region(uint32_t ip, uint32_t end, uint32_t depth) {
        Width w;
        if (depth > kWidthDepthLimit) return kAnyWidth;
        while (ip < end) {
            std::optional<std::pair<Width, uint32_t>> step = one(ip, end, depth);
            if (!step) return std::nullopt;
            add_width(w, step->first);
            ip = step->second;
        }
        return ip == end ? std::optional<Width>(w) : std::nullopt;
    }

    // The width of the step at ip and the index after it; nothing when the
    // step is not part of a region (a Goal, a stray jump, a loop's end).
    std::optional<std::pair<Width, uint32_t>> one(uint32_t ip, uint32_t end, uint32_t depth) {
        const Insn& insn = code_[ip];
        switch (insn.kind()) {
            case InsnKind::Char:
            case InsnKind::CharSet:
            case InsnKind::Bracket:
            case InsnKind::AsciiBracket:
            case InsnKind::MatchAny:
            case InsnKind::MatchAnyExceptLineTerminator:
                return std::pair{Width{1, 1}, ip + 1};
            case InsnKind::StartOfLine:
            case InsnKind::EndOfLine:
            case InsnKind::WordBoundary:
            case InsnKind::WordBoundaryUnicodeICase:
            case InsnKind::BeginCaptureGroup:
            case InsnKind::EndCaptureGroup:
            case InsnKind::ResetCaptureGroup:
            case InsnKind::JustFail:
                return std::pair{Width{}, ip + 1};
            case InsnKind::BackRef:
                return std::pair{kAnyWidth, ip + 1};
            case InsnKind::Lookahead: {
                const uint32_t next = insn.as<insn::Lookahead>().continuation;
                if (next <= ip || next > end) return std::nullopt;
                return std::pair{Width{}, next};
            }
            case InsnKind::Lookbehind: {
                const uint32_t next = insn.as<insn::Lookbehind>().continuation;
                if (next <= ip || next > end) return std::nullopt;
                return std::pair{Width{}, next};
            }
            case InsnKind::Loop1CharBody: {
                if (ip + 2 > end) return std::nullopt;
                const insn::Loop1CharBody& loop = insn.as<insn::Loop1CharBody>();
                return std::pair{Width{loop.min_iters, loop.max_iters}, ip + 2};
            }
            case InsnKind::Alt: {
                const uint32_t secondary = insn.as<insn::Alt>().secondary;
                if (secondary <= ip + 1 || secondary > end) return std::nullopt;
                if (code_[secondary - 1].kind() != InsnKind::Jump) {
                    // An optional part: the primary branch runs on into the
                    // secondary one, which is empty.
                    const Width body = region(ip + 1, secondary, depth + 1).value_or(kAnyWidth);
                    return std::pair{Width{0, body.max}, secondary};
                }
                // Otherwise the primary branch ends with a jump past the
                // secondary one.
                const uint32_t after = code_[secondary - 1].as<insn::Jump>().target;
                if (after < secondary || after > end) return std::nullopt;
                const std::optional<Width> first =
                    region(ip + 1, secondary - 1, depth + 1).value_or(kAnyWidth);
                const std::optional<Width> second =
                    region(secondary, after, depth + 1).value_or(kAnyWidth);
                const uint32_t max = first->max == kUnboundedIters || second->max == kUnboundedIters
                                         ? kUnboundedIters
                                         : std::max(first->max, second->max);
                return std::pair{Width{std::min(first->min, second->min), max}, after};
            }
            case InsnKind::EnterLoop: {
                const LoopFields& fields = insn.as<insn::EnterLoop>().fields;
                if (fields.exit <= ip + 1 || fields.exit > end ||
                    code_[fields.exit - 1].kind() != InsnKind::LoopAgain) {
                    return std::nullopt;
                }
                const std::optional<Width> body =
                    region(ip + 1, fields.exit - 1, depth + 1).value_or(kAnyWidth);
                return std::pair{Width{times_bound(body->min, fields.min_iters),
                                       times_bound(body->max, fields.max_iters)},
                                 fields.exit};
            }
            case InsnKind::Goal:
            case InsnKind::Jump:
            case InsnKind::LoopAgain:
                return std::nullopt;
        }
        return std::nullopt;
    }

  private:
    const std::vector<Insn>& code_;
};

// The longest run of literal units on the program's straight path from its
// start to its Goal, with the offsets at which it can lie. A single unit
// that every match begins with is left to the first-unit filter.
void find_required_literal(RegexProgram& program, StartFilter& filter) {
    if (program.flags.unicode || program.flags.unicode_sets) return;
    const std::vector<Insn>& code = program.instructions;
    const uint32_t size = static_cast<uint32_t>(code.size());
    WidthWalk walk(program);
    Width offset;
    Width run_offset;
    std::vector<uint16_t> run;
    std::vector<uint16_t> best;
    Width best_offset;
    auto end_run = [&] {
        if (run.size() > best.size()) {
            best = run;
            best_offset = run_offset;
        }
        run.clear();
    };
    uint32_t ip = 0;
    for (; ip < size && code[ip].kind() != InsnKind::Goal;) {
        const Insn& insn = code[ip];
        if (insn.kind() == InsnKind::Char && insn.as<insn::Char>().code_point <= 0xFFFF &&
            run.size() < kLiteralLimit) {
            if (run.empty()) run_offset = offset;
            run.push_back(static_cast<uint16_t>(insn.as<insn::Char>().code_point));
            add_width(offset, Width{1, 1});
            ++ip;
            continue;
        }
        end_run();
        std::optional<std::pair<Width, uint32_t>> step = walk.one(ip, size, 0);
        if (!step) return;
        add_width(offset, step->first);
        ip = step->second;
    }
    end_run();
    if (ip >= size || best.empty()) return;
    if (best.size() == 1 && best_offset.max == 0) return;
    filter.literal_ascii = std::ranges::all_of(best, [](uint16_t u) { return u < 128; });
    filter.literal = std::move(best);
    filter.literal_min = best_offset.min;
    filter.literal_max = best_offset.max;
}

}  // namespace

void compute_search_tables(RegexProgram& program) noexcept {
    program.targets_checked = target_fault(program) == nullptr;
    program.start_filter = compute_start_filter(program);
    program.guards.clear();
    std::vector<Insn>& code = program.instructions;
    const uint32_t size = static_cast<uint32_t>(code.size());
    // Which instructions read backward: the bodies of lookbehinds, less the
    // lookaheads inside them. Each entry: (end of a body, reads backward).
    std::vector<std::pair<uint32_t, bool>> open;
    FirstUnitWalk walk(program);
    for (uint32_t ip = 0; ip < size; ++ip) {
        while (!open.empty() && open.back().first <= ip) open.pop_back();
        const bool backward = !open.empty() && open.back().second;
        Insn& insn = code[ip];
        switch (insn.kind()) {
            case InsnKind::Lookahead:
                open.emplace_back(insn.as<insn::Lookahead>().continuation, false);
                break;
            case InsnKind::Lookbehind:
                open.emplace_back(insn.as<insn::Lookbehind>().continuation, true);
                break;
            case InsnKind::Alt:
            case InsnKind::Loop1CharBody: {
                if (backward || program.guards.size() >= kMaxGuards) break;
                const bool alt = insn.kind() == InsnKind::Alt;
                if (!alt && !insn.as<insn::Loop1CharBody>().greedy) break;
                std::optional<FirstUnits> first = walk.from(ip + (alt ? 1 : 2), kGuardLimit);
                if (!first) break;
                const uint32_t index = static_cast<uint32_t>(program.guards.size());
                program.guards.push_back(*first);
                (alt ? insn.as<insn::Alt>().guard : insn.as<insn::Loop1CharBody>().guard) = index;
                break;
            }
            default:
                break;
        }
    }
    // A match at an anchor need not begin with a run.
    if (program.start_filter.kind == StartFilter::Kind::FirstUnit &&
        !program.start_filter.at_start && !program.start_filter.at_end)
        find_leading_run(program, program.start_filter);
    find_required_literal(program, program.start_filter);
}

namespace {

template <typename In>
RunResult run_at(Backtracker& bt, In in, uint32_t pos) {
    if constexpr (std::is_same_v<In, ByteInput>) {
        return bt.run_bytes(in, 0, pos);
    } else if constexpr (std::is_same_v<In, Utf16Input>) {
        return bt.run_utf16(in, 0, pos);
    } else {
        return bt.run_ucs2(in, 0, pos);
    }
}

template <typename In>
uint32_t unit(const In& in, uint32_t pos) {
    return in.data[pos];
}

// The position after a failed run at pos.
template <typename In>
uint32_t next_position(const In& in, uint32_t pos) {
    if constexpr (std::is_same_v<In, Utf16Input>) {
        if (pos + 1 < in.length && is_lead_surrogate(in.data[pos]) &&
            is_trail_surrogate(in.data[pos + 1]))
            return pos + 2;
    }
    return pos + 1;
}

// The first position at or after pos, below the length, whose unit can
// begin a match; the length when there is none. Every unit is a character
// here: a subject read by code point steps over whole surrogate pairs.
template <typename In>
uint32_t next_admitted(const StartFilter& filter, const In& in, uint32_t pos) {
    static_assert(!std::is_same_v<In, Utf16Input>);
    const uint32_t length = in.length;
    if constexpr (std::is_same_v<In, ByteInput>) {
        if (filter.sole_first != StartFilter::kNoSoleUnit) {
            if (pos >= length) return length;
            const void* hit = std::memchr(in.data + pos, filter.sole_first, length - pos);
            return hit ? static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - in.data) : length;
        }
        const uint8_t* data = in.data;
        const bool* admits = filter.first_table.data();
        // Four bytes to a bound test; the last of them are read one by one.
        const uint32_t blocks_end = length < 4 ? 0 : length - 3;
        for (; pos < blocks_end; pos += 4) {
            if (admits[data[pos]]) return pos;
            if (admits[data[pos + 1]]) return pos + 1;
            if (admits[data[pos + 2]]) return pos + 2;
            if (admits[data[pos + 3]]) return pos + 3;
        }
        while (pos < length && !admits[data[pos]]) ++pos;
    } else {
        const uint16_t* data = in.data;
        const bool beyond = filter.first.beyond;
        for (; pos < length; ++pos) {
            const uint16_t u = data[pos];
            if (u < filter.first_table.size() ? filter.first_table[u] : beyond) break;
        }
    }
    return pos;
}

// The start positions the required literal leaves: a match from pos holds
// the literal at some position in [pos + min, pos + max], so the first
// occurrence at or after pos + min rules out every start before it less
// max. Remembers the occurrence until the walk passes it.
template <typename In>
class LiteralGate {
  public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    LiteralGate(const In& in, const StartFilter& filter) : in_(in), filter_(filter) {}

    // The first position at or after pos that can begin a match, or kNone.
    uint32_t next(uint32_t pos) {
        const uint64_t from = uint64_t{pos} + filter_.literal_min;
        if (!found_ || occurrence_ < from) {
            if (from > in_.length || !find(static_cast<uint32_t>(from))) return kNone;
            found_ = true;
        }
        if (filter_.literal_max != kUnboundedIters && occurrence_ - pos > filter_.literal_max) {
            return occurrence_ - filter_.literal_max;
        }
        return pos;
    }

  private:
    bool find(uint32_t from) {
        const std::vector<uint16_t>& lit = filter_.literal;
        const uint32_t n = static_cast<uint32_t>(lit.size());
        if (in_.length < n) return false;
        const uint32_t last = in_.length - n;
        const uint16_t head = lit[0];
        if constexpr (std::is_same_v<In, ByteInput>) {
            // The literal is ASCII here: the search ends at once on a byte
            // subject when it is not.
            for (uint32_t at = from; at <= last;) {
                const void* hit = std::memchr(in_.data + at, head, last - at + 1);
                if (!hit) return false;
                at = static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - in_.data);
                uint32_t k = 1;
                while (k < n && in_.data[at + k] == lit[k]) ++k;
                if (k == n) {
                    occurrence_ = at;
                    return true;
                }
                ++at;
            }
        } else {
            for (uint32_t at = from; at <= last;) {
                at = n >= 2 ? find_pair(head, lit[1], at, last) : find_unit(head, at, last);
                if (at > last) return false;
                uint32_t k = 1;
                while (k < n && in_.data[at + k] == lit[k]) ++k;
                if (k == n) {
                    occurrence_ = at;
                    return true;
                }
                ++at;
            }
        }
        return false;
    }

    // The first position from `at` to `last` that holds `unit`, or one past
    // `last`.
    uint32_t find_unit(uint16_t unit, uint32_t at, uint32_t last) const {
        while (at <= last && in_.data[at] != unit) ++at;
        return at;
    }

    // The first position from `at` to `last` that holds `first` followed by
    // `second` (the unit after `last` is in the subject), or one past `last`.
    // A literal's first unit alone can be common in a text where the pair is
    // rare, so both are tested at once, over eight positions at a time where
    // the machine compares eight units in one step, then over four.
    uint32_t find_pair(uint16_t first, uint16_t second, uint32_t at, uint32_t last) const {
        const uint16_t* data = in_.data;
#ifdef __SSE2__
        const __m128i firsts = _mm_set1_epi16(static_cast<short>(first));
        const __m128i seconds = _mm_set1_epi16(static_cast<short>(second));
        for (; uint64_t{at} + 7 <= last; at += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1));
            const int hits = _mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi16(a, firsts), _mm_cmpeq_epi16(b, seconds)));
            if (hits != 0) return at + uint32_t(std::countr_zero(unsigned(hits))) / 2;
        }
#endif
        if constexpr (std::endian::native == std::endian::little) {
            // A lane of both units is a zero lane of the words xor the units;
            // the lowest lane the test flags is always a true one.
            constexpr uint64_t kLows = 0x0001000100010001ull;
            constexpr uint64_t kTops = 0x8000800080008000ull;
            const uint64_t firsts = kLows * first, seconds = kLows * second;
            for (; uint64_t{at} + 3 <= last; at += 4) {
                uint64_t a, b;
                std::memcpy(&a, data + at, sizeof a);
                std::memcpy(&b, data + at + 1, sizeof b);
                const uint64_t x = (a ^ firsts) | (b ^ seconds);
                const uint64_t zero = (x - kLows) & ~x & kTops;
                if (zero == 0) continue;
                const uint32_t low = uint32_t(zero);
                return at + (low != 0 ? uint32_t(std::countr_zero(low)) / 16
                                      : 2 + uint32_t(std::countr_zero(uint32_t(zero >> 32))) / 16);
            }
        }
        while (at <= last && !(data[at] == first && data[at + 1] == second)) ++at;
        return at;
    }

    const In& in_;
    const StartFilter& filter_;
    uint32_t occurrence_ = 0;
    bool found_ = false;
};

template <typename In>
SearchResult search(Backtracker& bt, In in, uint32_t start, bool sticky, StepScope scope) {
    if (start > in.length) return {};
    auto attempt = [&](uint32_t pos, SearchResult& out) {
        StepBudget& budget = bt.budget();
        const uint64_t left = budget.chunk + budget.reserve;
        const RunResult r = run_at(bt, in, pos);
        if (r.matched) out = {true, pos, r.end};
        if (!r.matched && scope == StepScope::EachStart && budget.status == BudgetStatus::Running) {
            budget.reserve = left - budget.chunk;
        }
        return r.matched || budget.status != BudgetStatus::Running;
    };
    SearchResult out;
    if (sticky) {
        attempt(start, out);
        return out;
    }
    const StartFilter& filter = bt.program().start_filter;
    const uint32_t length = in.length;
    // Programs that read by code point have no literal, so every input here
    // steps one unit at a time.
    const bool gated = !filter.literal.empty();
    // A subject of bytes holds no unit from 128 on, so no match.
    if constexpr (std::is_same_v<In, ByteInput>) {
        if (gated && !filter.literal_ascii) return out;
    }
    LiteralGate<In> gate(in, filter);
    constexpr uint32_t kNone = LiteralGate<In>::kNone;
    switch (filter.kind) {
        case StartFilter::Kind::SubjectStart:
            if (start == 0 && (!gated || gate.next(0) == 0)) attempt(0, out);
            return out;
        case StartFilter::Kind::LineStart:
            for (uint32_t pos = start; pos <= length; pos = next_position(in, pos)) {
                if (pos != 0 && !is_line_terminator(unit(in, pos - 1))) {
                    // On to the unit after the next line terminator.
                    while (pos < length && !is_line_terminator(unit(in, pos))) ++pos;
                    if (pos >= length) break;
                    ++pos;
                }
                if (gated) {
                    const uint32_t next = gate.next(pos);
                    if (next == kNone) return out;
                    if (next != pos) {
                        pos = next - 1;
                        continue;
                    }
                }
                if (attempt(pos, out)) return out;
                if (pos == length) break;
            }
            return out;
        case StartFilter::Kind::FirstUnit: {
            // A try at an anchor's position: false when the search is over.
            auto at_anchor = [&](uint32_t pos) {
                if (gated) {
                    const uint32_t next = gate.next(pos);
                    if (next != pos) return next != kNone;
                }
                return !attempt(pos, out);
            };
            uint32_t from = start;
            if (filter.at_start && start == 0) {
                if (!at_anchor(0)) return out;
                if (length == 0) return out;
                from = next_position(in, 0);
            }
            // Below this position the current run is known to end before a unit
            // that can follow it.
            uint32_t run_end = 0;
            for (uint32_t pos = from; pos < length; pos = next_position(in, pos)) {
                if constexpr (std::is_same_v<In, Utf16Input>) {
                    if (!filter.first.admits(unit(in, pos))) continue;
                } else {
                    pos = next_admitted(filter, in, pos);
                    if (pos >= length) break;
                }
                const uint32_t u = unit(in, pos);
                if constexpr (std::is_same_v<In, ByteInput>) {
                    if (filter.skip_runs && pos >= run_end && filter.run.contains(u)) {
                        uint32_t end = pos + 1;
                        while (end < length && filter.run.contains(in.data[end])) ++end;
                        if (end >= length || !filter.after_run.admits(in.data[end])) {
                            pos = end - 1;  // on to the unit after the run
                            continue;
                        }
                        run_end = end;
                    }
                }
                if (gated) {
                    const uint32_t next = gate.next(pos);
                    if (next == kNone) return out;
                    if (next != pos) {
                        pos = next - 1;
                        continue;
                    }
                }
                if (attempt(pos, out)) return out;
            }
            if (filter.at_end) at_anchor(length);
            return out;
        }
        case StartFilter::Kind::Anywhere:
            break;
    }
    for (uint32_t pos = start;; pos = next_position(in, pos)) {
        if (gated) {
            pos = gate.next(pos);
            if (pos == kNone) return out;
        }
        if (attempt(pos, out) || pos >= length) return out;
    }
}

}  // namespace

SearchResult regex_search_bytes(Backtracker& bt, ByteInput in, uint32_t start, bool sticky,
                                StepScope scope) noexcept {
    return search(bt, in, start, sticky, scope);
}
namespace {

// Whether `text` holds the units of `literal` (each below 128) one after
// another at some position from `from` on. The first two are looked for
// together, sixteen positions at a time where the machine compares sixteen
// bytes in one step: the first alone can be common in a text where the pair
// is rare (a quote in JSON).
bool holds_ascii_literal(const uint8_t* data, uint32_t length, uint32_t from,
                         const std::vector<uint16_t>& literal) {
    const uint32_t n = static_cast<uint32_t>(literal.size());
    if (length < n || from > length - n) return false;
    const uint32_t last = length - n;
    const auto rest_matches = [&](uint32_t at) {
        uint32_t k = 1;
        while (k < n && data[at + k] == literal[k]) ++k;
        return k == n;
    };
    if (n == 1) return std::memchr(data + from, literal[0], last - from + 1) != nullptr;
    const uint8_t first = static_cast<uint8_t>(literal[0]);
    const uint8_t second = static_cast<uint8_t>(literal[1]);
    uint32_t at = from;
#ifdef __SSE2__
    // The byte after `last` is in the text: each load of sixteen at at + 1
    // ends inside it.
    const __m128i firsts = _mm_set1_epi8(static_cast<char>(first));
    const __m128i seconds = _mm_set1_epi8(static_cast<char>(second));
    for (; uint64_t{at} + 15 <= last; at += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1));
        unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(a, firsts), _mm_cmpeq_epi8(b, seconds))));
        for (; hits != 0; hits &= hits - 1) {
            if (rest_matches(at + uint32_t(std::countr_zero(hits)))) return true;
        }
    }
#endif
    for (; at <= last; ++at) {
        if (data[at] == first && data[at + 1] == second && rest_matches(at)) return true;
    }
    return false;
}

}  // namespace

bool regex_literal_missing(const RegexProgram& program, const uint8_t* text,
                           uint32_t length) noexcept {
    const StartFilter& filter = program.start_filter;
    if (filter.literal.empty() || !filter.literal_ascii) return false;
    // A unit's byte offset is never below its index, so an occurrence at or
    // past the least offset of the literal among the units lies at or past
    // it among the bytes too.
    return !holds_ascii_literal(text, length, filter.literal_min, filter.literal);
}
SearchResult regex_search_utf16(Backtracker& bt, Utf16Input in, uint32_t start, bool sticky,
                                StepScope scope) noexcept {
    return search(bt, in, start, sticky, scope);
}
SearchResult regex_search_ucs2(Backtracker& bt, Ucs2Input in, uint32_t start, bool sticky,
                               StepScope scope) noexcept {
    return search(bt, in, start, sticky, scope);
}

}  // namespace korva::regex_engine
