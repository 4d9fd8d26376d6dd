// A small local driver standing in for the RegExp builtins: compiles a
// hand-built tree and searches a subject through the engine's search entry,
// picking the subject kind the way the exec driver does.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korva/regex_engine/backtracker.h"
#include "korva/regex_engine/emitter.h"
#include "korva/regex_engine/parser.h"
#include "korva/regex_engine/search.h"
#include "korva/regex_engine/tests/builders.h"

namespace korva::regex_engine::test {

// Adds the goal node itself, so callers pass the pattern alone. An error from the back end ends
// the process here, so the returned pointer is never null, unlike that of compile_pattern.
inline std::shared_ptr<const RegexProgram> compile_tree(RegexNode pattern, RegexFlags flags = {}) {
    RegexIr ir{seq_of(std::move(pattern), goal()), flags};
    auto program = compile_regex_back_end(ir);
    if (!program) {
        std::fprintf(stderr, "compile_tree: %s\n", program.error().c_str());
        std::abort();
    }
    return std::make_shared<const RegexProgram>(std::move(*program));
}

// Compiles pattern text through the compile entry; nothing on an error, whose
// text goes to `error` when given.
inline std::shared_ptr<const RegexProgram> compile_pattern(std::string_view pattern,
                                                           uint8_t flag_byte,
                                                           std::string* error = nullptr) {
    auto program = regex_parse_pattern(pattern, flag_byte);
    if (!program) {
        if (error) *error = program.error();
        return nullptr;
    }
    return std::make_shared<const RegexProgram>(std::move(*program));
}

// The same program with the start filter and the guards taken out: every
// position and every branch is tried.
inline std::shared_ptr<const RegexProgram> without_search_tables(const RegexProgram& program) {
    // The copy is edited in place and the argument stays as it was, so one test can run both forms
    // and compare their results.
    RegexProgram plain = program;
    plain.start_filter = StartFilter{};
    for (Insn& insn : plain.instructions) {
        if (insn.kind() == InsnKind::Alt) insn.as<insn::Alt>().guard = kNoGuard;
        if (insn.kind() == InsnKind::Loop1CharBody) insn.as<insn::Loop1CharBody>().guard = kNoGuard;
    }
    return std::make_shared<const RegexProgram>(std::move(plain));
}

// An empty match has two readings: the search found nothing, or the budget stopped it. Look at
// status before taking it as no match.
struct ExecResult {
    BudgetStatus status = BudgetStatus::Running;
    std::optional<RegexMatch> match;
    uint64_t steps_used = 0;
};

// Adds both parts of the budget, so a transfer from reserve to chunk during a run does not count
// as steps used.
inline uint64_t steps_left(const StepBudget& b) {
    return b.chunk + b.reserve;
}

// With `kept` the matcher is reset and used again, which lets a test run several searches on one
// Backtracker; otherwise a fresh one lives for this call.
inline ExecResult exec(const std::shared_ptr<const RegexProgram>& program,
                       const std::u16string& subject, uint32_t start = 0, bool sticky = false,
                       StepBudget budget = {}, StepScope scope = StepScope::Search,
                       Backtracker* kept = nullptr) {
    ExecResult result;
    const uint64_t initial = steps_left(budget);
    const bool unicode = program->flags.unicode || program->flags.unicode_sets;
    std::optional<Backtracker> fresh;
    if (kept) {
        kept->reset(*program, budget);
    } else {
        fresh.emplace(program, budget);
    }
    Backtracker& bt = kept ? *kept : *fresh;
    const uint32_t length = static_cast<uint32_t>(subject.size());
    bool ascii = true;
    for (char16_t u : subject) ascii = ascii && u < 128;
    // Narrows each unit to a byte, which loses nothing when the subject is ASCII. In the other
    // cases the vector is built but not read.
    std::vector<uint8_t> bytes(subject.begin(), subject.end());

    // A Unicode search must not begin in the middle of a pair: for the units D83D DE00 and start
    // 1, the search starts at 0. The `start < length` test keeps the index in range.
    if (!ascii && unicode && start > 0 && start < length && is_trail_surrogate(subject[start]) &&
        is_lead_surrogate(subject[start - 1])) {
        --start;
    }
    SearchResult found;
    if (ascii) {
        found =
            regex_search_bytes(bt, ByteInput{bytes.data(), length, unicode}, start, sticky, scope);
    } else if (unicode) {
        found = regex_search_utf16(
            bt, Utf16Input{reinterpret_cast<const uint16_t*>(subject.data()), length, true}, start,
            sticky, scope);
    } else {
        found = regex_search_ucs2(
            bt, Ucs2Input{reinterpret_cast<const uint16_t*>(subject.data()), length, false}, start,
            sticky, scope);
    }
    // The search reports just the two ends; the captures are still held in the matcher and are
    // collected here, before a later reset.
    if (found.matched) result.match = bt.build_match(found.start, found.end);
    result.status = bt.budget().status;
    result.steps_used = initial - steps_left(bt.budget());
    return result;
}

// "[start,end) 1=[s,e) 2=unset", or "none", or the stop status.
inline std::string render(const ExecResult& r) {
    // Tested before the match, so a stopped run is not shown as "none".
    if (r.status != BudgetStatus::Running)
        return "stopped " + std::to_string(static_cast<int>(r.status));
    if (!r.match) return "none";
    std::string s = "[" + std::to_string(r.match->start) + "," + std::to_string(r.match->end) + ")";
    // The captures leave out the whole match, so index 0 is printed as group 1.
    for (size_t i = 0; i < r.match->captures.size(); ++i) {
        const RegexCapture& c = r.match->captures[i];
        s += " " + std::to_string(i + 1) + "=";
        s +=
            c.present ? "[" + std::to_string(c.start) + "," + std::to_string(c.end) + ")" : "unset";
    }
    return s;
}

// Widens char by char without decoding UTF-8, so the text must be ASCII.
inline std::u16string ascii16(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

}  // namespace korva::regex_engine::test
