// The compiled form of one regular expression: its instructions, the bracket
// table and the counts the matcher sizes its records by. Immutable once the
// emitter has built it; shared read-only by every match of the RegExp.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "korva/regex_engine/code_point_set.h"
#include "korva/regex_engine/ir.h"

namespace korva::regex_engine {

inline constexpr uint32_t kUnboundedIters = 0xFFFFFFFFu;
inline constexpr uint32_t kNoGuard = 0xFFFFFFFFu;

// 128 membership bits: code unit c < 128 is a member when bit c % 8 of byte
// c / 8 is set.
struct AsciiBitmap {
    uint8_t bytes[16] = {};
    bool contains(uint32_t c) const { return c < 128 && (bytes[c >> 3] >> (c & 7) & 1) != 0; }
    void set(uint32_t c) { bytes[c >> 3] = static_cast<uint8_t>(bytes[c >> 3] | (1u << (c & 7))); }
};

struct BracketEntry {
    CodePointSet ranges;
    bool invert = false;
    // The answer for each code point below 128, inversion included.
    AsciiBitmap ascii;
};

struct LoopFields {
    uint16_t loop_id = 0;
    uint32_t min_iters = 0;
    uint32_t max_iters = kUnboundedIters;
    bool greedy = true;
    uint32_t exit = 0;  // index after the loop's LoopAgain
};

namespace insn {
struct Goal {};
struct Char {
    uint32_t code_point;
};
struct StartOfLine {
    bool multiline;
};
struct EndOfLine {
    bool multiline;
};
struct MatchAny {};
struct MatchAnyExceptLineTerminator {};
struct EnterLoop {
    LoopFields fields;
};
struct LoopAgain {
    uint32_t begin;  // index of the loop's EnterLoop
};
struct Loop1CharBody {
    uint32_t min_iters;
    uint32_t max_iters;
    bool greedy;
    // Into the guard table: the first units of the continuation, which lets a
    // greedy loop give back characters at once down to a position from which
    // the continuation can go on.
    uint32_t guard = kNoGuard;
};
struct Jump {
    uint32_t target;
};
struct Alt {
    uint32_t secondary;
    // Into the guard table: the first units of the primary branch; before any
    // other unit the secondary branch is taken at once.
    uint32_t guard = kNoGuard;
};
struct BeginCaptureGroup {
    uint16_t group;
};
struct EndCaptureGroup {
    uint16_t group;
};
struct ResetCaptureGroup {
    uint16_t group;
};
struct BackRef {
    uint32_t group;  // 0-based group index
    bool icase;
};
struct Bracket {
    uint32_t index;  // into bracket_table
};
struct AsciiBracket {
    AsciiBitmap bitmap;
};
struct Lookaround {
    bool negate;
    uint16_t start_group;
    uint16_t end_group;
    uint32_t continuation;  // index after the body's Goal
};
struct Lookahead : Lookaround {};
struct Lookbehind : Lookaround {};
struct WordBoundary {
    bool invert;
};
struct WordBoundaryUnicodeICase {
    bool invert;
};
struct CharSet {
    uint32_t code_points[4];
};
struct JustFail {};
}  // namespace insn

enum class InsnKind : uint8_t {
    Goal,
    Char,
    StartOfLine,
    EndOfLine,
    MatchAny,
    MatchAnyExceptLineTerminator,
    EnterLoop,
    LoopAgain,
    Loop1CharBody,
    Jump,
    Alt,
    BeginCaptureGroup,
    EndCaptureGroup,
    ResetCaptureGroup,
    BackRef,
    Bracket,
    AsciiBracket,
    Lookahead,
    Lookbehind,
    WordBoundary,
    WordBoundaryUnicodeICase,
    CharSet,
    JustFail,
};

// One instruction; the alternatives follow InsnKind's order.
struct Insn {
    using Data =
        std::variant<insn::Goal, insn::Char, insn::StartOfLine, insn::EndOfLine, insn::MatchAny,
                     insn::MatchAnyExceptLineTerminator, insn::EnterLoop, insn::LoopAgain,
                     insn::Loop1CharBody, insn::Jump, insn::Alt, insn::BeginCaptureGroup,
                     insn::EndCaptureGroup, insn::ResetCaptureGroup, insn::BackRef, insn::Bracket,
                     insn::AsciiBracket, insn::Lookahead, insn::Lookbehind, insn::WordBoundary,
                     insn::WordBoundaryUnicodeICase, insn::CharSet, insn::JustFail>;
    Data data;

    template <typename T>
    requires(!std::is_same_v<std::decay_t<T>, Insn>) Insn(T&& value)
        : data(std::forward<T>(value)) {}  // NOLINT: implicit by design

    InsnKind kind() const { return static_cast<InsnKind>(data.index()); }
    template <typename T>
    T& as() {
        return std::get<T>(data);
    }
    template <typename T>
    const T& as() const {
        return std::get<T>(data);
    }
};

// The kind name and fields of an instruction, for messages and tests.
std::string describe_insn(const Insn& insn);

// The units that can come first in a match from some instruction on, read
// forward: those below 128 one by one, the others together.
struct FirstUnits {
    AsciiBitmap ascii;
    bool beyond = false;  // units from 128 on
    bool admits(uint32_t unit) const { return unit < 128 ? ascii.contains(unit) : beyond; }
};

// Where a match of a program can begin.
struct StartFilter {
    enum class Kind : uint8_t {
        Anywhere,      // also with an empty match: every position is tried
        FirstUnit,     // only before a unit of `first`, and where `at_start` and `at_end` say
        LineStart,     // only at 0 or after a line terminator (a leading ^ with m)
        SubjectStart,  // only at 0 (a leading ^ without m)
    };
    Kind kind = Kind::Anywhere;
    FirstUnits first;
    // FirstUnit only: a match can also begin at 0 whatever unit is there
    // (a way to it passes a ^ without m before reading), or at the subject's
    // end (a way passes a $ first).
    bool at_start = false;
    bool at_end = false;
    // `first` by unit value below 256 (from 128 on: `beyond`), for the scan
    // of subjects that are one unit per character; and the one unit below
    // 128 that every match begins with when there is only one and none from
    // 128 on (kNoSoleUnit otherwise).
    static constexpr uint16_t kNoSoleUnit = 0xFFFF;
    std::array<bool, 256> first_table{};
    uint16_t sole_first = kNoSoleUnit;
    // With `skip_runs` (FirstUnit only): every match begins with a run of
    // `run` characters (below 128) followed by a unit of `after_run`, and no
    // character of `run` is in `after_run`. A match that starts inside a run
    // can then only end its run where the run ends, so a run not followed by a
    // unit of `after_run` holds no start position. Used for byte subjects.
    bool skip_runs = false;
    AsciiBitmap run;
    FirstUnits after_run;
    // Units that every match holds, one after another, at an offset from its
    // start between `literal_min` and `literal_max` (kUnboundedIters: any
    // offset from the minimum on). A search looks for the next occurrence
    // first and passes over the start positions it rules out. Empty when the
    // program has no such units before its end, and for programs that read by
    // code point.
    std::vector<uint16_t> literal;
    uint32_t literal_min = 0;
    uint32_t literal_max = 0;
    // Every unit of `literal` is below 128. A subject of bytes holds no other
    // unit, so it cannot hold a literal without this.
    bool literal_ascii = false;
};

struct RegexProgram {
    std::vector<Insn> instructions;
    std::vector<BracketEntry> bracket_table;
    // Empty, or one entry per capture group (empty text for an unnamed one).
    std::vector<std::string> group_names;
    uint32_t loop_count = 0;
    uint32_t group_count = 0;
    RegexFlags flags;
    // Worked out by the back end once the instructions are final.
    StartFilter start_filter;
    std::vector<FirstUnits> guards;
    // Set by the back end when target_fault finds none.
    bool targets_checked = false;
};

// How a run can leave an instruction for another one.
enum class Successor : uint8_t {
    Next,            // the instruction after one that falls through
    Branch,          // a Jump's target, an Alt's secondary
    LoopBody,        // an EnterLoop's first body instruction
    LoopExit,        // an EnterLoop's exit
    LoopBegin,       // a LoopAgain's EnterLoop
    CharLoopBody,    // a Loop1CharBody's body, read by the loop but never run
    CharLoopNext,    // the instruction after a Loop1CharBody's body
    LookaroundBody,  // the first instruction of a lookaround's body
    LookaroundNext,  // a lookaround's continuation
};

// Calls f(successor, index) for each index a run can reach from the
// instruction at ip; none for Goal and JustFail. The indexes are not checked
// against the program's size (see target_fault).
template <typename F>
void for_each_successor(const Insn& insn, uint32_t ip, F&& f) {
    const uint64_t next = uint64_t{ip} + 1;
    switch (insn.kind()) {
        case InsnKind::Goal:
        case InsnKind::JustFail:
            return;
        case InsnKind::Jump:
            f(Successor::Branch, uint64_t{insn.as<insn::Jump>().target});
            return;
        case InsnKind::Alt:
            f(Successor::Next, next);
            f(Successor::Branch, uint64_t{insn.as<insn::Alt>().secondary});
            return;
        case InsnKind::EnterLoop:
            f(Successor::LoopBody, next);
            f(Successor::LoopExit, uint64_t{insn.as<insn::EnterLoop>().fields.exit});
            return;
        case InsnKind::LoopAgain:
            f(Successor::LoopBegin, uint64_t{insn.as<insn::LoopAgain>().begin});
            return;
        case InsnKind::Loop1CharBody:
            f(Successor::CharLoopBody, next);
            f(Successor::CharLoopNext, next + 1);
            return;
        case InsnKind::Lookahead:
            f(Successor::LookaroundBody, next);
            f(Successor::LookaroundNext, uint64_t{insn.as<insn::Lookahead>().continuation});
            return;
        case InsnKind::Lookbehind:
            f(Successor::LookaroundBody, next);
            f(Successor::LookaroundNext, uint64_t{insn.as<insn::Lookbehind>().continuation});
            return;
        case InsnKind::Char:
        case InsnKind::StartOfLine:
        case InsnKind::EndOfLine:
        case InsnKind::MatchAny:
        case InsnKind::MatchAnyExceptLineTerminator:
        case InsnKind::BeginCaptureGroup:
        case InsnKind::EndCaptureGroup:
        case InsnKind::ResetCaptureGroup:
        case InsnKind::BackRef:
        case InsnKind::Bracket:
        case InsnKind::AsciiBracket:
        case InsnKind::WordBoundary:
        case InsnKind::WordBoundaryUnicodeICase:
        case InsnKind::CharSet:
            f(Successor::Next, next);
            return;
    }
}

// What is wrong, or none, unless every index at which a run can go on lies
// inside the program (the next instruction after each one that falls
// through, and each jump, loop exit, loop begin, loop body and
// continuation) and every bracket's index inside its table. The matcher
// reads instructions and brackets without a bounds check, so it takes no
// program with a fault.
const char* target_fault(const RegexProgram& program);
// Stops the process on a program with a fault.
void check_targets(const RegexProgram& program);

}  // namespace korva::regex_engine
