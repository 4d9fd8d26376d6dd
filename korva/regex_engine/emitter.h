// The compile back end: turns the optimised intermediate form into a program.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "korva/regex_engine/ir.h"
#include "korva/regex_engine/program.h"

namespace korva::regex_engine {

// Program ids of counted loops are 16 bits; ids 0 to 65,534 can be used.
inline constexpr uint32_t kMaxCountedLoops = 65535;
inline constexpr const char* kTooManyLoops = "Regular expression has too many loops";

struct EmitterState {
    RegexProgram program;
    std::vector<std::string> names;  // by group index
    uint32_t next_loop_id = 0;
    bool backwards = false;
    bool too_many_loops = false;
};

// Emits one node tree into the program under construction. Re-entrant: every
// call has its own work stack and shares the rest of the state.
void regex_emit(EmitterState& state, const RegexNode& node) noexcept;

// Builds the program of an optimised intermediate form. Fails only when the
// pattern needs more counted loops than the program can number.
std::expected<RegexProgram, std::string> compile_regex_back_end(const RegexIr& ir) noexcept;

}  // namespace korva::regex_engine
