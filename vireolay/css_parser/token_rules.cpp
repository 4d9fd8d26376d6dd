/*
 * Turns the tokenizer's flat token stream into rules and component values. Records lie in one
 * list: a function or block is followed directly by its contents, and its span counts itself plus
 * those contents, so adding the span steps over the whole group. TextRuleReader groups tokens as
 * it pulls them, holding back at most one; BlockRuleReader cuts rules out of records already
 * grouped; append_component_values copies records into a tree that owns its strings. The rules
 * hand out views into the records, so those must stay unchanged while a rule is in use.
 */
#include "vireolay/css_parser/token_rules.h"

#include <utility>

namespace vireolay::css_parser {
namespace {

bool opens_group(int32_t kind) {
    return kind == css_kind::kLeftParen || kind == css_kind::kLeftBracket ||
           kind == css_kind::kLeftBrace || kind == css_kind::kFunctionToken;
}

}  // namespace

void append_component_values(std::span<const Token> records, const TokenText& texts,
                             bool drop_whitespace, std::vector<ComponentValue>& out) {
    // Counts this level first so that `out` grows at most once here; nested children are counted
    // by their own recursive call.
    size_t count = 0;
    for (size_t i = 0; i < records.size(); i += records[i].span) {
        count += !(drop_whitespace && records[i].kind == css_kind::kWhitespace);
    }
    out.reserve(out.size() + count);
    for (size_t i = 0; i < records.size(); i += records[i].span) {
        const Token& t = records[i];
        if (drop_whitespace && t.kind == css_kind::kWhitespace) continue;
        ComponentValue& value = out.emplace_back();
        value.kind = t.kind;
        value.text.assign(texts.text(t));
        if (css_kind::is_token(t.kind)) {
            value.repr.assign(texts.repr(t));
            value.number = t.number;
            value.number_type = t.number_type;
            value.hash_is_id = t.hash_is_id;
        } else {
            // The contents start right after the opening record: at i = 2 with a span of 4,
            // records 3 to 5 are passed on.
            append_component_values(records.subspan(i + 1, t.span - 1), texts, drop_whitespace,
                                    value.children);
        }
    }
}

namespace {

thread_local std::vector<Token> spare_records;
// A larger list is given back rather than kept for the next reader.
constexpr size_t kKeptRecords = 4096;

}  // namespace

TextRuleReader::TextRuleReader(std::string_view text)
    : tokenizer_(text), records_(std::exchange(spare_records, {})) {
    // The spare list arrives with the last reader's records still in it; clearing drops them but
    // keeps the capacity.
    records_.clear();
}

TextRuleReader::~TextRuleReader() {
    // Of two readers that lived at once, the list with more room ends up as the spare, whichever
    // is destroyed first.
    if (records_.capacity() <= kKeptRecords && records_.capacity() > spare_records.capacity()) {
        spare_records = std::move(records_);
    }
}

bool TextRuleReader::read(Token& out) {
    if (has_lookahead_) {
        has_lookahead_ = false;
        out = lookahead_;
        return out.kind != css_kind::kEnd;
    }
    return tokenizer_.next_token(out);
}

// Reads past the contents of a block or function that is too deep, up to
// the token that closes it, keeping count of what opens inside it.
void TextRuleReader::skip_nested(int32_t closing) {
    // A stack on the heap instead of recursion, so deep input cannot exhaust the call stack. A
    // closer that does not match the innermost opening is passed over: while skipping to ")" in
    // "[)])", the first ")" is ignored because "]" is expected.
    std::vector<int32_t> expected{closing};
    Token t;
    while (!expected.empty()) {
        if (!read(t)) return;
        if (t.kind == expected.back()) {
            expected.pop_back();
        } else if (opens_group(t.kind)) {
            expected.push_back(css_kind::closing_of(t.kind));
        }
    }
}

// The contents up to `closing` (dropped) or the end of the text, at
// `depth` blocks deep, grouped onto the records.
void TextRuleReader::read_contents(int32_t closing, int32_t depth) {
    while (true) {
        // An index, not a reference, because group() appends more records and may move the list.
        const size_t at = records_.size();
        if (!read(records_.emplace_back())) {
            records_.pop_back();
            return;
        }
        // A closing token of another kind is kept as an ordinary record; the end of the text
        // closes everything still open.
        const int32_t kind = records_[at].kind;
        if (kind == closing) {
            records_.pop_back();
            return;
        }
        if (opens_group(kind)) group(at, depth);
    }
}

// The record at `at`, opened `depth` blocks deep, becomes the function or
// block it begins, followed by its contents.
void TextRuleReader::group(size_t at, int32_t depth) {
    // This reference is valid only until the contents are read, which is why the span is set
    // through `records_[at]`. With the opening at 5 and three records of contents the size is 9,
    // so the span is 4.
    Token& opening = records_[at];
    const int32_t closing = css_kind::closing_of(opening.kind);
    if (opening.kind == css_kind::kFunctionToken) {
        opening.kind = css_kind::kFunction;
    } else {
        opening.kind = css_kind::block_of(opening.kind);
        opening.clear_text();
    }
    // Past the limit the contents are read and dropped, leaving an empty group of span 1 with the
    // tokens after it still in step.
    if (depth >= kMaxNesting) {
        skip_nested(closing);
    } else {
        read_contents(closing, depth + 1);
    }
    records_[at].span = static_cast<uint32_t>(records_.size() - at);
}

bool TextRuleReader::read_prelude(TokenRule& rule, bool at_rule) {
    while (true) {
        const size_t at = records_.size();
        if (!read(records_.emplace_back())) {
            records_.pop_back();
            // The text ran out. The prelude is filled in all the same, since next() accepts an
            // at-rule that ends this way.
            rule.prelude = records_;
            return false;
        }
        const int32_t kind = records_[at].kind;
        if (at_rule && kind == css_kind::kSemicolon) {
            records_.pop_back();
            rule.prelude = records_;
            return true;
        }
        if (kind == css_kind::kLeftBrace) {
            records_.pop_back();
            // The brace was popped, so the block's contents begin at `at`, just behind the
            // prelude. Both views are made after reading, because the list may move while it
            // grows.
            read_contents(css_kind::kRightBrace, 1);
            rule.prelude = std::span<const Token>(records_).first(at);
            rule.block = std::span<const Token>(records_).subspan(at);
            rule.has_block = true;
            return true;
        }
        if (opens_group(kind)) group(at, 0);
    }
}

std::optional<TokenRule> TextRuleReader::next(bool top_level) {
    records_.clear();
    // The escaped texts of the rule before are no longer read.
    if (!has_lookahead_) tokenizer_.clear_escaped();
    while (true) {
        if (!has_lookahead_) {
            tokenizer_.next_token(lookahead_);
            has_lookahead_ = true;
        }
        const int32_t kind = lookahead_.kind;
        // The end token stays held, so a further call gives nothing again.
        if (kind == css_kind::kEnd) return std::nullopt;
        if (kind == css_kind::kWhitespace ||
            (top_level && (kind == css_kind::kCdo || kind == css_kind::kCdc))) {
            has_lookahead_ = false;
            continue;
        }
        TokenRule rule;
        if (kind == css_kind::kAtKeyword) {
            name_ = lookahead_;
            has_lookahead_ = false;
            rule.is_at_rule = true;
            read_prelude(rule, true);
            // After the prelude: its escaped texts may have moved the buffer.
            rule.name = texts().text(name_);
            return rule;
        }
        // The first token is still held and becomes the first prelude record. False means the text
        // ended before a "{", and the partial rule is dropped.
        if (read_prelude(rule, false)) return rule;
        records_.clear();
    }
}

std::span<const Token> TextRuleReader::read_block() {
    records_.clear();
    if (!has_lookahead_) tokenizer_.clear_escaped();
    read_contents(css_kind::kEnd, 0);  // no token closes it
    return records_;
}

std::optional<TokenRule> BlockRuleReader::next(bool top_level) {
    const size_t n = records_.size();
    while (position_ < n) {
        const Token& first = records_[position_];
        if (first.kind == css_kind::kWhitespace ||
            (top_level && (first.kind == css_kind::kCdo || first.kind == css_kind::kCdc))) {
            ++position_;
            continue;
        }
        TokenRule rule;
        rule.is_at_rule = first.kind == css_kind::kAtKeyword;
        if (rule.is_at_rule) {
            rule.name = texts_.text(first);
            ++position_;
        }
        const size_t from = position_;
        while (position_ < n) {
            const Token& t = records_[position_];
            if (rule.is_at_rule && t.kind == css_kind::kSemicolon) {
                rule.prelude = records_.subspan(from, position_ - from);
                ++position_;
                return rule;
            }
            if (t.kind == css_kind::kBraceBlock) {
                rule.prelude = records_.subspan(from, position_ - from);
                // For a block at 3 with a span of 5 the contents are records 4 to 7, and reading
                // goes on at 8.
                rule.block = records_.subspan(position_ + 1, t.span - 1);
                rule.has_block = true;
                position_ += t.span;
                return rule;
            }
            position_ += t.span;
        }
        // The block ended: an at-rule without block or ";" still counts; a
        // qualified rule without its block does not.
        if (rule.is_at_rule) {
            rule.prelude = records_.subspan(from, n - from);
            return rule;
        }
    }
    return std::nullopt;
}

std::vector<ComponentValue> to_component_values(std::span<const Token> records,
                                                const TokenText& texts, bool drop_whitespace) {
    std::vector<ComponentValue> out;
    append_component_values(records, texts, drop_whitespace, out);
    return out;
}

}  // namespace vireolay::css_parser
