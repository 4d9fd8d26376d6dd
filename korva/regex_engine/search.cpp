#include "korva/regex_engine/search.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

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

// Walks every path from one instruction up to the instructions that read a
// character, reading forward. Gives up (nothing) when a path can reach Goal
// or a back-reference (which may match empty) without reading, or after
// `limit` instructions.
class FirstUnitWalk {
 public:
  explicit FirstUnitWalk(const RegexProgram& program)
      : program_(program), code_(program.instructions), marks_(code_.size(), 0) {}

  std::optional<FirstUnits> from(uint32_t start, uint32_t limit) {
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
          const BracketEntry& entry = program_.bracket_table[insn.as<insn::Bracket>().index];
          if (entry.invert) {
            for (uint32_t c = 0; c < 128; ++c) {
              if (!entry.ranges.contains(c)) f.ascii.set(c);
            }
            f.beyond = true;
          } else {
            for (const CodePointRange& r : entry.ranges.ranges()) admit_range(f, r.first, r.last);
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
        case InsnKind::StartOfLine:
        case InsnKind::EndOfLine:
        case InsnKind::WordBoundary:
        case InsnKind::WordBoundaryUnicodeICase:
        case InsnKind::BeginCaptureGroup:
        case InsnKind::EndCaptureGroup:
        case InsnKind::ResetCaptureGroup:
          follow(ip + 1);
          break;
        case InsnKind::Lookahead:
          follow(insn.as<insn::Lookahead>().continuation);
          break;
        case InsnKind::Lookbehind:
          follow(insn.as<insn::Lookbehind>().continuation);
          break;
        case InsnKind::Jump:
          follow(insn.as<insn::Jump>().target);
          break;
        case InsnKind::Alt:
          follow(ip + 1);
          follow(insn.as<insn::Alt>().secondary);
          break;
        case InsnKind::EnterLoop: {
          const LoopFields& fields = insn.as<insn::EnterLoop>().fields;
          follow(ip + 1);
          if (fields.min_iters == 0) follow(fields.exit);
          break;
        }
        case InsnKind::LoopAgain: {
          // The iteration read nothing: the loop may begin another one or
          // be left.
          const uint32_t begin = insn.as<insn::LoopAgain>().begin;
          if (begin >= code_.size() || code_[begin].kind() != InsnKind::EnterLoop) return std::nullopt;
          follow(begin + 1);
          follow(code_[begin].as<insn::EnterLoop>().fields.exit);
          break;
        }
        case InsnKind::Loop1CharBody:
          follow(ip + 1);
          if (insn.as<insn::Loop1CharBody>().min_iters == 0) follow(ip + 2);
          break;
        case InsnKind::JustFail:
          break;
      }
    }
    return f;
  }

 private:
  void follow(uint32_t ip) {
    if (ip < code_.size() && marks_[ip] != generation_) {
      marks_[ip] = generation_;
      work_.push_back(ip);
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
  if (std::optional<FirstUnits> first = walk.from(0, kStartFilterLimit)) {
    f.kind = StartFilter::Kind::FirstUnit;
    f.first = *first;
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

}  // namespace

void compute_search_tables(RegexProgram& program) noexcept {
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
  if (program.start_filter.kind == StartFilter::Kind::FirstUnit) find_leading_run(program, program.start_filter);
}

namespace {

template <typename In>
RunResult run_at(Backtracker& bt, const In& in, uint32_t pos) {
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
    if (pos + 1 < in.length && is_lead_surrogate(in.data[pos]) && is_trail_surrogate(in.data[pos + 1])) return pos + 2;
  }
  return pos + 1;
}

template <typename In>
SearchResult search(Backtracker& bt, const In& in, uint32_t start, bool sticky, StepScope scope) {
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
  switch (filter.kind) {
    case StartFilter::Kind::SubjectStart:
      if (start == 0) attempt(0, out);
      return out;
    case StartFilter::Kind::LineStart:
      for (uint32_t pos = start; pos <= length; pos = next_position(in, pos)) {
        if (pos != 0 && !is_line_terminator(unit(in, pos - 1))) {
          // On to the unit after the next line terminator.
          while (pos < length && !is_line_terminator(unit(in, pos))) ++pos;
          if (pos >= length) break;
          ++pos;
        }
        if (attempt(pos, out)) return out;
        if (pos == length) break;
      }
      return out;
    case StartFilter::Kind::FirstUnit: {
      // Below this position the current run is known to end before a unit
      // that can follow it.
      uint32_t run_end = 0;
      for (uint32_t pos = start; pos < length; pos = next_position(in, pos)) {
        const uint32_t u = unit(in, pos);
        if (!filter.first.admits(u)) continue;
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
        if (attempt(pos, out)) return out;
      }
      return out;
    }
    case StartFilter::Kind::Anywhere:
      break;
  }
  for (uint32_t pos = start;; pos = next_position(in, pos)) {
    if (attempt(pos, out) || pos >= length) return out;
  }
}

}  // namespace

SearchResult regex_search_bytes(Backtracker& bt, const ByteInput& in, uint32_t start, bool sticky,
                                StepScope scope) noexcept {
  return search(bt, in, start, sticky, scope);
}
SearchResult regex_search_utf16(Backtracker& bt, const Utf16Input& in, uint32_t start, bool sticky,
                                StepScope scope) noexcept {
  return search(bt, in, start, sticky, scope);
}
SearchResult regex_search_ucs2(Backtracker& bt, const Ucs2Input& in, uint32_t start, bool sticky,
                                StepScope scope) noexcept {
  return search(bt, in, start, sticky, scope);
}

}  // namespace korva::regex_engine
