#pragma once

// Rules read from sheet text as compact token records (no string per
// token): each rule's prelude and block contents are grouped lists of
// records (a function or block followed by its contents), whitespace kept.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_tokenizer/tokenizer.h"

namespace vireolay::css_parser {

using css_tokenizer::Token;
using css_tokenizer::TokenText;

struct TokenRule {
    bool is_at_rule = false;
    std::string_view name;           // at-rule name without "@"
    std::span<const Token> prelude;  // up to the block or ";"
    bool has_block = false;
    std::span<const Token> block;  // the contents of the "{" block
};

// The rules of sheet text, read one at a time: a rule's records and texts
// stay valid until the next rule is read.
class TextRuleReader {
  public:
    // The record list keeps its room from one reader to the next on a
    // thread (a reader made while another lives starts empty).
    explicit TextRuleReader(std::string_view text);
    ~TextRuleReader();
    TextRuleReader(const TextRuleReader&) = delete;
    TextRuleReader& operator=(const TextRuleReader&) = delete;

    // The next rule of a sheet (`top_level`: "<!--" and "-->" are skipped)
    // or of a block; none at the end of the text.
    std::optional<TokenRule> next(bool top_level);
    TokenText texts() const { return tokenizer_.texts(); }

    // The rest of the text as the contents of one block (a declaration
    // list's), grouped as parse_component_values groups it; valid until the
    // next read.
    std::span<const Token> read_block();

  private:
    bool read(Token& out);
    bool read_prelude(TokenRule& rule, bool at_rule);
    void read_contents(int32_t closing, int32_t depth);
    void group(size_t at, int32_t depth);
    void skip_nested(int32_t closing);

    css_tokenizer::Tokenizer tokenizer_;
    Token lookahead_;
    bool has_lookahead_ = false;
    Token name_;
    std::vector<Token> records_;
};

// The rules of a block already read as records (a rule's block contents);
// the rules point into those records.
class BlockRuleReader {
  public:
    BlockRuleReader(std::span<const Token> records, TokenText texts)
        : records_(records), texts_(texts) {}

    std::optional<TokenRule> next(bool top_level);
    TokenText texts() const { return texts_; }

  private:
    std::span<const Token> records_;
    TokenText texts_;
    size_t position_ = 0;
};

// The records as component values, grouped as they are; with
// `drop_whitespace`, whitespace tokens at every depth are left out.
// Appends the records as component values to `out`, as to_component_values
// gives them.
void append_component_values(std::span<const Token> records, const TokenText& texts,
                             bool drop_whitespace, std::vector<ComponentValue>& out);
std::vector<ComponentValue> to_component_values(std::span<const Token> records,
                                                const TokenText& texts, bool drop_whitespace);

}  // namespace vireolay::css_parser
