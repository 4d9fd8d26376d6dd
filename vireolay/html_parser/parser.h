#pragma once
// Tree construction's helpers that callers and tests reach directly: the
// document mode and the validity check of a DOCTYPE. The parse entry itself
// is html_parser::parse (mod.h).
#include <cstdint>

#include "vireolay/html_parser/tokenizer.h"

namespace vireolay::html_parser {

enum : uint32_t { kNoQuirks = 0, kQuirks = 1, kLimitedQuirks = 2 };

// The document mode that a DOCTYPE sets.
uint32_t compute_document_mode(const DoctypeData& doctype);

// False for a DOCTYPE that HTML does not accept (which tree construction
// records as a parse error; the mode is not affected).
bool check_doctype(const DoctypeData& doctype);

// The parser stops once more open elements than this are on its stack.
inline constexpr uint32_t kMaxOpenElements = 400;
// Cloning may cost this much beyond the source length before the parser stops.
inline constexpr uint32_t kCloneBudgetSlack = 1048576;
// What a clone costs beyond the length of its start tag.
inline constexpr uint32_t kCloneCost = 128;

}  // namespace vireolay::html_parser
