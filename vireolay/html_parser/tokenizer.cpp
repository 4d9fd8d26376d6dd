/*
 * Cuts HTML source into tokens, one per next_token call, with a state machine. A state step looks
 * at the cursor's current character, may change state_, and answers whether to return the token,
 * look at the same character again or move on. Names and attribute values gather in tag_buffer_;
 * comments, doctype parts and text that may have to be given back gather in temporary_buffer_.
 * Between tokens a caller can take plain text in bulk. Errors go to a list shared with the cursor,
 * and tokenizing carries on after them.
 */
#include "vireolay/html_parser/tokenizer.h"

#include <iterator>
#include <string>

#include "platform/utf8/utf8.h"
#include "vireolay/html_parser/char_ref.h"
#include "vireolay/html/strings.h"
#include "vireolay/base/invariant.h"

namespace vireolay::html_parser {

namespace {

// CR is left out because the cursor reads a line break written with CR as LF.
bool is_whitespace(int32_t c) {
    return c == '\t' || c == '\n' || c == '\f' || c == ' ';
}
bool is_letter(int32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Folds ASCII capitals alone: 'A' is 0x41 and becomes 0x61. Other code points and the end-of-input
// value pass through unchanged.
int32_t lowercase(int32_t c) {
    return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
}

// Writes c as UTF-8. End of input is negative and would take the one-byte path, so callers have to
// deal with it before they append.
void append(std::string& out, int32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else {
        platform::utf8::append(out, static_cast<uint32_t>(c));
    }
}

constexpr int32_t kReplacementCharacter = 0xFFFD;

[[noreturn]] void wrong_token(const HtmlToken& token, std::string_view ending) {
    vireolay::invariant_failed("a token of type " +
                               std::to_string(static_cast<uint32_t>(token.kind)) +
                               std::string(ending));
}

// Both sides are cut at their first NUL before the comparison, so a stored name of "id", NUL and
// more text equals "ID".
bool names_equal(std::string_view a, std::string_view b) {
    return html::equals_ignoring_ascii_case(cut_at_nul(a), cut_at_nul(b));
}

}  // namespace

// The payload's alternative decides here, not token.kind; the kind only serves the failure
// message.
const StartTagData& as_start_tag(const HtmlToken& token) {
    const auto* data = std::get_if<StartTagData>(&token.payload);
    if (data == nullptr) wrong_token(token, " read as a start tag");
    return *data;
}

// Gives a mutable reference into the payload, so a caller can change the data or move it out. It
// holds until the payload is replaced, as the next token written to the same object does.
StartTagData& take_start_tag(HtmlToken& token) {
    auto* data = std::get_if<StartTagData>(&token.payload);
    if (data == nullptr) vireolay::invariant_failed("a token read as a start tag");
    return *data;
}

const EndTagData& as_end_tag(const HtmlToken& token) {
    const auto* data = std::get_if<EndTagData>(&token.payload);
    if (data == nullptr) wrong_token(token, " read as an end tag");
    return *data;
}

const DoctypeData& as_doctype(const HtmlToken& token) {
    const auto* data = std::get_if<DoctypeData>(&token.payload);
    if (data == nullptr) wrong_token(token, " read as a doctype");
    return *data;
}

// Returns the index of the first match, or nothing if no name matches.
std::optional<uint32_t> find_attribute(std::span<const ParseAttribute> attributes,
                                       std::string_view name) {
    for (size_t i = 0; i < attributes.size(); ++i)
        if (names_equal(attributes[i].name, name)) return static_cast<uint32_t>(i);
    return std::nullopt;
}

// The name is matched without regard to ASCII case, the value exactly. A missing attribute gives
// false even when the value asked for is empty.
bool attribute_value_equals(std::span<const ParseAttribute> attributes, std::string_view name,
                            std::string_view value) {
    const std::optional<uint32_t> index = find_attribute(attributes, name);
    return index && cut_at_nul(attributes[*index].value) == cut_at_nul(value);
}

// Reduces a state number to the small class number that add_error stores with an error. The first
// test that fits decides. Several tests are ranges, so they depend on the order of the state
// constants: a new state numbered inside a range takes over that range's class.
uint32_t tokenizer_state_class(uint32_t state) {
    if (state == kStateData) return 0;
    if (state == kStateCharRefInData || state == kStateCharRefInRcdata ||
        state == kStateCharRefInAttributeValue)
        return 1;
    if (state == kStateRcdata || (state >= kStateRcdataLessThan && state <= kStateRcdataEndTagName))
        return 2;
    if (state == kStateRawtext ||
        (state >= kStateRawtextLessThan && state <= kStateRawtextEndTagName))
        return 3;
    if (state == kStatePlaintext) return 4;
    if (state == kStateScriptData ||
        (state >= kStateScriptLessThan && state <= kStateScriptDoubleEscapeEnd))
        return 5;
    if ((state >= kStateTagOpen && state <= kStateTagName) || state == kStateBeforeAttributeName)
        return 6;
    if (state == kStateSelfClosingStartTag) return 7;
    if (state >= kStateAttributeName && state <= kStateBeforeAttributeValue) return 8;
    if ((state >= kStateAttributeValueDoubleQuoted && state <= kStateAttributeValueUnquoted) ||
        state == kStateAfterAttributeValueQuoted)
        return 9;
    if (state == kStateBogusComment ||
        (state >= kStateCommentStart && state <= kStateCommentEndBang))
        return 11;
    if (state == kStateMarkupDeclarationOpen ||
        (state >= kStateDoctype && state <= kStateBogusDoctype))
        return 12;
    return 13;
}

// The cursor gets the same list as the tokenizer, so decoding errors and tokenizing errors land in
// one place. errors_ keeps its address, so the list has to outlive the tokenizer.
Tokenizer::Tokenizer(std::string_view source, ParseErrorList& errors)
    : source_(source), errors_(&errors), cursor_(source, errors) {}

// Fills the token from the first source that has something: the second code point of a character
// reference, then the rest of a replayed buffer, then the state machine. The machine runs until a
// state emits, so errors, dropped tags and skipped white space do not end the call. token_ keeps
// the address for the emit functions to write through.
void Tokenizer::next_token(HtmlToken& token) {
    token_ = &token;
    if (pending_char_ != -1) {
        // The cursor already stands past the whole reference, so finish_token must not move it.
        // The span comes out empty, because the token before this one ended at the same place.
        reconsume_ = true;
        const int32_t c = pending_char_;
        pending_char_ = -1;
        emit_char(c);
        reconsume_ = false;
        return;
    }
    // finish_token moves the cursor by one character for each byte given back, which keeps buffer
    // and source in step. After "</b" has been replayed, the cursor stands on the character that
    // followed it.
    if (replaying_ && replay_index_ < temporary_buffer_.size()) {
        emit_char(static_cast<uint8_t>(temporary_buffer_[replay_index_]));
        ++replay_index_;
        return;
    }
    replaying_ = false;
    for (;;) {
        // A number beyond the table is counted with the CDATA section, in line with run_state's
        // default case. The counter stops at its largest value instead of wrapping to zero.
        const uint32_t slot = state_ < kTokenizerStateCount ? state_ : kStateCdataSection;
        if (state_visits_[slot] != 0xFFFFFFFFu) ++state_visits_[slot];
        switch (run_state()) {
            // The cursor needs no move here, since finish_token has already put it where the next
            // token begins.
            case Step::Emit:
                reconsume_ = false;
                return;
            case Step::Reconsume:
                reconsume_ = false;
                break;
            case Step::Continue:
                if (reconsume_) {
                    reconsume_ = false;
                } else {
                    advance();
                }
                break;
        }
    }
}

Tokenizer::Step Tokenizer::emit_char(int32_t c) {
    HtmlTokenKind kind;
    // CDATA is tested first, so white space inside a section is Cdata as well. NUL and end of
    // input fail the c > 0 test and keep their own kinds there.
    if (c > 0 && in_cdata_ == 1) {
        kind = HtmlTokenKind::Cdata;
    } else if (c == 0) {
        kind = HtmlTokenKind::Null;
    } else if (c == -1) {
        // The cursor turns a raw CR into LF, so the CR in this test is for values that come from
        // character references.
        kind = HtmlTokenKind::Eof;
    } else if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') {
        kind = HtmlTokenKind::Whitespace;
    } else {
        kind = HtmlTokenKind::Character;
    }
    token_->payload = CharacterData{c};
    token_->kind = kind;
    finish_token();
    return Step::Emit;
}

// Passes a stretch of ordinary text without making a token per character, and returns how many
// characters were white space and how many were not. The run is empty outside the four text
// states, and also while a pending character, a replay or a reconsume is open, since next_token
// has to deliver those first. "<", NUL and non-ASCII bytes end the run and are left to next_token.
Tokenizer::TextRun Tokenizer::take_text_run(std::string& out) {
    TextRun run;
    // "&" ends a run where references are read; in raw text and script data it is text like the
    // rest.
    const bool references = state_ == kStateData || state_ == kStateRcdata;
    if (!references && state_ != kStateRawtext && state_ != kStateScriptData) return run;
    if (pending_char_ != -1 || replaying_ || reconsume_) return run;
    // Every character of the run is one byte of the source, taken as it is,
    // but for line breaks: CR LF and a lone CR read as LF.
    const uint32_t start = cursor_.pos();
    const auto size = static_cast<uint32_t>(source_.size());
    for (;;) {
        // A stretch of printable bytes moves the position one column a byte:
        // it is measured first and passed at once.
        const uint32_t from = cursor_.pos();
        uint32_t to = from;
        uint32_t spaces = 0;
        while (to < size) {
            const auto b = static_cast<uint8_t>(source_[to]);
            if (b < 0x20 || b > 0x7E || b == '<' || (b == '&' && references)) break;
            spaces += b == ' ' ? 1u : 0u;
            ++to;
        }
        if (to != from) {
            // For "a b<" the stretch is 3 bytes with 1 space, so whitespace grows by 1 and other
            // by 2.
            run.whitespace += spaces;
            run.other += to - from - spaces;
            cursor_.advance_printable(to - from);
        }
        // What stopped it: a line break or tab (a CR reads as LF) goes on
        // the run, anything else ends it.
        const int32_t c = cursor_.current();
        if (c != '\n' && c != '\t') break;
        ++run.whitespace;
        advance();
    }
    const uint32_t count = run.whitespace + run.other;
    const uint32_t end = cursor_.pos();
    if (end - start == count) {
        out.append(source_.substr(start, count));
    } else {
        for (uint32_t i = start; i < end; ++i) {
            char b = source_[i];
            if (b == '\r') {
                if (i + 1 < end && source_[i + 1] == '\n') continue;
                b = '\n';
            }
            out.push_back(b);
        }
    }
    uint32_t& visits = state_visits_[state_];
    // The run counts as many visits as character-by-character steps would have made. Comparing
    // with the room that is left avoids an overflow in the sum.
    visits = count > 0xFFFFFFFFu - visits ? 0xFFFFFFFFu : visits + count;
    // Without this, the next token's span would reach back over the text already handed out in the
    // run.
    token_start_ = cursor_.pos();
    token_start_position_ = cursor_.position();
    return run;
}

// Ends the token at the cursor, first stepping over its last character unless reconsume_ says that
// this has been done. token_start_ then moves to the end, so the next span begins there and takes
// in whatever is read until its token is finished, markup included.
void Tokenizer::finish_token() {
    if (!reconsume_) advance();
    const uint32_t end = cursor_.pos();
    uint32_t length = end - token_start_;
    // Before a CR LF pair the cursor stands on the LF, so the byte behind it is a CR that is not
    // the token's. In "a\r\nb" the token for a has start 0 and end 2, and this cut gives it length
    // 1.
    if (length != 0 && source_[end - 1] == '\r') --length;
    token_->position = token_start_position_;
    token_->source_span = SourceSpan::of(token_start_, length);
    token_start_ = end;
    token_start_position_ = cursor_.position();
}

// Takes the character, the position and the state class as they are now, so callers report first
// and change state_ or move on afterwards.
void Tokenizer::add_error(uint32_t kind) {
    errors_->push(ParseError{cursor_.pos(),
                             TokenizerDetail{cursor_.current(), tokenizer_state_class(state_)},
                             kind, cursor_.position()});
}

// Marks the current character as the place a replay returns to, and empties both text buffers.
// Mark and buffer belong together: a replay needs the buffer to begin with the character at the
// mark.
void Tokenizer::reset_temporary_buffer() {
    cursor_.mark();
    temporary_buffer_.clear();
    script_buffer_.clear();
}

// Runs with the cursor on "<", so the mark and the first buffered byte are the same character. If
// no tag comes of it, the "<" can be given back as text.
Tokenizer::Step Tokenizer::less_than_sign(uint32_t next_state) {
    reset_temporary_buffer();
    temporary_buffer_.push_back('<');
    state_ = next_state;
    return Step::Continue;
}

// Gives a failed tag attempt back as text. The first byte is emitted here and next_token emits the
// rest, from index 1, without running a state, so callers set state_ beforehand to the one that
// should follow. The buffer must not be empty and must hold one byte per source character; the
// marks and ASCII letters pushed on these paths do.
Tokenizer::Step Tokenizer::replay_temporary_buffer() {
    cursor_.reset_to_mark();
    replaying_ = true;
    replay_index_ = 1;
    return emit_char(static_cast<uint8_t>(temporary_buffer_[0]));
}

void Tokenizer::note_buffer_start() {
    buffer_start_ = cursor_.pos();
    buffer_start_position_ = cursor_.position();
}

// The start is noted with the first character and not when the buffer was emptied, as white space
// may lie between the two and must stay out of the span.
void Tokenizer::append_to_tag_buffer(int32_t c) {
    if (tag_buffer_.empty()) note_buffer_start();
    append(tag_buffer_, c);
}

namespace {

// What a tag or attribute name takes in a run: not white space, "/" or ">";
// attribute names also stop at "=" and at the characters that are errors in
// them. Quoted values stop at their quote and at "&".
// (Each is a type of its own, so that the run's loop is made for it.)
constexpr auto tag_name_byte = [](uint8_t b) { return b != ' ' && b != '/' && b != '>'; };
// Tabs, line breaks, NUL and non-ASCII bytes need no test in these predicates, because
// take_printable_run itself stops at bytes outside 0x20 to 0x7E.
constexpr auto attribute_name_byte = [](uint8_t b) {
    return tag_name_byte(b) && b != '=' && b != '"' && b != '\'' && b != '<';
};
constexpr auto double_quoted_byte = [](uint8_t b) { return b != '"' && b != '&'; };
constexpr auto single_quoted_byte = [](uint8_t b) { return b != '\'' && b != '&'; };

}  // namespace

// Takes the current character and the kept bytes after it into tag_buffer_, and leaves the cursor
// on the last one, as the callers' Step::Continue then steps past it. False means that nothing was
// changed and the caller appends the character itself. With current_taken the current character is
// already in the buffer: for "<div>", start_new_tag has stored d, the run adds iv, and the cursor
// moves by 2 to stand on v.
template <class Keep>
bool Tokenizer::take_printable_run(Keep keep, bool fold, bool current_taken) {
    const int32_t c = cursor_.current();
    if (c < 0x20 || c > 0x7E || reconsume_) return false;
    if (!current_taken && !keep(static_cast<uint8_t>(c))) return false;
    const uint32_t next = cursor_.pos() + 1;
    uint32_t end = next;
    while (end < source_.size()) {
        const auto b = static_cast<uint8_t>(source_[end]);
        if (b < 0x20 || b > 0x7E || !keep(b)) break;
        ++end;
    }
    const uint32_t from = current_taken ? next : cursor_.pos();
    const size_t at = tag_buffer_.size();
    tag_buffer_.append(source_.substr(from, end - from));
    if (fold)
        for (size_t i = at; i < tag_buffer_.size(); ++i)
            tag_buffer_[i] = static_cast<char>(lowercase(static_cast<uint8_t>(tag_buffer_[i])));
    const uint32_t more = end - next;
    if (more != 0) {
        // next_token has counted the step for the current character, so the bytes beyond it are
        // added here. They are booked on state_, which callers therefore set before they start the
        // run.
        uint32_t& visits = state_visits_[state_];
        visits = more > 0xFFFFFFFFu - visits ? 0xFFFFFFFFu : visits + more;
        cursor_.advance_printable(more);
    }
    return true;
}

// Resets what is known about a tag, so that a self-closing mark, an attribute or a drop flag from
// an earlier tag cannot reach this one. The current letter becomes the first of the name.
void Tokenizer::start_new_tag(bool is_start) {
    tag_buffer_.clear();
    note_buffer_start();
    append(tag_buffer_, lowercase(cursor_.current()));
    attributes_.clear();  // keeps its room: the attributes gather here, tag after tag
    drop_next_value_ = false;
    is_start_tag_ = is_start;
    is_self_closing_ = 0;
}

// Turns the gathered name into a tag number; the text itself is not kept. The lookup is exact,
// which is why letters are folded on their way into the buffer. The buffer is then free for
// attribute names.
void Tokenizer::finish_tag_name() {
    tag_ = tag::lookup(tag_buffer_);
    tag_buffer_.clear();
    note_buffer_start();
}

Tokenizer::Step Tokenizer::emit_current_tag() {
    if (is_start_tag_) {
        // The token takes the gathered attributes, vector and all; the next
        // tag gathers in the room given back, when there is some.
        StartTagData start{{}, tag_, is_self_closing_};
        start.attributes.swap(attributes_);
        attributes_.swap(spare_attributes_);
        token_->payload = std::move(start);
        token_->kind = HtmlTokenKind::StartTag;
        // state_end_tag_name compares against this tag, so that "</title>" ends the text of a
        // title while "</b>" inside it stays text.
        last_start_tag_ = tag_;
    } else {
        token_->payload = EndTagData{tag_};
        token_->kind = HtmlTokenKind::EndTag;
        // End tags go through the same attribute states, with the same errors, but their token
        // carries the tag number alone.
        attributes_.clear();
    }
    tag_buffer_.clear();
    finish_token();
    return Step::Emit;
}

// Adds the gathered name as an attribute that has no value yet, unless the tag already has that
// name. The first one wins: in "<a x=1 x=2>" the second x is found at index 0 and reported, and
// finish_attribute_value later throws its 2 away.
void Tokenizer::finish_attribute_name() {
    // A duplicate without a value leaves the flag set. In "<a x=1 x y=2>" the value of y would be
    // lost if the flag were not cleared here.
    drop_next_value_ = false;
    for (size_t i = 0; i < attributes_.size(); ++i) {
        if (attributes_[i].name == tag_buffer_) {
            errors_->push(
                ParseError{buffer_start_,
                           DuplicateAttributeDetail{tag_buffer_, static_cast<uint32_t>(i),
                                                    static_cast<uint32_t>(attributes_.size())},
                           kErrorDuplicateAttribute, buffer_start_position_});
            tag_buffer_.clear();
            note_buffer_start();
            drop_next_value_ = true;
            return;
        }
    }
    const uint32_t end = cursor_.pos();
    uint32_t length = end - buffer_start_;
    // As in finish_token, the CR of a line break that follows is not part of the name.
    if (length != 0 && source_[end - 1] == '\r') --length;
    ParseAttribute& attribute = attributes_.emplace_back();
    attribute.name = tag_buffer_;
    attribute.name_span = SourceSpan::of(buffer_start_, length);
    // An attribute without a value points at its own name, and the zero positions below stay in
    // place unless a value is finished.
    attribute.value_span = attribute.name_span;
    attribute.name_start = buffer_start_position_;
    attribute.name_end = cursor_.position();
    attribute.value_start = SourcePosition{0, 0, 0};
    attribute.value_end = SourcePosition{0, 0, 0};
    tag_buffer_.clear();
    note_buffer_start();
}

// Gives the gathered text to the last attribute, so the name has to be finished first. For a
// quoted value the buffer start is the opening quote and the cursor is already past the closing
// one: a="b" gets the value b and a value span of 3 bytes.
void Tokenizer::finish_attribute_value() {
    if (drop_next_value_ || attributes_.empty()) {
        drop_next_value_ = false;
        tag_buffer_.clear();
        note_buffer_start();
        return;
    }
    const uint32_t end = cursor_.pos();
    uint32_t length = end - buffer_start_;
    if (length != 0 && source_[end - 1] == '\r') --length;
    ParseAttribute& attribute = attributes_.back();
    attribute.value = tag_buffer_;
    attribute.value_span = SourceSpan::of(buffer_start_, length);
    attribute.value_start = buffer_start_position_;
    attribute.value_end = cursor_.position();
    tag_buffer_.clear();
    note_buffer_start();
}

void Tokenizer::drop_tag() {
    attributes_.clear();
    tag_buffer_.clear();
}

// The payload is set before the reset empties the buffer. Callers choose the next state_
// themselves.
Tokenizer::Step Tokenizer::emit_comment() {
    token_->payload = CommentData{temporary_buffer_};
    token_->kind = HtmlTokenKind::Comment;
    reset_temporary_buffer();
    finish_token();
    return Step::Emit;
}

// The error is added before the state changes, because its detail holds the class of the state in
// which it arose.
Tokenizer::Step Tokenizer::emit_comment_with_error(uint32_t error_kind) {
    add_error(error_kind);
    state_ = kStateData;
    return emit_comment();
}

Tokenizer::Step Tokenizer::emit_doctype() {
    token_->payload = std::move(doctype_);
    // A fresh object keeps the identifiers and flags of this doctype out of the next one.
    doctype_ = DoctypeData{};
    token_->kind = HtmlTokenKind::Doctype;
    finish_token();
    return Step::Emit;
}

Tokenizer::Step Tokenizer::emit_quirks_doctype(uint32_t error_kind) {
    add_error(error_kind);
    state_ = kStateData;
    doctype_.force_quirks = 1;
    return emit_doctype();
}

void Tokenizer::append_comment_character(int32_t c) {
    if (c == 0) {
        add_error(kErrorNullCharacter);
        c = kReplacementCharacter;
    }
    append(temporary_buffer_, c);
}

// The buffer is emptied because the identifiers gather in it next.
void Tokenizer::finish_doctype_name() {
    doctype_.name = temporary_buffer_;
    reset_temporary_buffer();
}

void Tokenizer::finish_doctype_identifier(bool is_public) {
    if (is_public) {
        doctype_.public_identifier = temporary_buffer_;
        doctype_.has_public_identifier = 1;
    } else {
        doctype_.system_identifier = temporary_buffer_;
        doctype_.has_system_identifier = 1;
    }
    reset_temporary_buffer();
}

// Reads a reference with the cursor on "&". On success the cursor is past the reference, and
// reconsume_ keeps finish_token from skipping the character there. A second code point waits in
// pending_char_ for the next call; -1 means that none waits. If nothing was read, the "&" is
// emitted as text and passed like another character.
Tokenizer::Step Tokenizer::char_ref_in_text(uint32_t text_state) {
    state_ = text_state;
    const char_ref::ReadResult r =
        char_ref::read_reference(cursor_, *errors_, kTabStop, ' ', false);
    if (r.output.first != -1) {
        reconsume_ = true;
        emit_char(r.output.first);
        pending_char_ = r.output.second;
        return Step::Emit;
    }
    return emit_char('&');
}

// Closes the name if c can end it, and otherwise returns nothing, so that the caller goes on with
// the character. "=" ends an attribute name but belongs to a tag name: "<a=b>" has the name "a=b".
std::optional<Tokenizer::Step> Tokenizer::end_name(int32_t c, bool attribute) {
    if (!is_whitespace(c) && c != '/' && c != '>' && !(attribute && c == '=')) return std::nullopt;
    if (attribute) {
        finish_attribute_name();
    } else {
        finish_tag_name();
    }
    if (c == '>') {
        state_ = kStateData;
        return emit_current_tag();
    }
    if (c == '/') {
        state_ = kStateSelfClosingStartTag;
    } else if (c == '=') {
        state_ = kStateBeforeAttributeValue;
    } else {
        state_ = attribute ? kStateAfterAttributeName : kStateBeforeAttributeName;
    }
    return Step::Continue;
}

// The unfinished tag gives no token. "<div class" at the end of the source yields an error, and
// the data state then emits the end-of-input token.
void Tokenizer::end_of_input_in_tag(uint32_t error_kind) {
    add_error(error_kind);
    drop_tag();
    state_ = kStateData;
}

Tokenizer::Step Tokenizer::state_end_tag_open(uint32_t name_state, uint32_t text_state) {
    const int32_t c = cursor_.current();
    if (is_letter(c)) {
        start_new_tag(false);
        // The letter is kept here as written, while tag_buffer_ holds it folded: a replay must
        // give back "</DiV" unchanged, but the lookup needs lower case.
        temporary_buffer_.push_back(static_cast<char>(c));
        state_ = name_state;
        return Step::Continue;
    }
    state_ = text_state;
    return replay_temporary_buffer();
}

// In these text states an end tag counts if it names the last start tag and white space, "/" or
// ">" follows. Inside a title, "</b>" fails at the ">": the state goes back to RCDATA, "</b" is
// replayed, and the ">" is then read as text. A last_start_tag_ of kLast matches no end tag.
Tokenizer::Step Tokenizer::state_end_tag_name(uint32_t text_state) {
    const int32_t c = cursor_.current();
    if (is_letter(c)) {
        append_to_tag_buffer(lowercase(c));
        temporary_buffer_.push_back(static_cast<char>(c));
        return Step::Continue;
    }
    if (last_start_tag_ != tag::kLast && tag::lookup(tag_buffer_) == last_start_tag_) {
        if (const std::optional<Step> step = end_name(c, false)) return *step;
    }
    state_ = text_state;
    drop_tag();
    return replay_temporary_buffer();
}

// Follows the word after "<" or "</" within an escaped script and enters match_state if it is
// "script". The characters are emitted as they are read, since they are script text whichever way
// it ends. After "<!--", "<script>" leads into the double-escaped states and "</script>" leads
// back to the escaped one.
Tokenizer::Step Tokenizer::state_double_escape(uint32_t match_state, uint32_t other_state) {
    const int32_t c = cursor_.current();
    if (is_whitespace(c) || c == '/' || c == '>') {
        state_ = script_buffer_ == "script" ? match_state : other_state;
        return emit_char(c);
    }
    if (is_letter(c)) {
        script_buffer_.push_back(static_cast<char>(lowercase(c)));
        return emit_char(c);
    }
    state_ = other_state;
    return Step::Reconsume;
}

// The current character is dropped, and the bogus state skips up to ">" before the doctype is
// emitted with the parts gathered so far.
Tokenizer::Step Tokenizer::bogus_doctype(uint32_t error_kind, bool force_quirks) {
    add_error(error_kind);
    if (force_quirks) doctype_.force_quirks = 1;
    state_ = kStateBogusDoctype;
    return Step::Continue;
}

// As before the identifier, but white space is still to come: a quote without
// it is an error, and '>' straight after PUBLIC has an error kind of its own.
Tokenizer::Step Tokenizer::state_after_doctype_keyword(bool is_public) {
    const int32_t c = cursor_.current();
    if (is_whitespace(c)) {
        state_ =
            is_public ? kStateBeforeDoctypePublicIdentifier : kStateBeforeDoctypeSystemIdentifier;
        return Step::Continue;
    }
    if (c == '"' || c == '\'') add_error(kErrorUnexpectedCharacterInDoctype);
    if (c == '>' && is_public) return emit_quirks_doctype(kErrorMissingDoctypeName);
    // White space has been dealt with above, so this call opens a quote, emits the doctype or
    // turns it bogus.
    return state_before_doctype_identifier(is_public);
}

Tokenizer::Step Tokenizer::state_before_doctype_identifier(bool is_public) {
    const int32_t c = cursor_.current();
    if (is_whitespace(c)) return Step::Continue;
    if (c == '"') {
        state_ = is_public ? kStateDoctypePublicIdentifierDoubleQuoted
                           : kStateDoctypeSystemIdentifierDoubleQuoted;
    } else if (c == '\'') {
        state_ = is_public ? kStateDoctypePublicIdentifierSingleQuoted
                           : kStateDoctypeSystemIdentifierSingleQuoted;
    } else if (c == '>') {
        return emit_quirks_doctype(kErrorMissingDoctypeIdentifier);
    } else if (c == kEndOfInput) {
        return emit_quirks_doctype(kErrorEofInDoctype);
    } else {
        return bogus_doctype(kErrorUnexpectedCharacterInDoctype);
    }
    return Step::Continue;
}

// ">" ends the doctype even inside the quotes: PUBLIC "abc> gives the public identifier abc, an
// error and the quirks flag.
Tokenizer::Step Tokenizer::state_doctype_identifier(int32_t quote, bool is_public) {
    const int32_t c = cursor_.current();
    if (c == quote) {
        finish_doctype_identifier(is_public);
        state_ =
            is_public ? kStateAfterDoctypePublicIdentifier : kStateAfterDoctypeSystemIdentifier;
    } else if (c == 0) {
        add_error(kErrorNullCharacter);
        append(temporary_buffer_, kReplacementCharacter);
    } else if (c == '>' || c == kEndOfInput) {
        add_error(c == '>' ? kErrorMissingDoctypeIdentifier : kErrorEofInDoctype);
        state_ = kStateData;
        doctype_.force_quirks = 1;
        finish_doctype_identifier(is_public);
        return emit_doctype();
    } else {
        append(temporary_buffer_, c);
    }
    return Step::Continue;
}

// Makes one step on the current character. A case returns Emit once a token is finished, and
// Continue when c is used up. Reconsume is for a new state that must see c itself, and for cases
// where the cursor has already moved behind what was matched; Continue would skip a character
// there.
Tokenizer::Step Tokenizer::run_state() {
    const int32_t c = cursor_.current();
    switch (state_) {
        case kStateData:
            if (c == '&') {
                state_ = kStateCharRefInData;
                return Step::Reconsume;
            }
            if (c == '<') {
                return less_than_sign(kStateTagOpen);
            }
            // The data state passes the NUL on as a Null token, whereas RCDATA, raw text, script
            // data and plaintext emit U+FFFD in its place.
            if (c == 0) add_error(kErrorNullCharacter);
            return emit_char(c);

        case kStateCharRefInData:
            return char_ref_in_text(kStateData);

        case kStateRcdata:
            if (c == '&') {
                state_ = kStateCharRefInRcdata;
                return Step::Reconsume;
            }
            if (c == '<') {
                return less_than_sign(kStateRcdataLessThan);
            }
            if (c == 0) {
                add_error(kErrorNullCharacter);
                return emit_char(kReplacementCharacter);
            }
            return emit_char(c);

        case kStateCharRefInRcdata:
            return char_ref_in_text(kStateRcdata);

        case kStateRawtext:
        case kStateScriptData:
            if (c == '<') {
                return less_than_sign(state_ == kStateRawtext ? kStateRawtextLessThan
                                                              : kStateScriptLessThan);
            }
            if (c == 0) {
                add_error(kErrorNullCharacter);
                return emit_char(kReplacementCharacter);
            }
            return emit_char(c);

        // No character leads out of this state: "<" and "&" are text, and the end of input is
        // emitted from here too.
        case kStatePlaintext:
            if (c == 0) {
                add_error(kErrorNullCharacter);
                return emit_char(kReplacementCharacter);
            }
            return emit_char(c);

        case kStateTagOpen:
            if (c == '!') {
                // The buffered "<" has to go, or it would become the first character of the
                // comment or doctype name that gathers in the same buffer.
                reset_temporary_buffer();
                state_ = kStateMarkupDeclarationOpen;
                return Step::Continue;
            }
            if (c == '/') {
                // The buffer now holds "</", so if the source ends here both characters are given
                // back as text.
                temporary_buffer_.push_back('/');
                state_ = kStateEndTagOpen;
                return Step::Continue;
            }
            if (is_letter(c)) {
                start_new_tag(true);
                state_ = kStateTagName;
                take_printable_run(tag_name_byte, true, true);
                return Step::Continue;
            }
            if (c == '?') {
                reset_temporary_buffer();
                // The "?" is part of the comment's data: "<?xml>" gives the comment "?xml".
                temporary_buffer_.push_back('?');
                add_error(kErrorQuestionMarkTagOpen);
                state_ = kStateBogusComment;
                return Step::Continue;
            }
            add_error(kErrorInvalidTagOpen);
            state_ = kStateData;
            // The buffer holds just "<", so "<3" gives "<" as text and the 3 is then read in the
            // data state.
            return replay_temporary_buffer();

        case kStateEndTagOpen:
            if (is_letter(c)) {
                start_new_tag(false);
                state_ = kStateTagName;
                take_printable_run(tag_name_byte, true, true);
                return Step::Continue;
            }
            if (c == '>') {
                add_error(kErrorEmptyEndTag);
                // "</>" makes no token, so the span of the next token still begins at its "<".
                state_ = kStateData;
                return Step::Continue;
            }
            if (c == kEndOfInput) {
                add_error(kErrorEofAfterEndTagOpen);
                state_ = kStateData;
                return replay_temporary_buffer();
            }
            add_error(kErrorInvalidEndTagOpen);
            // The "</" is dropped and the current character kept, so "</3>" gives the comment "3".
            reset_temporary_buffer();
            // The character begins the bogus comment's data, where U+0000 stands as U+FFFD.
            append(temporary_buffer_, c == 0 ? kReplacementCharacter : c);
            state_ = kStateBogusComment;
            return Step::Continue;

        case kStateTagName:
        case kStateAttributeName: {
            const bool attribute = state_ == kStateAttributeName;
            if (const std::optional<Step> step = end_name(c, attribute)) return *step;
            if (c == 0) {
                add_error(kErrorNullCharacter);
                append_to_tag_buffer(kReplacementCharacter);
                return Step::Continue;
            }
            if (c == kEndOfInput) {
                end_of_input_in_tag(attribute ? kErrorEofInAttributeName : kErrorEofInTagName);
                return Step::Continue;
            }
            // The character is reported and still kept in the name. The run refuses it, so it is
            // appended by itself below, and a second one right after it is reported in turn.
            if (attribute && (c == '"' || c == '\'' || c == '<'))
                add_error(kErrorBadCharacterInAttributeName);
            if (tag_buffer_.empty()) note_buffer_start();
            const bool taken = attribute ? take_printable_run(attribute_name_byte, true)
                                         : take_printable_run(tag_name_byte, true);
            if (!taken) append(tag_buffer_, lowercase(c));
            return Step::Continue;
        }

        case kStateRcdataLessThan:
        case kStateRawtextLessThan: {
            const bool rcdata = state_ == kStateRcdataLessThan;
            if (c == '/') {
                temporary_buffer_.push_back('/');
                state_ = rcdata ? kStateRcdataEndTagOpen : kStateRawtextEndTagOpen;
                return Step::Continue;
            }
            state_ = rcdata ? kStateRcdata : kStateRawtext;
            return replay_temporary_buffer();
        }

        case kStateRcdataEndTagOpen:
            return state_end_tag_open(kStateRcdataEndTagName, kStateRcdata);
        case kStateRawtextEndTagOpen:
            return state_end_tag_open(kStateRawtextEndTagName, kStateRawtext);
        case kStateScriptEndTagOpen:
            return state_end_tag_open(kStateScriptEndTagName, kStateScriptData);
        case kStateScriptEscapedEndTagOpen:
            return state_end_tag_open(kStateScriptEscapedEndTagName, kStateScriptEscaped);

        case kStateRcdataEndTagName:
            return state_end_tag_name(kStateRcdata);
        case kStateRawtextEndTagName:
            return state_end_tag_name(kStateRawtext);
        case kStateScriptEndTagName:
            return state_end_tag_name(kStateScriptData);
        case kStateScriptEscapedEndTagName:
            return state_end_tag_name(kStateScriptEscaped);

        case kStateScriptLessThan:
            if (c == '/') {
                temporary_buffer_.push_back('/');
                state_ = kStateScriptEndTagOpen;
                return Step::Continue;
            }
            if (c == '!') {
                temporary_buffer_.push_back('!');
                state_ = kStateScriptEscapeStart;
                // "<!" is script text, so it is given back first; the escape-start state then runs
                // on the character behind it.
                return replay_temporary_buffer();
            }
            state_ = kStateScriptData;
            return replay_temporary_buffer();

        case kStateScriptEscapeStart:
        case kStateScriptEscapeStartDash:
            if (c == '-') {
                // The second dash leads straight to the dash-dash state, so "<!-->" opens and
                // closes the escaped part at once.
                state_ = state_ == kStateScriptEscapeStart ? kStateScriptEscapeStartDash
                                                           : kStateScriptEscapedDashDash;
                return emit_char('-');
            }
            state_ = kStateScriptData;
            return Step::Reconsume;

        case kStateScriptEscaped:
        case kStateScriptEscapedDash:
        case kStateScriptEscapedDashDash:
        case kStateScriptDoubleEscaped:
        case kStateScriptDoubleEscapedDash:
        case kStateScriptDoubleEscapedDashDash: {
            // The tests below need the state as it was on entry. With state_ in their place, a
            // single "-" would go from plain to dash and at once on to dash_dash.
            const uint32_t here = state_;
            const bool doubled = here == kStateScriptDoubleEscaped ||
                                 here == kStateScriptDoubleEscapedDash ||
                                 here == kStateScriptDoubleEscapedDashDash;
            const uint32_t plain = doubled ? kStateScriptDoubleEscaped : kStateScriptEscaped;
            const uint32_t dash = doubled ? kStateScriptDoubleEscapedDash : kStateScriptEscapedDash;
            const uint32_t dash_dash =
                doubled ? kStateScriptDoubleEscapedDashDash : kStateScriptEscapedDashDash;
            if (c == '-') {
                if (here == plain) state_ = dash;
                if (here == dash) state_ = dash_dash;
                return emit_char('-');
            }
            // No tag can begin in double-escaped text, so the "<" is emitted at once, without a
            // mark or a buffer to replay.
            if (c == '<' && doubled) {
                state_ = kStateScriptDoubleEscapedLessThan;
                return emit_char('<');
            }
            if (c == '<') {
                return less_than_sign(kStateScriptEscapedLessThan);
            }
            // A further "-" leaves the state at dash_dash, so "--->" ends the escaped part just as
            // "-->" does.
            if (c == '>' && here == dash_dash) {
                state_ = kStateScriptData;
                return emit_char('>');
            }
            if (c == 0) {
                add_error(kErrorNullCharacter);
                state_ = plain;
                return emit_char(kReplacementCharacter);
            }
            if (c == kEndOfInput) {
                add_error(kErrorEofInEscapedScript);
                if (here == kStateScriptEscaped) return emit_char(c);
                state_ = kStateData;
                return Step::Continue;
            }
            // Another character breaks the row of dashes, so the count starts again.
            state_ = plain;
            return emit_char(c);
        }

        case kStateScriptEscapedLessThan:
            if (c == '/') {
                temporary_buffer_.push_back('/');
                state_ = kStateScriptEscapedEndTagOpen;
                return Step::Continue;
            }
            if (is_letter(c)) {
                temporary_buffer_.push_back(static_cast<char>(c));
                // less_than_sign emptied script_buffer_ at the "<", so this letter is the first of
                // the word that state_double_escape compares.
                script_buffer_.push_back(static_cast<char>(lowercase(c)));
                state_ = kStateScriptDoubleEscapeStart;
                // Replays "<" and the letter as text, after which the new state goes on with the
                // letter behind them.
                return replay_temporary_buffer();
            }
            state_ = kStateScriptEscaped;
            return replay_temporary_buffer();

        case kStateScriptDoubleEscapeStart:
            return state_double_escape(kStateScriptDoubleEscaped, kStateScriptEscaped);
        case kStateScriptDoubleEscapeEnd:
            return state_double_escape(kStateScriptEscaped, kStateScriptDoubleEscaped);

        case kStateScriptDoubleEscapedLessThan:
            if (c == '/') {
                // This path did not pass through less_than_sign, so the word buffer still holds
                // the word of the opening tag and has to be emptied here.
                script_buffer_.clear();
                state_ = kStateScriptDoubleEscapeEnd;
                return emit_char('/');
            }
            state_ = kStateScriptDoubleEscaped;
            return Step::Reconsume;

        case kStateBeforeAttributeName:
        case kStateAfterAttributeName: {
            const bool after = state_ == kStateAfterAttributeName;
            if (is_whitespace(c)) return Step::Continue;
            if (c == '/') {
                state_ = kStateSelfClosingStartTag;
                return Step::Continue;
            }
            // In "x =1" the name was finished at the space, and the value still goes to x because
            // it is the last attribute.
            if (after && c == '=') {
                state_ = kStateBeforeAttributeValue;
                return Step::Continue;
            }
            if (c == '>') {
                state_ = kStateData;
                return emit_current_tag();
            }
            if (c == kEndOfInput) {
                end_of_input_in_tag(kErrorEofInAttributeName);
                return Step::Continue;
            }
            if (c == 0) {
                add_error(kErrorNullCharacter);
                append_to_tag_buffer(kReplacementCharacter);
                state_ = kStateAttributeName;
                return Step::Continue;
            }
            // Before a name, "=" is an error and becomes the name's first character; after a
            // finished name it has already been taken above as the start of a value.
            if (c == '"' || c == '\'' || c == '<' || (!after && c == '='))
                add_error(kErrorBadCharacterInAttributeName);
            // What follows the first character is read in the attribute-name state.
            state_ = kStateAttributeName;
            if (tag_buffer_.empty()) note_buffer_start();
            if (!take_printable_run(attribute_name_byte, true)) append(tag_buffer_, lowercase(c));
            return Step::Continue;
        }

        case kStateBeforeAttributeValue:
            if (is_whitespace(c)) return Step::Continue;
            if (c == '"' || c == '\'') {
                // The start is the quote itself, so the value span covers the quotes and an empty
                // quoted value still has a place in the source.
                note_buffer_start();
                state_ =
                    c == '"' ? kStateAttributeValueDoubleQuoted : kStateAttributeValueSingleQuoted;
                return Step::Continue;
            }
            if (c == '&') {
                state_ = kStateAttributeValueUnquoted;
                return Step::Reconsume;
            }
            if (c == 0) {
                add_error(kErrorNullCharacter);
                append_to_tag_buffer(kReplacementCharacter);
                state_ = kStateAttributeValueUnquoted;
                return Step::Continue;
            }
            // The attribute in "<a x=>" stays in the tag with an empty value, and its value span
            // remains that of the name.
            if (c == '>') {
                add_error(kErrorMissingAttributeValue);
                state_ = kStateData;
                return emit_current_tag();
            }
            if (c == kEndOfInput) {
                end_of_input_in_tag(kErrorEofInUnquotedValue);
                return Step::Reconsume;
            }
            if (c == '<' || c == '=' || c == '`') add_error(kErrorBadCharacterInUnquotedValue);
            append_to_tag_buffer(c);
            state_ = kStateAttributeValueUnquoted;
            return Step::Continue;

        case kStateAttributeValueDoubleQuoted:
        case kStateAttributeValueSingleQuoted: {
            const bool double_quoted = state_ == kStateAttributeValueDoubleQuoted;
            if (c == (double_quoted ? '"' : '\'')) {
                state_ = kStateAfterAttributeValueQuoted;
                return Step::Continue;
            }
            if (c == '&') {
                // The reference state serves the three kinds of value and goes back to the one
                // stored here.
                return_state_ = state_;
                state_ = kStateCharRefInAttributeValue;
                return Step::Reconsume;
            }
            if (c == 0) {
                add_error(kErrorNullCharacter);
                // append_to_tag_buffer would move the start from the opening quote to this
                // character while the buffer is empty, so the plain append is used in quoted
                // values.
                append(tag_buffer_, kReplacementCharacter);
                return Step::Continue;
            }
            if (c == kEndOfInput) {
                end_of_input_in_tag(double_quoted ? kErrorEofInDoubleQuotedValue
                                                  : kErrorEofInSingleQuotedValue);
                return Step::Reconsume;
            }
            const bool taken = double_quoted ? take_printable_run(double_quoted_byte, false)
                                             : take_printable_run(single_quoted_byte, false);
            if (!taken) append(tag_buffer_, c);
            return Step::Continue;
        }

        case kStateAttributeValueUnquoted:
            if (is_whitespace(c)) {
                state_ = kStateBeforeAttributeName;
                finish_attribute_value();
                return Step::Continue;
            }
            if (c == '&') {
                return_state_ = kStateAttributeValueUnquoted;
                state_ = kStateCharRefInAttributeValue;
                return Step::Reconsume;
            }
            if (c == '>') {
                state_ = kStateData;
                finish_attribute_value();
                return emit_current_tag();
            }
            if (c == 0) {
                add_error(kErrorNullCharacter);
                append_to_tag_buffer(kReplacementCharacter);
                return Step::Continue;
            }
            if (c == kEndOfInput) {
                end_of_input_in_tag(kErrorEofInUnquotedValue);
                return Step::Reconsume;
            }
            if (c == '"' || c == '\'' || c == '<' || c == '=' || c == '`')
                add_error(kErrorBadCharacterInUnquotedValue);
            // Unquoted text is taken one character at a time, and append_to_tag_buffer notes the
            // start at the first of them, as no quote has set it.
            append_to_tag_buffer(c);
            return Step::Continue;

        case kStateCharRefInAttributeValue: {
            const int32_t allowed = return_state_ == kStateAttributeValueDoubleQuoted   ? '"'
                                    : return_state_ == kStateAttributeValueSingleQuoted ? '\''
                                                                                        : '>';
            // An unquoted value that begins with a reference begins at its "&".
            if (return_state_ == kStateAttributeValueUnquoted && tag_buffer_.empty())
                note_buffer_start();
            const char_ref::ReadResult r =
                char_ref::read_reference(cursor_, *errors_, kTabStop, allowed, true);
            state_ = return_state_;
            // After a reference the cursor is already on the next character, so that one is looked
            // at again. Otherwise it is still on the "&", which is kept as text and stepped over.
            if (r.output.first != -1) {
                append(tag_buffer_, r.output.first);
                if (r.output.second != -1) append(tag_buffer_, r.output.second);
                return Step::Reconsume;
            }
            tag_buffer_.push_back('&');
            return Step::Continue;
        }

        case kStateAfterAttributeValueQuoted:
            // Runs one character behind the closing quote, so that the span takes the quote in.
            // The branches below all leave this state, so the value is finished once.
            finish_attribute_value();
            if (is_whitespace(c)) {
                state_ = kStateBeforeAttributeName;
                return Step::Continue;
            }
            if (c == '/') {
                state_ = kStateSelfClosingStartTag;
                return Step::Continue;
            }
            if (c == '>') {
                state_ = kStateData;
                return emit_current_tag();
            }
            if (c == kEndOfInput) {
                end_of_input_in_tag(kErrorEofAfterQuotedValue);
                return Step::Reconsume;
            }
            // In a="b"c the missing space is reported, and c then begins a new attribute.
            add_error(kErrorMissingSpaceAfterQuotedValue);
            state_ = kStateBeforeAttributeName;
            return Step::Reconsume;

        case kStateSelfClosingStartTag:
            if (c == '>') {
                is_self_closing_ = 1;
                state_ = kStateData;
                return emit_current_tag();
            }
            if (c == kEndOfInput) {
                end_of_input_in_tag(kErrorEofAfterSolidus);
                return Step::Continue;
            }
            // A "/" that is not followed by ">" is dropped: "<a/b>" gives an error and an
            // attribute named b.
            add_error(kErrorUnexpectedSolidus);
            state_ = kStateBeforeAttributeName;
            return Step::Reconsume;

        case kStateBogusComment: {
            // The whole run up to ">" is one visit of the state.
            int32_t ch = c;
            while (ch != '>' && ch != kEndOfInput) {
                // NUL is replaced here without an error of its own. The loop stops on ">" and
                // leaves it to finish_token to step over.
                append(temporary_buffer_, ch == 0 ? kReplacementCharacter : ch);
                advance();
                ch = cursor_.current();
            }
            state_ = kStateData;
            return emit_comment();
        }

        case kStateMarkupDeclarationOpen:
            // A match leaves the cursor behind the literal, so the new state has to start with the
            // character found there.
            if (cursor_.match_and_consume("--", true, kTabStop)) {
                state_ = kStateCommentStart;
                return Step::Reconsume;
            }
            if (cursor_.match_and_consume("DOCTYPE", false, kTabStop)) {
                doctype_.name = std::string();
                doctype_.public_identifier = std::string();
                doctype_.system_identifier = std::string();
                state_ = kStateDoctype;
                return Step::Reconsume;
            }
            // Unless cdata_allowed is 1, "[CDATA[" is not matched and becomes the beginning of a
            // bogus comment.
            if (cdata_allowed == 1 && cursor_.match_and_consume("[CDATA[", true, kTabStop)) {
                in_cdata_ = 1;
                state_ = kStateCdataSection;
                return Step::Reconsume;
            }
            add_error(kErrorBogusMarkupDeclaration);
            reset_temporary_buffer();
            state_ = kStateBogusComment;
            // The cursor is on the first character behind "<!", which belongs to the comment:
            // "<!foo>" gives "foo".
            return Step::Reconsume;

        case kStateCommentStart:
        case kStateCommentStartDash: {
            const bool dash = state_ == kStateCommentStartDash;
            if (c == '-') {
                state_ = dash ? kStateCommentEnd : kStateCommentStartDash;
                return Step::Continue;
            }
            if (c == '>') return emit_comment_with_error(kErrorBadCommentEnd);
            if (c == kEndOfInput) return emit_comment_with_error(kErrorEofInComment);
            // The dash was held back because it could have been part of the ending. "<!--->" is
            // thus an empty comment, while "<!---a" begins with "-a".
            if (dash) temporary_buffer_.push_back('-');
            append_comment_character(c);
            state_ = kStateComment;
            return Step::Continue;
        }

        case kStateComment:
        case kStateCommentEndDash: {
            const bool after_dash = state_ == kStateCommentEndDash;
            if (c == '-') {
                state_ = after_dash ? kStateCommentEnd : kStateCommentEndDash;
                return Step::Continue;
            }
            if (c == kEndOfInput) return emit_comment_with_error(kErrorEofInComment);
            // Dashes are stored only once the next character shows that they are data. "a-b" gets
            // its dash here, and "a-->" ends with just "a" stored.
            if (after_dash) temporary_buffer_.push_back('-');
            append_comment_character(c);
            state_ = kStateComment;
            return Step::Continue;
        }

        case kStateCommentEnd:
            if (c == '>') {
                state_ = kStateData;
                return emit_comment();
            }
            if (c == '!') {
                add_error(kErrorCommentEndBang);
                state_ = kStateCommentEndBang;
                return Step::Continue;
            }
            if (c == '-') {
                add_error(kErrorTripleDashInComment);
                // Of three dashes the last two may still be the ending, so one is stored and the
                // state stays: "a--->" gives "a-".
                temporary_buffer_.push_back('-');
                return Step::Continue;
            }
            if (c == kEndOfInput) return emit_comment_with_error(kErrorEofInComment);
            if (c == 0) {
                add_error(kErrorNullCharacter);
                temporary_buffer_.append("--");
                append(temporary_buffer_, kReplacementCharacter);
            } else {
                add_error(kErrorBadCommentEnd);
                // The two dashes held back were data after all, so "a--b" is stored whole.
                temporary_buffer_.append("--");
                append(temporary_buffer_, c);
            }
            state_ = kStateComment;
            return Step::Continue;

        case kStateCommentEndBang:
            if (c == '-') {
                // The "--!" was data, but the current "-" may begin a new ending, so it is held
                // back by the end-dash state and not stored yet.
                temporary_buffer_.append("--!");
                state_ = kStateCommentEndDash;
                return Step::Continue;
            }
            if (c == '>') {
                state_ = kStateData;
                return emit_comment();
            }
            if (c == kEndOfInput) return emit_comment_with_error(kErrorEofInCommentEndBang);
            temporary_buffer_.append("--!");
            append_comment_character(c);
            state_ = kStateComment;
            return Step::Continue;

        case kStateDoctype:
            if (is_whitespace(c)) {
                state_ = kStateBeforeDoctypeName;
                return Step::Continue;
            }
            if (c == kEndOfInput) {
                return emit_quirks_doctype(kErrorEofInDoctype);
            }
            add_error(kErrorMissingSpaceAfterDoctype);
            doctype_.force_quirks = 1;
            state_ = kStateBeforeDoctypeName;
            return Step::Reconsume;

        case kStateBeforeDoctypeName:
            if (is_whitespace(c)) return Step::Continue;
            if (c == 0) {
                add_error(kErrorNullCharacter);
                doctype_.force_quirks = 1;
                append(temporary_buffer_, kReplacementCharacter);
                state_ = kStateDoctypeName;
                return Step::Continue;
            }
            if (c == '>' || c == kEndOfInput) {
                return emit_quirks_doctype(c == '>' ? kErrorMissingDoctypeName
                                                    : kErrorEofInDoctype);
            }
            // Clears the flag that a missing space has set, so "<!DOCTYPEhtml>" is reported but
            // ends without quirks.
            doctype_.force_quirks = 0;
            append(temporary_buffer_, lowercase(c));
            state_ = kStateDoctypeName;
            return Step::Continue;

        case kStateDoctypeName:
            if (is_whitespace(c)) {
                finish_doctype_name();
                state_ = kStateAfterDoctypeName;
                return Step::Continue;
            }
            if (c == '>') {
                state_ = kStateData;
                finish_doctype_name();
                return emit_doctype();
            }
            if (c == 0) {
                add_error(kErrorNullCharacter);
                append(temporary_buffer_, kReplacementCharacter);
                return Step::Continue;
            }
            if (c == kEndOfInput) {
                add_error(kErrorEofInDoctype);
                state_ = kStateData;
                doctype_.force_quirks = 1;
                finish_doctype_name();
                return emit_doctype();
            }
            doctype_.force_quirks = 0;
            append(temporary_buffer_, lowercase(c));
            return Step::Continue;

        case kStateAfterDoctypeName:
            if (is_whitespace(c)) return Step::Continue;
            if (c == '>') {
                state_ = kStateData;
                return emit_doctype();
            }
            if (c == kEndOfInput) {
                return emit_quirks_doctype(kErrorEofInDoctype);
            }
            // The keyword is matched in either case. A failed match moves nothing, so SYSTEM is
            // tried from the same character.
            if (cursor_.match_and_consume("PUBLIC", false, kTabStop)) {
                state_ = kStateAfterDoctypePublicKeyword;
                return Step::Reconsume;
            }
            if (cursor_.match_and_consume("SYSTEM", false, kTabStop)) {
                state_ = kStateAfterDoctypeSystemKeyword;
                return Step::Reconsume;
            }
            return bogus_doctype(kErrorMissingPublicOrSystemKeyword);

        case kStateAfterDoctypePublicKeyword:
            return state_after_doctype_keyword(true);
        case kStateAfterDoctypeSystemKeyword:
            return state_after_doctype_keyword(false);
        case kStateBeforeDoctypePublicIdentifier:
            return state_before_doctype_identifier(true);
        case kStateBeforeDoctypeSystemIdentifier:
            return state_before_doctype_identifier(false);
        case kStateDoctypePublicIdentifierDoubleQuoted:
            return state_doctype_identifier('"', true);
        case kStateDoctypePublicIdentifierSingleQuoted:
            return state_doctype_identifier('\'', true);
        case kStateDoctypeSystemIdentifierDoubleQuoted:
            return state_doctype_identifier('"', false);
        case kStateDoctypeSystemIdentifierSingleQuoted:
            return state_doctype_identifier('\'', false);

        case kStateAfterDoctypePublicIdentifier:
        case kStateBetweenDoctypePublicAndSystemIdentifiers: {
            const bool between = state_ == kStateBetweenDoctypePublicAndSystemIdentifiers;
            if (is_whitespace(c)) {
                if (!between) state_ = kStateBetweenDoctypePublicAndSystemIdentifiers;
                return Step::Continue;
            }
            if (c == '>') {
                state_ = kStateData;
                return emit_doctype();
            }
            if (c == '"' || c == '\'') {
                // A quote directly after the public identifier is reported for the missing space,
                // but the system identifier is read all the same.
                if (!between) add_error(kErrorUnexpectedCharacterInDoctype);
                state_ = c == '"' ? kStateDoctypeSystemIdentifierDoubleQuoted
                                  : kStateDoctypeSystemIdentifierSingleQuoted;
                return Step::Continue;
            }
            if (c == kEndOfInput) {
                return emit_quirks_doctype(kErrorEofInDoctype);
            }
            return bogus_doctype(kErrorUnexpectedCharacterInDoctype);
        }

        case kStateAfterDoctypeSystemIdentifier:
            if (is_whitespace(c)) return Step::Continue;
            if (c == '>') {
                state_ = kStateData;
                return emit_doctype();
            }
            if (c == kEndOfInput) {
                return emit_quirks_doctype(kErrorEofInDoctype);
            }
            // Unlike the other DOCTYPE errors, this one leaves the quirks flag as it is.
            return bogus_doctype(kErrorUnexpectedCharacterInDoctype, false);

        case kStateBogusDoctype:
            if (c == '>' || c == kEndOfInput) {
                state_ = kStateData;
                // Characters skipped in this state leave no trace in the token; it carries the
                // name and identifiers finished before the error.
                return emit_doctype();
            }
            return Step::Continue;

        default:  // the CDATA section, and any number above it
            if (c == kEndOfInput || cursor_.match_and_consume("]]>", true, kTabStop)) {
                // The next token must not take the "]]>" into its span, so its start is moved
                // behind it by hand. The opening "<![CDATA[" gets no such step and falls into the
                // span of the section's first character.
                token_start_ = cursor_.pos();
                token_start_position_ = cursor_.position();
                in_cdata_ = 0;
                state_ = kStateData;
                // The character behind the section, or the end of input, is then read by the data
                // state, with in_cdata_ already cleared so that it gets its usual kind.
                return Step::Reconsume;
            }
            return emit_char(c);
    }
}

}  // namespace vireolay::html_parser
