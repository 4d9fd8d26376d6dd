// Rewrites of the intermediate form between parsing and emission.
#pragma once

#include <cstdint>

#include "korva/regex_engine/ir.h"

namespace korva::regex_engine {

// Runs the passes in order, each repeated until a whole walk changes nothing:
// small brackets to code-point lists, sequence flattening, unrolling of small
// loop minimums, single-character loops, removal of empty nodes, folding of
// parts that never match.
void optimize_ir(RegexIr& ir) noexcept;

// Whether the subtree holds no loop, visiting at most `budget` nodes.
bool loop_free_within_budget(const RegexNode& node, uint32_t budget) noexcept;
bool contains_capture_group(const RegexNode& node) noexcept;
// Whether every match of the subtree reads at least one character, visiting
// at most `budget` nodes (false once they run out).
bool always_reads_within_budget(const RegexNode& node, uint32_t budget) noexcept;
// A CharSet without code points, or a Bracket that admits no character.
bool never_matches(const RegexNode& node) noexcept;

}  // namespace korva::regex_engine
