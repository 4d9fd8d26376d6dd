#pragma once
// Input decoding of the HTML parser: a cursor that turns the source bytes into
// code points one at a time (UTF-8, CR and CR LF folded into LF, malformed or
// disallowed input replaced by U+FFFD), and the parse-error records that every
// stage of the parser appends to.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vireolay::html_parser {

// A place in the source: 1-based line and column, and the byte offset (which
// counts every byte, a folded-away CR included).
struct SourcePosition {
    uint32_t line = 1;
    uint32_t column = 1;
    uint32_t offset = 0;
    friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

// Error kinds recorded by the decoder, the character references and tree
// construction. The tokenizer's own kinds are in tokenizer.h.
enum ParseErrorKind : uint32_t {
    kErrorMalformedUtf8 = 0,
    kErrorTruncatedUtf8 = 1,
    kErrorNumericReferenceWithoutDigits = 3,
    kErrorNumericReferenceUnterminated = 4,
    kErrorNumericReferenceReplaced = 5,
    kErrorNamedReferenceUnterminated = 6,
    kErrorUnknownNamedReference = 7,
    kErrorTreeConstruction = 40,
    kErrorSelfClosingNotAcknowledged = 41,
};

// Byte offset and length of a character-reference name in the source.
struct TextSpanDetail {
    uint32_t offset = 0;
    uint32_t length = 0;
    friend bool operator==(const TextSpanDetail&, const TextSpanDetail&) = default;
};

// Where tree construction was when it met an error.
struct TreeConstructionDetail {
    std::vector<uint32_t> open_element_tags;  // bottom to top
    uint32_t token_type = 0;
    uint32_t token_tag = 153;
    uint32_t insertion_mode = 0;
    friend bool operator==(const TreeConstructionDetail&, const TreeConstructionDetail&) = default;
};

// The tokenizer's detail: the code point it was looking at and the class of
// the state it was in.
struct TokenizerDetail {
    int32_t code_point = 0;
    uint32_t state_class = 0;
    friend bool operator==(const TokenizerDetail&, const TokenizerDetail&) = default;
};

// A repeated attribute name: the name, the index of the earlier attribute of
// that name and the number of attributes collected so far.
struct DuplicateAttributeDetail {
    std::string name;
    uint32_t earlier_index = 0;
    uint32_t attribute_count = 0;
    friend bool operator==(const DuplicateAttributeDetail&,
                           const DuplicateAttributeDetail&) = default;
};

// none; bytes or a code point value; a reference name's span; and the three
// stage-specific forms.
using ParseErrorDetail =
    std::variant<std::monostate, int64_t, TextSpanDetail, TreeConstructionDetail, TokenizerDetail,
                 DuplicateAttributeDetail>;

struct ParseError {
    std::optional<uint32_t> source_offset;
    ParseErrorDetail detail;
    uint32_t kind = 0;
    SourcePosition position;
};

struct ParseErrorList {
    std::vector<ParseError> errors;
    int32_t max_errors = -1;  // negative: unlimited

    // Appends unless the list is full; a full list drops the error silently.
    void push(ParseError error);
};

// The code point under the cursor at the end of the input.
inline constexpr int32_t kEndOfInput = -1;

// 1 for the ASCII bytes that decode to themselves without a check.
inline constexpr std::array<uint8_t, 128> kPlainAscii = [] {
    std::array<uint8_t, 128> t{};
    for (uint32_t b = 0x20; b < 0x7F; ++b) t[b] = 1;
    t['\t'] = t['\n'] = t['\f'] = 1;
    return t;
}();

class InputCursor {
  public:
    // Starts at the first code point of `source`, decoding it at once (and
    // recording its error, if any, in `errors`). `source` and `errors` must
    // outlive the cursor. Sources of 4 GiB or more are outside the design and
    // stop the process.
    InputCursor(std::string_view source, ParseErrorList& errors);

    int32_t current() const { return current_; }
    uint32_t width() const { return width_; }
    uint32_t pos() const { return pos_; }
    uint32_t end() const { return end_; }
    const SourcePosition& position() const { return position_; }
    std::string_view source() const { return source_; }

    // Moves past the current code point and decodes the next one.
    void advance(uint32_t tab_stop) {
        position_.offset += width_;
        if (current_ >= 0x20 && current_ < 0x7F) {
            ++position_.column;
        } else {
            move_position(tab_stop);
        }
        pos_ += width_;
        decode();
    }
    // Saves the current place; reset_to_mark goes back to it.
    void mark();
    void reset_to_mark();
    uint32_t mark_offset() const { return mark_; }
    const SourcePosition& mark_position() const { return mark_position_; }

    // Compares the bytes at the cursor with `literal` (exactly, or with ASCII
    // letters folded) and moves past them on a match.
    bool match_and_consume(std::string_view literal, bool case_sensitive, uint32_t tab_stop);
    // Advances `count` times; nothing when the count is 0 or reaches past the end.
    void advance_by(uint32_t count, uint32_t tab_stop);
    // Advances `count` times where the current code point and the count - 1
    // bytes after it are printable ASCII (0x20 to 0x7E), as `advance` would.
    void advance_printable(uint32_t count) {
        position_.offset += count;
        position_.column += count;
        pos_ += count;
        decode();
    }

  private:
    // Plain ASCII (printable, TAB, LF, FF) needs no check and no folding.
    void decode() {
        if (pos_ < end_) {
            const auto b = static_cast<uint8_t>(source_[pos_]);
            if (b < 0x80 && kPlainAscii[b]) {
                current_ = b;
                width_ = 1;
                return;
            }
        }
        decode_slow();
    }
    void decode_slow();
    void move_position(uint32_t tab_stop);
    void record(uint32_t kind, uint32_t length);

    std::string_view source_;
    ParseErrorList* errors_;
    uint32_t pos_ = 0;
    uint32_t mark_ = 0;
    uint32_t end_ = 0;
    int32_t current_ = kEndOfInput;
    uint32_t width_ = 0;
    SourcePosition position_;
    SourcePosition mark_position_;
    // The end of the furthest sequence reported so far: going back to a mark
    // decodes the same sequences again, and they must not be reported twice.
    uint32_t reported_until_ = 0;
};

// True for the code points that the decoder replaces by U+FFFD: C0 and C1
// controls other than TAB, LF, FF and CR (and NUL, which the tokenizer handles),
// DEL, and the noncharacters.
bool is_disallowed_code_point(uint32_t cp);

}  // namespace vireolay::html_parser
