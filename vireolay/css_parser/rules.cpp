/*
 * Splits a component-value stream into rules. next_rule skips what may stand between rules, then
 * picks the at-rule or the qualified reader by the kind it peeks at; both hand the prelude and
 * block to read_prelude. Finished preludes leave the stream's scratch stack as they found it, so a
 * reader further out can keep its own records below.
 */
#include "vireolay/css_parser/rules.h"

namespace vireolay::css_parser {
namespace {

// Reads a rule's prelude, grouping "(", "[" and functions, up to its "{"
// block, which becomes the rule's block, or the end of the stream (or, for
// an at-rule, a ";"); answers the kind of what ended it. The prelude gathers
// on the stream's stack and takes a vector of its size.
int32_t read_prelude(ComponentValueStream& stream, CssRule& rule, bool at_rule) {
    std::vector<ComponentValue>& scratch = stream.scratch;
    // Records below base belong to whoever was reading before. Positions are kept as indexes
    // because the stack may reallocate while it grows.
    const size_t base = scratch.size();
    int32_t ended_by = css_kind::kEnd;
    while (true) {
        stream.next_into(scratch.emplace_back());
        // Copied, since the record is popped or replaced below.
        const int32_t kind = scratch.back().kind;
        if (kind == css_kind::kEnd || (at_rule && kind == css_kind::kSemicolon)) {
            scratch.pop_back();
            ended_by = kind;
            break;
        }
        if (kind == css_kind::kLeftBrace) {
            // The block is built from its kind alone, so the opening token must leave the stack
            // first or it would end up in the prelude.
            scratch.pop_back();
            rule.block = consume_simple_block(stream, kind);
            ended_by = css_kind::kBraceBlock;
            break;
        }
        // A stream of grouped values delivers the whole block as one record.
        if (kind == css_kind::kBraceBlock) {
            rule.block = std::move(scratch.back());
            scratch.pop_back();
            ended_by = kind;
            break;
        }
        if (kind == css_kind::kLeftParen || kind == css_kind::kLeftBracket ||
            kind == css_kind::kFunctionToken)
            group_top(stream);
    }
    rule.prelude.reserve(rule.prelude.size() + (scratch.size() - base));
    for (size_t i = base; i < scratch.size(); ++i) rule.prelude.push_back(std::move(scratch[i]));
    scratch.resize(base);
    return ended_by;
}

}  // namespace

CssRule consume_at_rule(ComponentValueStream& stream) {
    CssRule rule;
    rule.is_at_rule = true;
    rule.name = stream.next().text;
    read_prelude(stream, rule, true);
    return rule;
}

std::optional<CssRule> consume_qualified_rule(ComponentValueStream& stream) {
    CssRule rule;
    // Only the end of the stream leaves a qualified rule without a block; the prelude read so far
    // is dropped.
    if (read_prelude(stream, rule, false) == css_kind::kEnd) return std::nullopt;
    return rule;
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
            // When no rule came back the stream is at its end, so the next turn of the loop
            // returns none.
            return rule;
        }
    }
}

std::vector<CssRule> consume_rule_list(ComponentValueStream& stream, bool top_level) {
    std::vector<CssRule> rules;
    while (std::optional<CssRule> rule = next_rule(stream, top_level))
        rules.push_back(std::move(*rule));
    return rules;
}

}  // namespace vireolay::css_parser
