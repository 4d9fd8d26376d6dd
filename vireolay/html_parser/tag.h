#pragma once
// Tag numbers: the known HTML, SVG and MathML tag names by number, any other
// name as kTagUnknown.
#include <cstdint>
#include <string>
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

// The name of an element of the tree whose spans index `source`: the table
// name of a known tag, otherwise the name as written in its start tag (empty
// without one). Foreign names come out as the standard spells them: SVG
// names lower-cased and then given their camel case (foreignObject,
// linearGradient, clipPath, ...), MathML names lower-cased. HTML names of
// unknown tags keep the case as written.
std::string element_name(std::string_view source, const ElementData& element);

// The camel-case spelling of an SVG element name given in lower case, or the
// name itself when SVG spells it in lower case.
std::string_view adjust_svg_name(std::string_view lower_case_name);

}  // namespace vireolay::html_parser::tag
