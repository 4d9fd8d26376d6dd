#pragma once
// Tag numbers: the known HTML, SVG and MathML tag names by number, any other
// name as kTagUnknown.
#include <cstdint>
#include <string_view>

#include "vireolay/html_parser/mod.h"

namespace vireolay::html_parser::tag {

inline constexpr uint32_t kUnknown = 153;  // any name not in the table
inline constexpr uint32_t kLast = 154;     // a bound that no node carries

// A few numbers that the parser names in its own code.
enum : uint32_t {
  kHtml = 0,
  kHead = 1,
  kTitle = 2,
  kStyle = 6,
  kScript = 7,
  kNoscript = 8,
  kTemplate = 9,
  kBody = 10,
  kP = 25,
  kA = 39,
  kDiv = 38,
  kBr = 66,
  kSvg = 93,
  kMath = 84,
  kTextarea = 116,
  kPlaintext = 137,
  kXmp = 134,
  kIframe = 73,
  kNoembed = 136,
  kNoframes = 131,
};

// The name of a tag number (empty for kUnknown and kLast); a number above
// kLast stops the process.
std::string_view name(uint32_t tag);

// The number of a lower-case name, compared exactly; kUnknown when the name
// is empty or not in the table.
uint32_t lookup(std::string_view lower_case_name);

// Narrows the span of a tag as written ("<name ...>" or "</name ...>") to the
// span of its name, which keeps its letter case. An absent span is returned
// unchanged.
SourceSpan name_span_in_source(std::string_view source, SourceSpan span);

}  // namespace vireolay::html_parser::tag
