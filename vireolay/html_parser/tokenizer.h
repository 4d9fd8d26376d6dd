#pragma once
// The HTML tokenizer: turns the decoded input of one parse into tokens, one
// per call of next_token, by the tokenization rules of HTML. Tree
// construction pulls the tokens, switches the tokenizer into the text states
// and tells it where CDATA sections are allowed.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vireolay/html_parser/mod.h"
#include "vireolay/html_parser/tag.h"
#include "vireolay/html_parser/utf8.h"

namespace vireolay::html_parser {

enum class HtmlTokenKind : uint32_t {
    Doctype = 0,
    StartTag = 1,
    EndTag = 2,
    Comment = 3,
    Whitespace = 4,  // TAB, LF, FF, CR or SPACE outside a CDATA section
    Character = 5,
    Cdata = 6,  // any character but U+0000 inside a CDATA section
    Null = 7,   // U+0000 in the data state and in CDATA sections
    Eof = 8,
};

struct DoctypeData {
    std::optional<std::string> name;
    std::optional<std::string> public_identifier;
    std::optional<std::string> system_identifier;
    uint8_t force_quirks = 0;
    uint8_t has_public_identifier = 0;
    uint8_t has_system_identifier = 0;
};

struct StartTagData {
    std::vector<ParseAttribute> attributes;  // source order, at most one per name
    uint32_t tag = tag::kUnknown;
    uint8_t is_self_closing = 0;
};

struct EndTagData {
    uint32_t tag = tag::kUnknown;
};

struct CommentData {
    std::string text;
};

struct CharacterData {
    int32_t code_point = -1;  // -1 for Eof
};

using TokenPayload =
    std::variant<DoctypeData, StartTagData, EndTagData, CommentData, CharacterData>;

struct HtmlToken {
    SourceSpan source_span;  // absent only in a token that no tokenizer filled
    TokenPayload payload = CharacterData{};
    HtmlTokenKind kind = HtmlTokenKind::Eof;
    SourcePosition position;
};

// Payload accessors for tree construction; reading a token against its kind
// is a defect of the caller and stops the process.
const StartTagData& as_start_tag(const HtmlToken& token);
StartTagData& take_start_tag(HtmlToken& token);
const EndTagData& as_end_tag(const HtmlToken& token);
const DoctypeData& as_doctype(const HtmlToken& token);

// Index of the first attribute named `name` (compared up to the first NUL,
// ASCII letters case-insensitively).
std::optional<uint32_t> find_attribute(std::span<const ParseAttribute> attributes,
                                       std::string_view name);
// True when the first attribute named `name` has exactly the value `value`
// (both compared up to their first NUL).
bool attribute_value_equals(std::span<const ParseAttribute> attributes, std::string_view name,
                            std::string_view value);

// Tokenizer states; state N is the standard's tokenizer state N + 1 of its
// tokenization section, in its order.
enum TokenizerState : uint32_t {
    kStateData = 0,
    kStateCharRefInData = 1,
    kStateRcdata = 2,
    kStateCharRefInRcdata = 3,
    kStateRawtext = 4,
    kStateScriptData = 5,
    kStatePlaintext = 6,
    kStateTagOpen = 7,
    kStateEndTagOpen = 8,
    kStateTagName = 9,
    kStateRcdataLessThan = 10,
    kStateRcdataEndTagOpen = 11,
    kStateRcdataEndTagName = 12,
    kStateRawtextLessThan = 13,
    kStateRawtextEndTagOpen = 14,
    kStateRawtextEndTagName = 15,
    kStateScriptLessThan = 16,
    kStateScriptEndTagOpen = 17,
    kStateScriptEndTagName = 18,
    kStateScriptEscapeStart = 19,
    kStateScriptEscapeStartDash = 20,
    kStateScriptEscaped = 21,
    kStateScriptEscapedDash = 22,
    kStateScriptEscapedDashDash = 23,
    kStateScriptEscapedLessThan = 24,
    kStateScriptEscapedEndTagOpen = 25,
    kStateScriptEscapedEndTagName = 26,
    kStateScriptDoubleEscapeStart = 27,
    kStateScriptDoubleEscaped = 28,
    kStateScriptDoubleEscapedDash = 29,
    kStateScriptDoubleEscapedDashDash = 30,
    kStateScriptDoubleEscapedLessThan = 31,
    kStateScriptDoubleEscapeEnd = 32,
    kStateBeforeAttributeName = 33,
    kStateAttributeName = 34,
    kStateAfterAttributeName = 35,
    kStateBeforeAttributeValue = 36,
    kStateAttributeValueDoubleQuoted = 37,
    kStateAttributeValueSingleQuoted = 38,
    kStateAttributeValueUnquoted = 39,
    kStateCharRefInAttributeValue = 40,
    kStateAfterAttributeValueQuoted = 41,
    kStateSelfClosingStartTag = 42,
    kStateBogusComment = 43,
    kStateMarkupDeclarationOpen = 44,
    kStateCommentStart = 45,
    kStateCommentStartDash = 46,
    kStateComment = 47,
    kStateCommentEndDash = 48,
    kStateCommentEnd = 49,
    kStateCommentEndBang = 50,
    kStateDoctype = 51,
    kStateBeforeDoctypeName = 52,
    kStateDoctypeName = 53,
    kStateAfterDoctypeName = 54,
    kStateAfterDoctypePublicKeyword = 55,
    kStateBeforeDoctypePublicIdentifier = 56,
    kStateDoctypePublicIdentifierDoubleQuoted = 57,
    kStateDoctypePublicIdentifierSingleQuoted = 58,
    kStateAfterDoctypePublicIdentifier = 59,
    kStateBetweenDoctypePublicAndSystemIdentifiers = 60,
    kStateAfterDoctypeSystemKeyword = 61,
    kStateBeforeDoctypeSystemIdentifier = 62,
    kStateDoctypeSystemIdentifierDoubleQuoted = 63,
    kStateDoctypeSystemIdentifierSingleQuoted = 64,
    kStateAfterDoctypeSystemIdentifier = 65,
    kStateBogusDoctype = 66,
    kStateCdataSection = 67,
    kTokenizerStateCount = 68,
};

// The tokenizer's parse-error kinds (beside those of utf8.h).
enum TokenizerErrorKind : uint32_t {
    kErrorNullCharacter = 2,
    kErrorQuestionMarkTagOpen = 8,
    kErrorEofInTagName = 9,
    kErrorInvalidTagOpen = 10,
    kErrorEmptyEndTag = 11,
    kErrorEofAfterEndTagOpen = 12,
    kErrorInvalidEndTagOpen = 13,
    kErrorEofInEscapedScript = 14,
    kErrorEofInAttributeName = 15,
    kErrorBadCharacterInAttributeName = 16,
    kErrorEofInDoubleQuotedValue = 17,
    kErrorEofInSingleQuotedValue = 18,
    kErrorEofInUnquotedValue = 19,
    kErrorMissingAttributeValue = 20,
    kErrorBadCharacterInUnquotedValue = 21,
    kErrorEofAfterQuotedValue = 22,
    kErrorMissingSpaceAfterQuotedValue = 23,
    kErrorDuplicateAttribute = 24,
    kErrorEofAfterSolidus = 25,
    kErrorUnexpectedSolidus = 26,
    kErrorBogusMarkupDeclaration = 27,
    kErrorEofInComment = 28,
    kErrorBadCommentEnd = 29,
    kErrorCommentEndBang = 30,
    kErrorTripleDashInComment = 31,
    kErrorEofInCommentEndBang = 33,
    kErrorEofInDoctype = 34,
    kErrorUnexpectedCharacterInDoctype = 35,
    kErrorMissingSpaceAfterDoctype = 36,
    kErrorMissingDoctypeName = 37,
    kErrorMissingPublicOrSystemKeyword = 38,
    kErrorMissingDoctypeIdentifier = 39,
};

// The class of a tokenizer state recorded with each tokenizer error.
uint32_t tokenizer_state_class(uint32_t state);

inline constexpr uint32_t kTabStop = 8;
// Where the state visits go in a parse's statistics block.
inline constexpr uint32_t kStateVisitStatisticsBase = 216;

class Tokenizer {
  public:
    // `source` and `errors` must outlive the tokenizer. It starts in the data
    // state, with no last start tag, on the first character of the source.
    Tokenizer(std::string_view source, ParseErrorList& errors);

    // Fills `token` with the next token (dropping what it held). After the end
    // of the input every call yields Eof.
    void next_token(HtmlToken& token);

    // Switches to RCDATA, RAWTEXT, script data or PLAINTEXT from tree
    // construction; takes effect at the next call of next_token.
    void set_state(uint32_t state) { state_ = state; }
    // A start tag's attribute vector, its attributes taken: the next tags
    // gather theirs in its room instead of a vector of their own.
    void give_back_attributes(std::vector<ParseAttribute>& used) {
        if (used.capacity() <= spare_attributes_.capacity()) return;
        used.clear();
        spare_attributes_.swap(used);
    }
    uint32_t state() const { return state_; }

    // Set by the parse loop before every call: 1 when CDATA sections may open.
    uint8_t cdata_allowed = 0;

    // The tag number of the last start tag emitted; tag::kLast for none yet.
    uint32_t last_start_tag() const { return last_start_tag_; }
    // For callers that start the tokenizer in the middle of a document (a
    // fragment's context element).
    void set_last_start_tag(uint32_t tag) { last_start_tag_ = tag; }
    // For callers that start the tokenizer inside a CDATA section.
    void start_in_cdata_section() {
        state_ = kStateCdataSection;
        in_cdata_ = 1;
    }

    // The plain characters that come next, read at once for a tree builder
    // that would insert them one by one: printable ASCII but "<" (and "&" in
    // the data and RCDATA states), TAB, LF and space. They are appended to
    // `out`; the visits of the state and the position move on as if each had
    // been a token. Reads nothing unless the tokenizer is in the data, RCDATA,
    // RAWTEXT or script data state with nothing held back.
    struct TextRun {
        uint32_t whitespace = 0;
        uint32_t other = 0;
    };
    TextRun take_text_run(std::string& out);

    // How often each state's rules ran, saturating.
    const std::array<uint32_t, kTokenizerStateCount>& state_visits() const { return state_visits_; }
    const InputCursor& cursor() const { return cursor_; }

  private:
    enum class Step { Continue, Reconsume, Emit };

    Step run_state();
    Step emit_char(int32_t c);
    void finish_token();
    void advance() { cursor_.advance(kTabStop); }
    void add_error(uint32_t kind);

    void reset_temporary_buffer();
    Step replay_temporary_buffer();
    // A '<' that may open a tag: keeps it in the temporary buffer (to be
    // replayed as text if no tag follows) and moves to `next_state`.
    Step less_than_sign(uint32_t next_state);
    void start_new_tag(bool is_start);
    void append_to_tag_buffer(int32_t c);
    // Takes into the tag buffer the current character, when it is printable
    // ASCII that `keep` accepts (or when `current_taken` says the state took
    // it already), and the printable ASCII bytes after it that `keep`
    // accepts, as the state would one at a time: ASCII letters lowercased when
    // `fold`, one visit of the state each for those after the current one,
    // the cursor left on the last. False, taking nothing, when the current
    // character does not qualify.
    template <class Keep>
    bool take_printable_run(Keep keep, bool fold, bool current_taken = false);
    void note_buffer_start();
    void finish_tag_name();
    Step emit_current_tag();
    void finish_attribute_name();
    void finish_attribute_value();
    void drop_tag();
    Step emit_comment();
    // Records the error and emits the comment, back in the data state.
    Step emit_comment_with_error(uint32_t error_kind);
    Step emit_doctype();
    // Records the error, sets force-quirks and emits the DOCTYPE.
    Step emit_quirks_doctype(uint32_t error_kind);
    // Appends to the comment being read; U+0000 is reported and stands as U+FFFD.
    void append_comment_character(int32_t c);
    void finish_doctype_name();
    void finish_doctype_identifier(bool is_public);
    Step char_ref_in_text(uint32_t text_state);

    // White space, '/' and '>' (and '=' after an attribute name) end a tag or
    // attribute name: finishes the name and answers the step; nothing for any
    // other character.
    std::optional<Step> end_name(int32_t c, bool attribute);
    // The input ends inside a tag: reports `error_kind`, drops the tag and
    // goes back to the data state.
    void end_of_input_in_tag(uint32_t error_kind);
    Step state_end_tag_name(uint32_t text_state);
    Step state_end_tag_open(uint32_t name_state, uint32_t text_state);
    Step state_double_escape(uint32_t match_state, uint32_t other_state);
    // Reports `error_kind` and reads the rest of the DOCTYPE as bogus, setting
    // force-quirks unless told not to.
    Step bogus_doctype(uint32_t error_kind, bool force_quirks = true);
    Step state_after_doctype_keyword(bool is_public);
    Step state_before_doctype_identifier(bool is_public);
    Step state_doctype_identifier(int32_t quote, bool is_public);

    std::string_view source_;
    ParseErrorList* errors_;
    InputCursor cursor_;
    HtmlToken* token_ = nullptr;

    uint32_t state_ = kStateData;
    uint32_t return_state_ = kStateAttributeValueDoubleQuoted;
    bool reconsume_ = false;
    uint8_t in_cdata_ = 0;
    int32_t pending_char_ = -1;
    bool replaying_ = false;
    uint32_t replay_index_ = 0;
    std::string temporary_buffer_;
    std::string script_buffer_;
    std::string tag_buffer_;
    uint32_t buffer_start_ = 0;
    SourcePosition buffer_start_position_;
    uint32_t tag_ = tag::kUnknown;
    bool is_start_tag_ = false;
    uint8_t is_self_closing_ = 0;
    std::vector<ParseAttribute> attributes_;
    std::vector<ParseAttribute> spare_attributes_;  // room given back for the next start tag
    bool drop_next_value_ = false;
    uint32_t last_start_tag_ = tag::kLast;
    DoctypeData doctype_;
    uint32_t token_start_ = 0;
    SourcePosition token_start_position_;
    std::array<uint32_t, kTokenizerStateCount> state_visits_{};
};

}  // namespace vireolay::html_parser
