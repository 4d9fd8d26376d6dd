#pragma once

// The CSS tokenizer: cuts preprocessed CSS text into tokens. It decodes
// UTF-8 as it reads; a byte that does not start a valid sequence reads as
// U+FFFD, so any bytes give tokens.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"

namespace vireolay::css_tokenizer {

// A token as a small record over the text it was read from: no string of
// its own. Its source text is the text's bytes [start, end); its value text
// (the field `text` of a ComponentValue) is text_size bytes at text_at,
// in the text itself or, when escapes or replaced bytes changed it, in the
// tokenizer's escaped-text buffer. Grouped lists of these records keep a
// function or block as one record (its kind, and for a function its name)
// followed by the records of its contents; `span` counts its own record and
// all of those, and is 1 for a token.
struct Token {
    int32_t kind = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t text_at = 0;
    uint32_t text_size = 0;
    uint32_t span = 1;
    float number = 0;          // number, percentage and dimension tokens
    uint8_t number_type = 0;   // 1: written with a fraction or an exponent
    uint8_t hash_is_id = 0;    // hash tokens: the name would start an identifier
    uint8_t text_escaped = 0;  // the value text is in the escaped-text buffer

    // An empty value text (one whose place lies within any text).
    void clear_text() {
        text_at = text_size = 0;
        text_escaped = 0;
    }
};

// Where the texts of tokens are: the text they were read from and the
// tokenizer's escaped-text buffer.
struct TokenText {
    std::string_view source;
    const std::string* escaped = nullptr;

    std::string_view text(const Token& t) const {
        return t.text_escaped ? std::string_view(*escaped).substr(t.text_at, t.text_size)
                              : source.substr(t.text_at, t.text_size);
    }
    std::string_view repr(const Token& t) const { return source.substr(t.start, t.end - t.start); }
};

class Tokenizer {
  public:
    // Texts of 4 GB or more are read only up to that size.
    explicit Tokenizer(std::string_view text);

    // Reads the next token into `out` (overwriting it); false at the end of
    // the input. Comments are skipped and give no token.
    bool next(ComponentValue& out);

    // The same as a compact record; its escaped text, if any, stays in the
    // buffer until clear_escaped().
    bool next_token(Token& out);

    // Byte offset in the text of the first byte of the token last read; its
    // `repr` runs from there.
    size_t token_start() const { return start_; }

    TokenText texts() const { return {text_, &escaped_}; }
    // Drops the escaped texts of the tokens read so far.
    void clear_escaped() { escaped_.clear(); }

  private:
    uint32_t peek(int ahead) const;
    uint32_t peek_decoding(int ahead) const;
    uint32_t consume();
    uint32_t consume_decoding();
    void skip_digits();
    void skip_comments();
    uint32_t consume_escape();
    void append_source(Token& out, size_t from, size_t to);
    void append_code_point(Token& out, uint32_t cp);
    void consume_name(Token& out);
    void consume_numeric(Token& out);
    void consume_ident_like(Token& out);
    void consume_url(Token& out);
    void consume_bad_url_remnants();
    void consume_string(uint32_t ending, Token& out);

    std::string_view text_;
    std::string escaped_;
    size_t pos_ = 0;
    size_t start_ = 0;
};

// Every token of `text`, in source order, without an end-of-input record.
std::vector<ComponentValue> tokenize(std::string_view text);

}  // namespace vireolay::css_tokenizer
