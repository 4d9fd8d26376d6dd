#pragma once
// The JavaScript lexer: turns the UTF-8 source of one parse into tokens on
// demand, through a table of 256 handlers indexed by a token's first byte.
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "korva/js_allocator/arena.h"
#include "korva/js_allocator/inline_string.h"
#include "korva/js_diagnostics/diagnostic.h"
#include "korva/js_parser/lexer/kind.h"
#include "korva/js_parser/lexer/source.h"
#include "korva/js_parser/lexer/token.h"

namespace korva::js_parser {

enum class LexerContext : uint8_t { Regular = 0, JsxAttributeValue = 1 };

// The state a look-ahead restores. `errors` is an error count, nothing (drop
// every error) or a whole saved list that replaces the current one.
struct LexerCheckpoint {
    std::optional<uint32_t> pure_comment_index;
    std::variant<std::monostate, uint32_t, std::vector<JsDiagnostic>> errors;
    Token token;
    Source source;
    bool no_side_effects_pending = false;
};

// A regular-expression token read by `Lexer::next_regex`.
struct RegExpToken {
    Token token;
    RegExpFlags flags;
    uint32_t pattern_end = 0;  // offset of the closing `/` (the end of the text when unterminated)
    bool flag_error = false;   // a repeated or unknown flag was reported
};

class Lexer {
  public:
    static constexpr uint32_t kTokensPerPoll = 4096;
    static constexpr uint32_t kBytesPerPoll = 65536;

    Lexer(Arena& arena, std::string_view text, SourceType source_type,
          std::optional<InterruptHook> interrupt_hook);

    Token first_token();
    Token next_token();

    LexerCheckpoint checkpoint() const;
    // As `checkpoint`, carrying a copy of the whole error list.
    LexerCheckpoint checkpoint_saving_errors() const;
    void rewind(LexerCheckpoint checkpoint);

    // Re-lexing entry points; each takes the parser's current token and
    // returns it rewritten, finished like any token. The parser calls none of
    // them once it holds a fatal error, and checks the expected kind before
    // asking for JSX child text.
    Token re_lex_right_angle(const Token& current);
    bool re_lex_as_typescript_l_angle(Token& current);
    Token re_lex_as_typescript_r_angle(const Token& current);
    Token next_template_substitution_tail(const Token& current);
    RegExpToken next_regex(const Token& current);
    Token continue_jsx_identifier(const Token& current);
    Token next_jsx_child();

    // Moves the cursor to the end of the text, so that the next token is Eof.
    void jump_to_end() { source.offset = source.length; }

    // The text of a name token (Ident, a keyword kind or PrivateIdentifier,
    // the latter without its `#`): the decoded name when it had escapes,
    // otherwise the source slice.
    Atom name_text(const Token& token) const;
    // The value of a Str token: the decoded text when it had escapes,
    // otherwise the text between the quotes.
    Atom string_value(const Token& token) const;

    // The decoded text of a name or string token that had escapes.
    std::optional<Atom> escaped_string(uint32_t start) const;
    // The cooked text of a template chunk that had escapes or a carriage
    // return: absent entry = none recorded, nullopt value = invalid escape.
    const std::optional<Atom>* escaped_template(uint32_t start) const;

    // --- state, in the order of the record ---
    std::optional<uint32_t> pure_comment_index;
    std::vector<Comment> comments;
    std::vector<Span> irregular_whitespace;
    uint32_t first_unattached_comment = 0;
    bool newline_since_token = true;
    bool newline_since_comment = true;
    bool no_side_effects_pending = false;
    Kind previous_kind = Kind::Undetermined;
    std::vector<JsDiagnostic> errors;
    std::vector<JsDiagnostic> module_only_errors;
    SourceType source_type;
    Token token;
    Arena& arena;
    Source source;
    std::unordered_map<uint32_t, Atom> escaped_strings;
    std::unordered_map<uint32_t, std::optional<Atom>> escaped_templates;
    std::optional<InterruptHook> interrupt_hook;
    uint32_t tokens_until_poll = kTokensPerPoll;
    uint32_t poll_position = kBytesPerPoll;
    LexerContext context = LexerContext::Regular;
    bool interrupted = false;

    // --- handler internals (used by the byte-handler table) ---
    using Handler = Kind (*)(Lexer&);

    void poll_interrupt();
    // Polls the interrupt now (long work inside one token, such as the value
    // of a huge BigInt literal); true once it answered yes.
    bool interrupt_now() {
        poll_interrupt();
        return interrupted;
    }
    // The same before taking `bytes` more memory at once.
    bool interrupt_before(uint64_t bytes);
    Kind read_one();
    Token finish_token(Kind kind);
    void error(JsDiagnostic diagnostic) { errors.push_back(std::move(diagnostic)); }
    void line_break();
    void add_comment(Comment comment);
    void skip_line_comment();
    Kind block_comment();
    Kind html_open_comment();
    void record_irregular_whitespace() {
        irregular_whitespace.push_back({token.start, source.offset});
    }

    Kind identifier(bool may_be_keyword);
    Kind escaped_identifier_start();
    Kind private_identifier();
    Kind non_ascii();
    // Reads the rest of a name whose text begins at `name_start`; returns the
    // decoded Atom when it contained escapes (stored in `escaped_strings`).
    std::optional<Atom> identifier_tail(uint32_t name_start);
    Atom identifier_escaped(uint32_t name_start);

    Kind numeric(bool starts_with_zero);
    Kind numeric_dot();
    Kind template_chunk(bool continuation);
    Kind string_literal(char quote);

    void unexpected_character();
    void invalid_character_at_cursor();
};

}  // namespace korva::js_parser
