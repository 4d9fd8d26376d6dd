#pragma once

// The CSS tokenizer: cuts preprocessed CSS text into tokens. It decodes
// UTF-8 as it reads; a byte that does not start a valid sequence reads as
// U+FFFD, so any bytes give tokens.

#include <cstddef>
#include <string_view>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"

namespace vireolay::css_tokenizer {

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}

  // Reads the next token into `out` (overwriting it); false at the end of
  // the input. Comments are skipped and give no token.
  bool next(ComponentValue& out);

  // Byte offset in the text of the first byte of the token last read; its
  // `repr` runs from there.
  size_t token_start() const { return start_; }

 private:
  uint32_t peek(int ahead) const;
  uint32_t consume();
  void skip_comments();
  uint32_t consume_escape();
  void consume_name(std::string& out);
  void consume_numeric(ComponentValue& out);
  void consume_ident_like(ComponentValue& out);
  void consume_url(ComponentValue& out);
  void consume_bad_url_remnants();
  void consume_string(uint32_t ending, ComponentValue& out);

  std::string_view text_;
  size_t pos_ = 0;
  size_t start_ = 0;
};

// Every token of `text`, in source order, without an end-of-input record.
std::vector<ComponentValue> tokenize(std::string_view text);

}  // namespace vireolay::css_tokenizer
