#include "vireolay/css_parser/rules.h"

namespace vireolay::css_parser {
namespace {

// Appends `record` to a prelude, grouping "(", "[" and function tokens.
void append_to_prelude(ComponentValueStream& stream, ComponentValue record, CssRule& rule) {
  if (record.kind == css_kind::kLeftParen || record.kind == css_kind::kLeftBracket) {
    rule.prelude.push_back(consume_simple_block(stream, record.kind));
  } else if (record.kind == css_kind::kFunctionToken) {
    rule.prelude.push_back(consume_function(stream, record));
  } else {
    rule.prelude.push_back(std::move(record));
  }
}

// When `record` opens or is a "{" block, makes it the rule's block.
bool take_block(ComponentValueStream& stream, ComponentValue& record, CssRule& rule) {
  if (record.kind == css_kind::kLeftBrace) {
    rule.block = consume_simple_block(stream, record.kind);
    return true;
  }
  if (record.kind == css_kind::kBraceBlock) {
    rule.block = std::move(record);
    return true;
  }
  return false;
}

}  // namespace

CssRule consume_at_rule(ComponentValueStream& stream) {
  CssRule rule;
  rule.is_at_rule = true;
  rule.name = stream.next().text;
  while (true) {
    ComponentValue record = stream.next();
    if (record.kind == css_kind::kSemicolon || record.kind == css_kind::kEnd) return rule;
    if (take_block(stream, record, rule)) return rule;
    append_to_prelude(stream, std::move(record), rule);
  }
}

std::optional<CssRule> consume_qualified_rule(ComponentValueStream& stream) {
  CssRule rule;
  while (true) {
    ComponentValue record = stream.next();
    if (record.kind == css_kind::kEnd) return std::nullopt;
    if (take_block(stream, record, rule)) return rule;
    append_to_prelude(stream, std::move(record), rule);
  }
}

std::optional<CssRule> next_rule(ComponentValueStream& stream, bool top_level) {
  while (true) {
    const int32_t kind = stream.peek_kind();
    if (kind == css_kind::kEnd) return std::nullopt;
    if (kind == css_kind::kWhitespace) {
      stream.next();
    } else if (top_level && (kind == css_kind::kCdo || kind == css_kind::kCdc)) {
      stream.next();
    } else if (kind == css_kind::kAtKeyword) {
      return consume_at_rule(stream);
    } else if (auto rule = consume_qualified_rule(stream)) {
      return rule;
    }
  }
}

std::vector<CssRule> consume_rule_list(ComponentValueStream& stream, bool top_level) {
  std::vector<CssRule> rules;
  while (std::optional<CssRule> rule = next_rule(stream, top_level)) rules.push_back(std::move(*rule));
  return rules;
}

}  // namespace vireolay::css_parser
