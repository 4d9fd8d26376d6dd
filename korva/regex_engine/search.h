// The walk over start positions of one execution of a program: one run per
// start position, from a start index to the end of the subject, until a match
// or a stop of the budget. A start filter, worked out once per program,
// skips the positions at which no match can begin.
#pragma once

#include <cstdint>

#include "korva/regex_engine/backtracker.h"
#include "korva/regex_engine/program.h"
#include "korva/regex_engine/subject.h"

namespace korva::regex_engine {

// The filter of a program, from the instructions that can run before its
// first character is read.
StartFilter compute_start_filter(const RegexProgram& program) noexcept;
// Sets the start filter and the guards of the alternatives and greedy
// single-character loops that read forward; run once the instructions are
// final.
void compute_search_tables(RegexProgram& program) noexcept;

struct SearchResult {
    bool matched = false;
    uint32_t start = 0;
    uint32_t end = 0;
};

// What one step budget covers: the whole walk over start positions, or each
// run from one start position by itself (a run that fails gives its steps
// back; the interrupt test still comes once per chunk of steps across the
// runs).
enum class StepScope : uint8_t { Search, EachStart };

// Sticky: one run at the start index. Otherwise runs at the start index and
// every later position the filter admits, up to and including the subject
// length; after a failed run of a code-point reading at a lead surrogate
// followed by a trail surrogate the next position is two units on. A start
// index above the length finds nothing. Without a match the budget's status
// tells a normal failure from a stop. The captures of a match are read with
// Backtracker::build_match.
SearchResult regex_search_bytes(Backtracker& bt, ByteInput in, uint32_t start, bool sticky,
                                StepScope scope = StepScope::Search) noexcept;
// Whether the program holds a literal of units below 128 that the text, a
// subject's WTF-8 bytes, does not: such a subject holds it among its units
// neither (the bytes below 128 are its units below 128), so a search that is
// not sticky finds nothing there, from any start, without a run. A sticky
// search makes its one run whatever the literal says.
bool regex_literal_missing(const RegexProgram& program, const uint8_t* text,
                           uint32_t length) noexcept;
SearchResult regex_search_utf16(Backtracker& bt, Utf16Input in, uint32_t start, bool sticky,
                                StepScope scope = StepScope::Search) noexcept;
SearchResult regex_search_ucs2(Backtracker& bt, Ucs2Input in, uint32_t start, bool sticky,
                               StepScope scope = StepScope::Search) noexcept;

}  // namespace korva::regex_engine
