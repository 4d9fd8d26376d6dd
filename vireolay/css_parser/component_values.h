#pragma once

// Preprocessing CSS text and grouping its tokens into component values:
// functions and blocks with their contents, nested at most 128 levels.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/css_tokenizer/tokenizer.h"

namespace vireolay::css_parser {

// Blocks and functions opened at this depth or deeper lose their contents.
inline constexpr int32_t kMaxNesting = 128;

// CR LF, a lone CR and FF become LF; NUL becomes U+FFFD.
std::string preprocess(std::string_view text);

// The reading position over a list of tokens or of values already grouped,
// or over preprocessed text whose tokens are read as they are asked for (so
// that the tokens of a whole sheet are never held at once). Records are
// moved out as they are read.
class ComponentValueStream {
  public:
    explicit ComponentValueStream(std::vector<ComponentValue> values)
        : values_(std::move(values)) {}
    // Reads the tokens of `text`, which outlives the stream.
    explicit ComponentValueStream(std::string_view text);

    // The next record, moved out; a record of kind -1 past the end.
    ComponentValue next();
    // The same record as next() gives, read into `out` (overwriting it): a
    // token of the text is read there directly.
    void next_into(ComponentValue& out);
    // The kind of the next record without reading it; -1 past the end.
    int32_t peek_kind();
    bool at_end() { return peek_kind() == css_kind::kEnd; }

    int32_t depth = 0;
    // Where the contents of the blocks being read gather before each block
    // takes its own, so that a block's vector is allocated once at its size.
    std::vector<ComponentValue> scratch;

  private:
    // Makes the next token of the text the lookahead.
    void fill();

    std::vector<ComponentValue> values_;
    size_t position_ = 0;
    // Text mode: the tokenizer and its lookahead token.
    std::unique_ptr<css_tokenizer::Tokenizer> tokenizer_;
    ComponentValue lookahead_;
    bool has_lookahead_ = false;
};

// Groups a token list into component values; all tokens are kept.
std::vector<ComponentValue> consume_component_values(std::vector<ComponentValue> tokens);

// Reads one component value: "(", "[" and "{" open a block, a function
// token a function; anything else is returned as it is.
ComponentValue consume_component_value(ComponentValueStream& stream);

// The block opened by `opening` (already read; its kind is "(", "[" or
// "{"), up to its closing character or the end of the stream.
ComponentValue consume_simple_block(ComponentValueStream& stream, int32_t opening);

// The function value of `function_token` (already read), up to its ")".
ComponentValue consume_function(ComponentValueStream& stream, const ComponentValue& function_token);

// The record on top of the stream's stack, just read, opens a block or is a
// function token: replaces it with the block or function it begins.
void group_top(ComponentValueStream& stream);

// Options of parse_component_values.
inline constexpr uint32_t kGroup = 1;          // group tokens into component values
inline constexpr uint32_t kGroupAndStrip = 3;  // also remove whitespace tokens

// Preprocesses and tokenizes `text`; with bit 0 of `options` groups the
// tokens, and with `options` above 1 removes the whitespace tokens.
std::vector<ComponentValue> parse_component_values(std::string_view text, uint32_t options);

}  // namespace vireolay::css_parser
