// The backtracking matcher: runs a program against one subject at one start
// position with an explicit backtrack stack under a step budget.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "korva/regex_engine/budget.h"
#include "korva/regex_engine/program.h"
#include "korva/regex_engine/subject.h"

namespace korva::regex_engine {

struct LoopData {
    uint32_t iters = 0;  // iterations begun
    uint32_t entry = 0;  // position at which the latest iteration began
};

inline constexpr uint32_t kUnsetPosition = 0xFFFFFFFFu;

struct GroupData {
    uint32_t start = kUnsetPosition;
    uint32_t end = kUnsetPosition;
    bool captured() const { return start != kUnsetPosition && end != kUnsetPosition; }
};

enum class BacktrackKind : uint8_t {
    Exhausted,
    Resume,
    RestoreLoop,
    RestoreGroup,
    EnterNonGreedyLoop,
    GreedyCharLoop,
    NonGreedyCharLoop,
};

// One fixed-size entry; the fields mean, by kind:
//   Resume: a = ip, b = pos
//   RestoreLoop: a = iters, b = entry, id = loop id
//   RestoreGroup: a = start, b = end, id = group index
//   EnterNonGreedyLoop: a = iters, b = pos, c = ip of the EnterLoop, d = saved entry
//   GreedyCharLoop, NonGreedyCharLoop: a = continuation ip, b = min position, c = max position,
//     d = the loop's guard
struct BacktrackEntry {
    BacktrackKind kind;
    uint16_t id;
    uint32_t a;
    uint32_t b;
    uint32_t c;
    uint32_t d;
};

// The backtrack stack: a growable array whose push stays inline.
class EntryStack {
  public:
    void push(const BacktrackEntry& e) {
        if (size_ == capacity_) [[unlikely]]
            grow();
        buffer_[size_++] = e;
    }
    BacktrackEntry& back() { return buffer_[size_ - 1]; }
    void pop_back() { --size_; }
    void truncate(size_t n) { size_ = n; }
    void clear() { size_ = 0; }
    // Frees the buffer when it holds more than `entries`.
    void release_above(size_t entries);
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }

  private:
    void grow();
    std::unique_ptr<BacktrackEntry[]> buffer_;
    size_t capacity_ = 0;
    size_t size_ = 0;
};

struct RegexCapture {
    uint32_t present;  // 1 or 0
    uint32_t start;
    uint32_t end;
    friend bool operator==(const RegexCapture&, const RegexCapture&) = default;
};

struct RegexMatch {
    std::vector<RegexCapture> captures;  // one per group, in group order
    std::vector<std::string> group_names;
    uint32_t start = 0;
    uint32_t end = 0;
};

struct RunResult {
    bool matched;
    uint32_t end;
};

class Backtracker {
  public:
    // Loops zeroed, groups unset, one Exhausted entry on the stack.
    Backtracker(std::shared_ptr<const RegexProgram> program, StepBudget budget) noexcept;

    // Makes the matcher as the constructor leaves it, for `program` and
    // `budget`, keeping its buffers; a stack that grew past `kKeptEntries`
    // is given back. The caller keeps `program` alive while the matcher runs
    // it and builds its match; the matcher holds on to it no longer.
    void reset(const RegexProgram& program, const StepBudget& budget) noexcept {
        // The records past the counts are always clean, so a checked program
        // that needs no more records than the buffers hold takes them as
        // they are.
        if (!program.targets_checked || owner_ || program.loop_count > loops_.size() ||
            program.group_count > groups_.size()) [[unlikely]] {
            take_program(program);
        } else {
            clean_records();
            program_ = &program;
            loop_count_ = program.loop_count;
            group_count_ = program.group_count;
        }
        // In line on both paths: a budget the caller has just made is
        // stored here in place.
        restart(budget);
    }
    static constexpr size_t kKeptEntries = 4096;
    // The same for the program it has.
    void restart(const StepBudget& budget) noexcept {
        clean_records();
        budget_ = budget;
        // Every run leaves the bottom entry, and only it, on the stack.
        if (stack_.size() != 1 || stack_.capacity() > kKeptEntries || !nested_stacks_.empty())
            [[unlikely]]
            restart_stacks();
        lookaround_depth_ = 0;
    }

    // One run from instruction ip at position pos. Without a match the budget's
    // status tells a normal failure (still running) from a stop. The subject
    // comes in registers, not as a record the caller may have just written.
    // The run of each input is instantiated once, in the matcher's own
    // source: a call here goes to it directly, where an out-of-line wrapper
    // would pass the subject on once more (through the stack on 32-bit
    // targets).
    RunResult run_bytes(ByteInput in, uint32_t ip, uint32_t pos) noexcept {
        return run<ByteInput, false>(in, ip, pos);
    }
    RunResult run_utf16(Utf16Input in, uint32_t ip, uint32_t pos) noexcept {
        return run<Utf16Input, false>(in, ip, pos);
    }
    RunResult run_ucs2(Ucs2Input in, uint32_t ip, uint32_t pos) noexcept {
        return run<Ucs2Input, false>(in, ip, pos);
    }

    // The captures of the last successful run, kept in the matcher until the
    // next build_match (its storage is reused); clears the groups.
    const RegexMatch& build_match(uint32_t start, uint32_t end) noexcept;
    // The group records of the last successful run, read in place: valid
    // until the matcher runs or is reset again. A caller that reads its
    // captures once takes them here instead of through build_match.
    const GroupData* groups() const { return groups_.data(); }
    uint32_t group_count() const { return group_count_; }

    StepBudget& budget() { return budget_; }
    const RegexProgram& program() const { return *program_; }
    size_t stack_size() const { return stack_.size(); }

  private:
    template <typename In, bool Backward>
    RunResult run(In in, uint32_t ip, uint32_t pos);
    template <typename In, bool Backward>
    bool unwind(const In& in, uint32_t& ip, uint32_t& pos);
    // Lookahead and lookbehind: the body runs as a nested match with a stack of
    // its own and never backtracks into; answers whether the assertion holds.
    template <typename In>
    bool run_nested(const In& in, bool backward, uint32_t body, uint32_t pos, uint16_t start_group,
                    uint16_t end_group, bool negate);
    bool run_loop(const LoopFields& fields, uint32_t pos, uint32_t enter_ip, uint32_t& next_ip);
    // The characters a single-character loop's body takes from pos: the
    // position after the first `min` in the low half, kUnsetPosition when
    // there are fewer, and the one after at most `max` in the high half.
    // One word comes back in registers on every target (a record of two
    // would come back through memory on 32-bit ones).
    template <typename In, bool Backward>
    uint64_t scan_char_loop(const In& in, uint32_t pos, uint32_t min, uint32_t max,
                            const Insn& body);
    enum class Step : uint8_t { Fail, Advance, Stop };
    template <typename In, bool Backward>
    Step back_reference(const In& in, const insn::BackRef& ref, uint32_t& pos);
    // Whether the unit at pos can begin what follows a guarded instruction.
    template <typename In>
    bool guard_admits(const In& in, uint32_t guard, uint32_t pos) const {
        return pos < in.length && program_->guards[guard].admits(in.data[pos]);
    }
    // Every bracket's index lies inside the table: the program was checked
    // when the matcher took it.
    const BracketEntry& bracket_at(const insn::Bracket& b) const {
        return program_->bracket_table.data()[b.index];
    }
    bool charge(uint64_t n) {
        return charge_steps(budget_, n, static_cast<uint32_t>(stack_.size()));
    }
    void push(const BacktrackEntry& e) { stack_.push(e); }

    // The program change of a reset that checks the program, lets go of the
    // one the matcher was built for and makes room for more records.
    void take_program(const RegexProgram& program) noexcept;
    // Sets the loop and group records the last run may have changed back to
    // the values a run starts from.
    void clean_records() noexcept {
        if (records_dirty_) clean_dirty_records();
    }
    void clean_dirty_records() noexcept;
    // Leaves the bottom entry alone on the stack and gives back the stacks
    // that grew past `kKeptEntries`.
    void restart_stacks() noexcept;

    const RegexProgram* program_;
    // The program the matcher was built for, held until the first reset.
    std::shared_ptr<const RegexProgram> owner_;
    // At least as many records as the program has; those past its counts
    // are always clean.
    std::vector<LoopData> loops_;
    std::vector<GroupData> groups_;
    uint32_t loop_count_;
    uint32_t group_count_;
    RegexMatch match_;
    StepBudget budget_;
    EntryStack stack_;
    // Reused stacks of nested lookaround runs, one per nesting level.
    std::vector<EntryStack> nested_stacks_;
    // The groups each open lookaround run may set, as they were before it,
    // the innermost run's last; empty between runs.
    std::vector<GroupData> saved_groups_;
    uint32_t lookaround_depth_ = 0;
    // Whether the loop and group records may differ from the values a run
    // starts from. A run that fails by unwinding to the bottom entry undoes
    // every change it made; one that matches or stops, or a lookaround body
    // that matched (its entries are dropped), leaves changes behind.
    bool records_dirty_ = false;
};

}  // namespace korva::regex_engine
