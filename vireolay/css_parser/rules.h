#pragma once

// Rule lists, at-rules and qualified rules read from a component-value
// stream of plain tokens or of values already grouped.

#include <optional>
#include <string>
#include <vector>

#include "vireolay/css_parser/component_values.h"

namespace vireolay::css_parser {

struct CssRule {
    std::string name;                     // at-rule name without "@"; empty for a qualified rule
    std::vector<ComponentValue> prelude;  // up to the block or ";", grouped
    ComponentValue block;                 // the "{" block; kind 0 when there is none
    bool is_at_rule = false;
};

// The rules of a sheet (`top_level`) or of an at-rule's block.
std::vector<CssRule> consume_rule_list(ComponentValueStream& stream, bool top_level);

// The next rule of such a list, for a reader that handles each rule before
// it reads the next; none once the stream has ended.
std::optional<CssRule> next_rule(ComponentValueStream& stream, bool top_level);

// The at-rule whose at-keyword is the stream's next record.
CssRule consume_at_rule(ComponentValueStream& stream);

// A qualified rule; none when the input ends before its block.
std::optional<CssRule> consume_qualified_rule(ComponentValueStream& stream);

}  // namespace vireolay::css_parser
