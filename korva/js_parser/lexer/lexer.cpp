// The lexer's loop, byte-handler table, punctuators, trivia and re-lexing.
#include "korva/js_parser/lexer/lexer.h"

#include <array>
#include <cstring>

#include "korva/js_diagnostics/diagnostics.h"
#include "korva/js_parser/lexer/scan.h"
#include "platform/system/fatal.h"

namespace korva::js_parser {

// Accepts only well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF and no
// cut-off sequence. The lexer depends on this, because a byte that cannot start a character is
// sent to h_unreachable, which stops the process.
bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time while they last.
        if (n - i >= 8) {
            uint64_t word;
            // memcpy allows the load at any alignment. The mask tests the top bit of all eight
            // bytes at once, so byte order does not matter.
            std::memcpy(&word, p + i, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const uint8_t b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        uint32_t len;
        // Only the second byte ever has a narrower range. After E0 it starts at A0, since E0 80 80
        // would be an overlong form; after F4 it ends at 8F, which caps the value at U+10FFFF. C0
        // and C1 could only begin overlong forms and fall through to the failure branch.
        uint8_t lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // Has to come before the continuation bytes are read, or a sequence cut off at the end
        // would be read past the buffer.
        if (n - i < len) return false;
        if (p[i + 1] < lo || p[i + 1] > hi) return false;
        for (uint32_t k = 2; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// Keeps a pointer into text rather than a copy, so the text must outlive the lexer. The first
// token counts as being on a new line, which lets `-->` open a comment at the very start of a
// script.
Lexer::Lexer(Arena& arena_, std::string_view text, SourceType type,
             std::optional<InterruptHook> hook)
    : source_type(type), arena(arena_), interrupt_hook(hook) {
    // Offsets are 32 bits wide. Leaving out UINT32_MAX itself means that no cursor can reach it,
    // so poll_interrupt can use it as a position that never comes.
    if (text.size() > UINT32_MAX - 1)
        platform::fatal_stop("source text of 4 GiB or more handed to the lexer");
    source.text = text.data();
    source.length = static_cast<uint32_t>(text.size());
    token.on_new_line = true;
}

std::optional<Atom> Lexer::escaped_string(uint32_t start) const {
    auto it = escaped_strings.find(start);
    if (it == escaped_strings.end()) return std::nullopt;
    return it->second;
}

// The text of a name without the `#` of a private one. A stored atom already lacks it, because
// decoding began behind the `#`; a plain slice has to skip it. The token must come from this
// lexer, as a missing entry is fatal.
Atom Lexer::name_text(const Token& t) const {
    if (t.has_escape) {
        auto it = escaped_strings.find(t.start);
        if (it == escaped_strings.end())
            platform::fatal_stop("internal error: no entry found for key");
        return it->second;
    }
    const uint32_t skip = t.kind == Kind::PrivateIdentifier ? 1 : 0;
    return Atom(source.slice(t.start + skip, t.end));
}

Atom Lexer::string_value(const Token& t) const {
    if (t.has_escape) {
        auto it = escaped_strings.find(t.start);
        if (it == escaped_strings.end())
            platform::fatal_stop("internal error: no entry found for key");
        return it->second;
    }
    // Guards the slice below, which cuts one quote from each end. The empty string `""` at 5 to 7
    // gives the slice 6 to 6.
    if (t.end < t.start + 2)
        platform::fatal_stop("internal error: string token shorter than its quotes");
    return Atom(source.slice(t.start + 1, t.end - 1));
}

// There are two kinds of absence: a null pointer means that nothing was recorded for this start,
// while a pointer to an empty optional means that an entry exists but has no value. The pointer
// refers into the lexer's own map.
const std::optional<Atom>* Lexer::escaped_template(uint32_t start) const {
    auto it = escaped_templates.find(start);
    return it == escaped_templates.end() ? nullptr : &it->second;
}

// Starts a new budget of tokens and bytes, then asks the hook. next_token comes here when either
// budget runs out, so a few very long tokens are noticed as well as many short ones.
void Lexer::poll_interrupt() {
    tokens_until_poll = kTokensPerPoll;
    poll_position =
        source.offset > UINT32_MAX - kBytesPerPoll ? UINT32_MAX : source.offset + kBytesPerPoll;
    if (interrupted || (interrupt_hook && interrupt_hook->ops &&
                        interrupt_hook->ops->should_interrupt(interrupt_hook->data))) {
        interrupted = true;
        // With a budget of one, every later next_token polls again and is sent back to the end.
        // The stop thus holds even if the parser rewinds to an earlier position.
        tokens_until_poll = 1;
        jump_to_end();
    }
}

// Asks ahead of a piece of work of the given size whether it may still be done. Without a hook
// that can judge sizes, or once interrupted, it falls back to the ordinary check.
bool Lexer::interrupt_before(uint64_t bytes) {
    if (interrupted || !interrupt_hook || !interrupt_hook->ops ||
        !interrupt_hook->ops->should_interrupt_before)
        return interrupt_now();
    if (interrupt_hook->ops->should_interrupt_before(interrupt_hook->data, bytes)) {
        interrupted = true;
        tokens_until_poll = 1;
        jump_to_end();
    }
    return interrupted;
}

// Closes the token under construction and starts a blank one, so flags such as has_escape and
// on_new_line do not leak into the next. Comments still unattached become leading comments of this
// token; those that line_break or add_comment has already passed over stay trailing.
Token Lexer::finish_token(Kind kind) {
    token.kind = kind;
    token.end = source.offset;
    previous_kind = kind;
    const Token out = token;
    const uint32_t count = static_cast<uint32_t>(comments.size());
    for (uint32_t i = first_unattached_comment; i < count; ++i) {
        comments[i].attached_to = out.start;
        comments[i].position = CommentPosition::Leading;
    }
    first_unattached_comment = count;
    newline_since_token = false;
    newline_since_comment = false;
    token = Token{};
    return out;
}

// To be called once, before next_token. `#!` counts only at offset 0; anywhere else `#` begins a
// private name. The line's terminator is left unread, so the following token sees the line break.
Token Lexer::first_token() {
    if (source.length >= 2 && source.text[0] == '#' && source.text[1] == '!') {
        token.start = 0;
        uint32_t pos = 2;
        while (pos < source.length) {
            const uint8_t b = source.byte_at(pos);
            if (b == '\n' || b == '\r') break;
            if (b == 0xE2 && pos + 2 < source.length && source.byte_at(pos + 1) == 0x80 &&
                (source.byte_at(pos + 2) == 0xA8 || source.byte_at(pos + 2) == 0xA9))
                break;
            ++pos;
        }
        source.offset = pos;
        return finish_token(Kind::HashbangComment);
    }
    return next_token();
}

// Polls before reading, since an interrupt moves the cursor to the end and read_one then yields
// Eof. The annotation state is cleared because it describes only the comments directly in front of
// the token about to be read.
Token Lexer::next_token() {
    if (--tokens_until_poll == 0 || source.offset >= poll_position) poll_interrupt();
    pure_comment_index.reset();
    no_side_effects_pending = false;
    return finish_token(read_one());
}

// --- byte handlers -------------------------------------------------------

namespace {

using Handler = Lexer::Handler;

// Consumes the next byte when it is `c`.
inline bool eat(Lexer& lx, char c) {
    if (lx.source.offset < lx.source.length && lx.source.text[lx.source.offset] == c) {
        ++lx.source.offset;
        return true;
    }
    return false;
}

Kind h_unreachable(Lexer&) {
    platform::fatal_stop("internal error: entered unreachable code: byte cannot start a character");
}

// Consumes the one control byte, so lexing can continue behind it.
Kind h_invalid(Lexer& lx) {
    const char32_t c = static_cast<uint8_t>(lx.source.text[lx.source.offset++]);
    lx.error(diagnostics::invalid_character(c, {lx.token.start, lx.source.offset}));
    return Kind::Undetermined;
}

Kind h_space(Lexer& lx) {
    ++lx.source.offset;
    return Kind::Skip;
}

Kind h_line_break(Lexer& lx) {
    lx.line_break();
    return Kind::Skip;
}

Kind h_vt_ff(Lexer& lx) {
    ++lx.source.offset;
    lx.record_irregular_whitespace();
    return Kind::Skip;
}

Kind h_bang(Lexer& lx) {
    ++lx.source.offset;
    if (eat(lx, '=')) return eat(lx, '=') ? Kind::Neq2 : Kind::Neq;
    return Kind::Bang;
}

Kind h_string(Lexer& lx) {
    return lx.string_literal(lx.source.text[lx.source.offset]);
}
Kind h_private(Lexer& lx) {
    return lx.private_identifier();
}
// For first bytes that no keyword has, so the keyword lookup is skipped.
Kind h_ident(Lexer& lx) {
    return lx.identifier(false);
}
Kind h_word(Lexer& lx) {
    return lx.identifier(true);
}
Kind h_escape(Lexer& lx) {
    return lx.escaped_identifier_start();
}
Kind h_non_ascii(Lexer& lx) {
    return lx.non_ascii();
}
Kind h_zero(Lexer& lx) {
    return lx.numeric(true);
}
Kind h_digit(Lexer& lx) {
    return lx.numeric(false);
}
Kind h_template(Lexer& lx) {
    ++lx.source.offset;
    return lx.template_chunk(false);
}

Kind h_percent(Lexer& lx) {
    ++lx.source.offset;
    return eat(lx, '=') ? Kind::PercentEq : Kind::Percent;
}
Kind h_caret(Lexer& lx) {
    ++lx.source.offset;
    return eat(lx, '=') ? Kind::CaretEq : Kind::Caret;
}
Kind h_amp(Lexer& lx) {
    ++lx.source.offset;
    if (eat(lx, '&')) return eat(lx, '=') ? Kind::Amp2Eq : Kind::Amp2;
    return eat(lx, '=') ? Kind::AmpEq : Kind::Amp;
}
Kind h_pipe(Lexer& lx) {
    ++lx.source.offset;
    if (eat(lx, '|')) return eat(lx, '=') ? Kind::Pipe2Eq : Kind::Pipe2;
    return eat(lx, '=') ? Kind::PipeEq : Kind::Pipe;
}
Kind h_star(Lexer& lx) {
    ++lx.source.offset;
    if (eat(lx, '*')) return eat(lx, '=') ? Kind::Star2Eq : Kind::Star2;
    return eat(lx, '=') ? Kind::StarEq : Kind::Star;
}
Kind h_plus(Lexer& lx) {
    ++lx.source.offset;
    if (eat(lx, '+')) return Kind::Plus2;
    return eat(lx, '=') ? Kind::PlusEq : Kind::Plus;
}
Kind h_eq(Lexer& lx) {
    ++lx.source.offset;
    if (eat(lx, '=')) return eat(lx, '=') ? Kind::Eq3 : Kind::Eq2;
    return eat(lx, '>') ? Kind::Arrow : Kind::Eq;
}
// `>` is always returned alone, because in `A<B<C>>` the two close separate lists. Where the
// parser expects an operator, it calls re_lex_right_angle to join them.
Kind h_gt(Lexer& lx) {
    ++lx.source.offset;
    return Kind::RAngle;
}

Kind h_minus(Lexer& lx) {
    ++lx.source.offset;
    if (eat(lx, '=')) return Kind::MinusEq;
    if (!eat(lx, '-')) return Kind::Minus;
    // `-->` at the start of a line is a comment outside modules.
    if (lx.source.byte_or_zero(0) == '>' && lx.token.on_new_line &&
        lx.source_type.module_kind != ModuleKind::Module) {
        ++lx.source.offset;
        // It is not yet known whether the text is a module, so the error is kept aside and not
        // reported with the others.
        if (lx.source_type.module_kind == ModuleKind::Auto)
            lx.module_only_errors.push_back(
                diagnostics::html_comment_in_module({lx.token.start, lx.source.offset}));
        lx.skip_line_comment();
        return Kind::Skip;
    }
    return Kind::Minus2;
}

Kind h_lt(Lexer& lx) {
    if (lx.source.remaining() >= 4 &&
        std::memcmp(lx.source.text + lx.source.offset + 1, "!--", 3) == 0) {
        const Kind k = lx.html_open_comment();
        // LAngle means that html_open_comment declined without moving the cursor, so `<` is lexed
        // as an operator below.
        if (k != Kind::LAngle) return k;
    }
    ++lx.source.offset;
    if (eat(lx, '=')) return Kind::LtEq;
    if (eat(lx, '<')) return eat(lx, '=') ? Kind::ShiftLeftEq : Kind::ShiftLeft;
    return Kind::LAngle;
}

Kind h_question(Lexer& lx) {
    ++lx.source.offset;
    if (eat(lx, '?')) return eat(lx, '=') ? Kind::Question2Eq : Kind::Question2;
    // `a?.5:1` is a conditional with the number `.5`, so `?.` is not formed in front of a digit.
    if (lx.source.byte_or_zero(0) == '.') {
        const uint8_t after = lx.source.byte_or_zero(1);
        if (!(after >= '0' && after <= '9')) {
            ++lx.source.offset;
            return Kind::QuestionDot;
        }
    }
    return Kind::Question;
}

Kind h_dot(Lexer& lx) {
    const uint8_t next = lx.source.byte_or_zero(1);
    if (next >= '0' && next <= '9') return lx.numeric_dot();
    ++lx.source.offset;
    // Two dots alone make no token: `..` comes out as Dot twice.
    if (lx.source.byte_or_zero(0) == '.' && lx.source.byte_or_zero(1) == '.') {
        lx.source.offset += 2;
        return Kind::Dot3;
    }
    return Kind::Dot;
}

// Never decides for a regular expression, since that depends on the grammar. The parser hands the
// Slash or SlashEq token to next_regex where an expression may start.
Kind h_slash(Lexer& lx) {
    ++lx.source.offset;
    if (lx.source.at_end()) return Kind::Slash;
    if (eat(lx, '/')) {
        lx.skip_line_comment();
        return Kind::Skip;
    }
    if (eat(lx, '=')) return Kind::SlashEq;
    if (eat(lx, '*')) return lx.block_comment();
    return Kind::Slash;
}

template <Kind K>
Kind h_single(Lexer& lx) {
    ++lx.source.offset;
    return K;
}

// Every byte first gets h_unreachable, and the real handlers then overwrite it. What keeps it are
// 0x80 to 0xC1 and 0xF5 to 0xFF, which cannot begin a character in valid UTF-8.
constexpr std::array<Handler, 256> make_handlers() {
    std::array<Handler, 256> t{};
    for (auto& h : t) h = h_unreachable;
    for (int b = 0x00; b <= 0x08; ++b) t[b] = h_invalid;
    for (int b = 0x0E; b <= 0x1F; ++b) t[b] = h_invalid;
    t[0x7F] = h_invalid;
    t['\t'] = t[' '] = h_space;
    t['\n'] = t['\r'] = h_line_break;
    t[0x0B] = t[0x0C] = h_vt_ff;
    t['!'] = h_bang;
    t['"'] = t['\''] = h_string;
    t['#'] = h_private;
    for (int b = 'A'; b <= 'Z'; ++b) t[b] = h_ident;
    // No keyword starts with h, j, q, x or z. A new keyword beginning with one of them would have
    // to move its letter to the list below, or it would be lexed as a plain name.
    t['$'] = t['_'] = t['h'] = t['j'] = t['q'] = t['x'] = t['z'] = h_ident;
    for (char c : std::string_view("abcdefgiklmnoprstuvwy")) t[static_cast<uint8_t>(c)] = h_word;
    t['%'] = h_percent;
    t['&'] = h_amp;
    t['('] = h_single<Kind::LParen>;
    t[')'] = h_single<Kind::RParen>;
    t[','] = h_single<Kind::Comma>;
    t[':'] = h_single<Kind::Colon>;
    t[';'] = h_single<Kind::Semicolon>;
    t['@'] = h_single<Kind::At>;
    t['['] = h_single<Kind::LBrack>;
    t[']'] = h_single<Kind::RBrack>;
    t['{'] = h_single<Kind::LCurly>;
    t['}'] = h_single<Kind::RCurly>;
    t['~'] = h_single<Kind::Tilde>;
    t['*'] = h_star;
    t['+'] = h_plus;
    t['-'] = h_minus;
    t['.'] = h_dot;
    t['/'] = h_slash;
    t['0'] = h_zero;
    for (int b = '1'; b <= '9'; ++b) t[b] = h_digit;
    t['<'] = h_lt;
    t['='] = h_eq;
    t['>'] = h_gt;
    t['?'] = h_question;
    t['\\'] = h_escape;
    t['^'] = h_caret;
    t['`'] = h_template;
    t['|'] = h_pipe;
    for (int b = 0xC2; b <= 0xF4; ++b) t[b] = h_non_ascii;
    return t;
}

constexpr std::array<Handler, 256> kHandlers = make_handlers();

}  // namespace

// Runs handlers until one yields something other than Skip. token.start is set anew in each round,
// so a comment gets its own start, while on_new_line gathers over all skipped parts.
Kind Lexer::read_one() {
    for (;;) {
        // The last byte is treated apart so that the shortcut for a space below always has another
        // byte to look at.
        if (source.remaining() < 2) {
            token.start = source.offset;
            if (source.at_end()) return Kind::Eof;
            const Kind k = kHandlers[source.peek_byte()](*this);
            if (k != Kind::Skip) return k;
            token.start = source.offset;
            return Kind::Eof;
        }
        // Single spaces between tokens are common, so one is stepped over without a trip through
        // the table.
        if (source.peek_byte() == ' ') ++source.offset;
        token.start = source.offset;
        const Kind k = kHandlers[source.peek_byte()](*this);
        if (k != Kind::Skip) return k;
    }
}

// --- line breaks and comments --------------------------------------------

void Lexer::line_break() {
    ++source.offset;
    token.on_new_line = true;
    if (first_unattached_comment < comments.size()) {
        comments.back().newlines |= Comment::kFollowedByNewline;
        if (!newline_since_token) first_unattached_comment = static_cast<uint32_t>(comments.size());
    }
    newline_since_token = true;
    newline_since_comment = true;
    source.offset = scan::skip_newline_whitespace(source.text, source.offset, source.length);
}

// Reads from behind the opening marker to the end of the line. It also serves `<!--` and `-->`, so
// token.start, not the cursor, says where the comment begins.
void Lexer::skip_line_comment() {
    uint32_t pos = source.offset;
    for (;;) {
        pos = scan::find_line_comment_stop(source.text, pos, source.length);
        if (pos >= source.length) {
            source.offset = source.length;
            add_comment({token.start, source.length, 0, CommentKind::Line,
                         CommentPosition::Trailing, 0, CommentAnnotation::None});
            return;
        }
        const uint8_t b = source.byte_at(pos);
        // E2 is only the possible first byte of U+2028 or U+2029. Any other character it begins is
        // three bytes long too and is stepped over whole.
        if (b == 0xE2) {
            source.offset = pos;
            const uint16_t next = source.read2();
            if (next == 0x80A8 || next == 0x80A9) {
                // U+2028 and U+2029 end the comment like LF.
                add_comment({token.start, pos, 0, CommentKind::Line, CommentPosition::Trailing, 0,
                             CommentAnnotation::None});
                source.offset = pos + 3;
                token.on_new_line = true;
                return;
            }
            pos += 3;
            continue;
        }
        add_comment({token.start, pos, 0, CommentKind::Line, CommentPosition::Trailing, 0,
                     CommentAnnotation::None});
        source.offset = pos + 1;  // only the CR of a CR LF pair
        // This break does not pass through line_break, so the token is marked here. For a newly
        // recorded comment, add_comment has set the lexer's own newline flags.
        token.on_new_line = true;
        return;
    }
}

// Searches in two stages. Until the first LF or CR it also watches for line breaks; after that the
// answer is known, and a faster search for `*` is enough.
Kind Lexer::block_comment() {
    uint32_t pos = source.offset;
    CommentKind kind = CommentKind::SingleLineBlock;
    for (;;) {
        pos = scan::find_block_comment_stop(source.text, pos, source.length);
        if (pos >= source.length) break;
        const uint8_t b = source.byte_at(pos);
        if (b == '*') {
            if (pos + 1 < source.length && source.byte_at(pos + 1) == '/') {
                source.offset = pos + 2;
                add_comment({token.start, source.offset, 0, kind, CommentPosition::Trailing, 0,
                             CommentAnnotation::None});
                return Kind::Skip;
            }
            ++pos;
            continue;
        }
        if (b == 0xE2) {
            source.offset = pos;
            const uint16_t next = source.read2();
            // These count as line breaks for the next token, but kind stays SingleLineBlock, as
            // only LF and CR change it.
            if (next == 0x80A8 || next == 0x80A9) token.on_new_line = true;
            pos += 3;
            continue;
        }
        // LF or CR: the rest is a multi-line comment, searched for `*/` alone.
        token.on_new_line = true;
        kind = CommentKind::MultiLineBlock;
        bool found = false;
        uint32_t p = pos + 1;
        while (p < source.length) {
            const void* star = std::memchr(source.text + p, '*', source.length - p);
            if (!star) break;
            p = static_cast<uint32_t>(static_cast<const char*>(star) - source.text);
            if (p + 1 < source.length && source.text[p + 1] == '/') {
                found = true;
                break;
            }
            ++p;
        }
        if (!found) break;
        source.offset = p + 2;
        add_comment({token.start, source.offset, 0, kind, CommentPosition::Trailing, 0,
                     CommentAnnotation::None});
        return Kind::Skip;
    }
    // An unterminated comment swallows the rest of the text. It is reported from its opening to
    // the end and is not added to the comments.
    source.offset = source.length;
    error(diagnostics::unterminated_multiline_comment({token.start, source.length}));
    return Kind::Eof;
}

Kind Lexer::html_open_comment() {
    // The cursor is at `<` of `<!--`.
    const Span span{source.offset, source.offset + 4};
    // Scripts and CommonJS accept the marker as a comment. In a module it is an error at the start
    // of a line but still skipped as a comment; elsewhere in a module it is left as operators, so
    // `a<!--b` begins with `<`.
    switch (source_type.module_kind) {
        case ModuleKind::Module:
            if (!token.on_new_line) return Kind::LAngle;
            error(diagnostics::html_comment_in_module(span));
            break;
        case ModuleKind::Auto:
            module_only_errors.push_back(diagnostics::html_comment_in_module(span));
            break;
        case ModuleKind::Script:
        case ModuleKind::CommonJs:
            break;
    }
    source.offset += 4;
    skip_line_comment();
    return Kind::Skip;
}

namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool has_license(std::string_view content) {
    return content.size() > 8 && (content.find("@license") != std::string_view::npos ||
                                  content.find("@preserve") != std::string_view::npos);
}

// Takes the content without its comment markers. The order of the tests decides: a leading `!`
// wins over everything, then doc comments, then known prefixes behind whitespace. A license mark
// anywhere in the content is the last resort.
CommentAnnotation classify(std::string_view content, bool is_block) {
    if (!content.empty() && content[0] == '!') return CommentAnnotation::Legal;
    if (is_block && !content.empty() && content[0] == '*') {
        if (content.find_first_not_of('*') == std::string_view::npos)
            return CommentAnnotation::None;
        return has_license(content) ? CommentAnnotation::DocLegal : CommentAnnotation::Doc;
    }
    const size_t skip = content.find_first_not_of("\t\n\f\r ");
    if (skip != std::string_view::npos) {
        std::string_view rest = content.substr(skip);
        const char first = rest[0];
        rest.remove_prefix(1);
        if (first == '#' || first == '@') {
            if (first == '@') {
                if (starts_with(rest, "vite")) return CommentAnnotation::Vite;
                if (starts_with(rest, "license") || starts_with(rest, "preserve"))
                    return CommentAnnotation::Legal;
            }
            if (starts_with(rest, "__PURE__")) return CommentAnnotation::Pure;
            if (starts_with(rest, "__NO_SIDE_EFFECTS__")) return CommentAnnotation::NoSideEffects;
        } else {
            const std::string_view all = content.substr(skip);
            if ((first == 'v' && starts_with(all, "v8 ignore")) ||
                (first == 'c' && starts_with(all, "c8 ignore")) ||
                (first == 'n' && starts_with(all, "node:coverage")) ||
                (first == 'i' && starts_with(all, "istanbul ignore")))
                return CommentAnnotation::CoverageIgnore;
            // The capital after the word separates an option such as `webpackChunkName` from prose
            // that merely mentions webpack.
            if (first == 'w' && starts_with(all, "webpack") && all.size() > 7 && all[7] >= 'A' &&
                all[7] <= 'Z')
                return CommentAnnotation::Webpack;
        }
    }
    return has_license(content) ? CommentAnnotation::Legal : CommentAnnotation::None;
}

}  // namespace

// Records a comment once, although the parser may rewind and read it several times. The effects of
// its annotation are applied on each reading, because next_token clears them every time.
void Lexer::add_comment(Comment c) {
    const bool is_block = c.kind != CommentKind::Line;
    const uint32_t content_end = is_block ? c.end - 2 : c.end;
    // The start is clamped to the end, so a very short comment gives an empty slice and not a
    // reversed one.
    const std::string_view content =
        source.slice(c.start + 2 > content_end ? content_end : c.start + 2, content_end);
    c.annotation = classify(content, is_block);

    // After a rewind the same comment is read again; it keeps its record.
    const bool duplicate = !comments.empty() && comments.back().start >= c.start;
    std::optional<uint32_t> index;
    if (duplicate) {
        // Comments are appended only with a rising start, so the list is sorted. Searching from
        // the end finds recent ones first and can stop at the first smaller start.
        for (uint32_t i = static_cast<uint32_t>(comments.size()); i-- > 0;) {
            if (comments[i].start == c.start) {
                index = i;
                break;
            }
            if (comments[i].start < c.start) break;
        }
    } else {
        index = static_cast<uint32_t>(comments.size());
    }
    if (c.annotation == CommentAnnotation::Pure && index) pure_comment_index = index;
    if (c.annotation == CommentAnnotation::NoSideEffects) no_side_effects_pending = true;
    // Comes after the annotation state is set: a second reading must restore that state but must
    // not add a second record.
    if (duplicate) return;

    if (newline_since_comment) c.newlines |= Comment::kPrecededByNewline;
    if (is_block) {
        newline_since_comment = false;
    } else {
        c.newlines |= Comment::kFollowedByNewline;
        // A line comment behind a token on the same line is trailing. The extra 1 counts this
        // comment, which is pushed only at the end. After `=` or `(` it is left pending and so
        // leads the value that follows, as in `x = // note` with the value on the next line.
        if (!newline_since_token && previous_kind != Kind::Eq && previous_kind != Kind::LParen)
            first_unattached_comment = static_cast<uint32_t>(comments.size()) + 1;
        newline_since_token = true;
        newline_since_comment = true;
    }
    // Provisional values: finish_token overwrites them if the comment turns out to lead a token.
    c.position = CommentPosition::Trailing;
    c.attached_to = 0;
    comments.push_back(c);
}

// --- checkpoints -----------------------------------------------------------

LexerCheckpoint Lexer::checkpoint() const {
    LexerCheckpoint cp;
    cp.pure_comment_index = pure_comment_index;
    // A count is enough as long as errors are only appended after the checkpoint, since rewind can
    // then cut the list back to it.
    if (!errors.empty()) cp.errors = static_cast<uint32_t>(errors.size());
    cp.token = token;
    cp.source = source;
    cp.no_side_effects_pending = no_side_effects_pending;
    return cp;
}

// Copies the whole error list, for a caller that may remove or replace earlier errors before it
// rewinds. A mere count could not bring those back.
LexerCheckpoint Lexer::checkpoint_saving_errors() const {
    LexerCheckpoint cp = checkpoint();
    cp.errors = errors;
    return cp;
}

// Restores the cursor, the token and the annotation state, and the errors in the form in which
// they were saved. Recorded comments are kept, as add_comment recognises them when they are read
// again.
void Lexer::rewind(LexerCheckpoint cp) {
    pure_comment_index = cp.pure_comment_index;
    token = cp.token;
    if (cp.source.offset > source.length)
        platform::fatal_stop("assertion failed: pos.offset <= self.text.len()");
    source.move_to(cp.source.offset);
    no_side_effects_pending = cp.no_side_effects_pending;
    if (std::holds_alternative<std::monostate>(cp.errors)) {
        errors.clear();
    } else if (const uint32_t* n = std::get_if<uint32_t>(&cp.errors)) {
        // The list may already be shorter than the saved count, in which case nothing is cut.
        if (*n < errors.size()) errors.erase(errors.begin() + *n, errors.end());
    } else {
        errors = std::move(std::get<std::vector<JsDiagnostic>>(cp.errors));
    }
}

// --- re-lexing -------------------------------------------------------------

Token Lexer::re_lex_right_angle(const Token& current) {
    // Taking over the current token keeps its start and its on_new_line flag; finish_token then
    // sets only the new kind and end. The longest operator wins, so `>>>=` is read as a single
    // token.
    token = current;
    source.move_to(current.start + 1);
    Kind kind = Kind::RAngle;
    if (eat(*this, '=')) {
        kind = Kind::GtEq;
    } else if (eat(*this, '>')) {
        kind = Kind::ShiftRight;
        if (eat(*this, '=')) {
            kind = Kind::ShiftRightEq;
        } else if (eat(*this, '>')) {
            kind = eat(*this, '=') ? Kind::ShiftRight3Eq : Kind::ShiftRight3;
        }
    }
    return finish_token(kind);
}

// Splits `<<`, `<=` or `<<=` where a type argument list may begin. current shrinks to its first
// `<`, and the cursor moves right behind it, so the rest is lexed again. For other kinds neither
// is touched.
bool Lexer::re_lex_as_typescript_l_angle(Token& current) {
    switch (current.kind) {
        case Kind::LAngle:
            return true;
        case Kind::LtEq:
        case Kind::ShiftLeft:
        case Kind::ShiftLeftEq:
            token = current;
            source.move_to(current.start + 1);
            current = finish_token(Kind::LAngle);
            return true;
        default:
            return false;
    }
}

// Undoes the joining of `>>` and `>>>`: one `>` is returned and the others are lexed again. Other
// kinds come back as they are, with the cursor unmoved.
Token Lexer::re_lex_as_typescript_r_angle(const Token& current) {
    if (current.kind != Kind::ShiftRight && current.kind != Kind::ShiftRight3) return current;
    token = current;
    source.move_to(current.start + 1);
    return finish_token(Kind::RAngle);
}

// An ordinary read yields RCurly for the `}` that ends a `${` substitution, and only the parser
// knows that it does. It calls this to go on with the template's text from just behind the brace.
Token Lexer::next_template_substitution_tail(const Token& current) {
    if (current.kind != Kind::RCurly) return current;
    token = current;
    source.move_to(current.start + 1);
    return finish_token(template_chunk(true));
}

// Lexes a regular expression from the Slash or SlashEq token that was read first. pattern_end is
// the offset of the closing slash: for `/a[/]b/g` at 0 it is 6, and the token ends at 8. The
// pattern itself is not checked beyond finding its end.
RegExpToken Lexer::next_regex(const Token& current) {
    RegExpToken out;
    token = current;
    token.has_escape = token.has_lone_surrogate = token.has_numeric_separator = false;
    // For `/=` the `=` is already the first character of the pattern and cannot end it, so the
    // scan starts behind it.
    source.move_to(current.kind == Kind::SlashEq ? current.start + 2 : current.start + 1);
    bool in_class = false;
    bool terminated = false;
    while (!source.at_end()) {
        const char32_t c = source.next_char();
        if (c == '\n' || c == '\r' || is_line_separator(c)) break;
        if (c == '\\') {
            // An escape hides the next character, so `\/` does not close the pattern and `\[`
            // opens no class. A line break still ends it, even behind a backslash.
            if (source.at_end()) break;
            const char32_t escaped = source.next_char();
            if (escaped == '\n' || escaped == '\r' || is_line_separator(escaped)) break;
            continue;
        }
        if (in_class) {
            if (c == ']') in_class = false;
        } else if (c == '[') {
            in_class = true;
        } else if (c == '/') {
            terminated = true;
            break;
        }
    }
    if (!terminated) {
        error(diagnostics::unterminated_regexp({current.start, source.offset}));
        // Without a closing slash there is no telling where code resumes, so the token takes the
        // rest of the text.
        source.offset = source.length;
        out.pattern_end = source.length;
    } else {
        out.pattern_end = source.offset - 1;
        while (!source.at_end()) {
            const uint8_t b = source.peek_byte();
            // The whole run of name characters is taken as flags. An unknown or repeated one is
            // reported and sets flag_error, but reading goes on, so in `/a/gg` the second `g`
            // still belongs to the token.
            if (!is_ascii_id_continue(b)) break;
            const uint32_t at = source.offset++;
            const uint8_t bit = RegExpFlags::from_char(b);
            if (bit == 0) {
                error(diagnostics::unexpected_regexp_flag(b, {at, at + 1}));
                out.flag_error = true;
            } else if (out.flags.bits & bit) {
                error(diagnostics::duplicate_regexp_flag(b, {at, at + 1}));
                out.flag_error = true;
            } else {
                out.flags.bits |= bit;
            }
        }
    }
    out.token = finish_token(Kind::RegExp);
    return out;
}

// Extends a name that has already been lexed over the hyphens JSX allows, turning `data` into
// `data-id`. The kind becomes Ident even if the first part was a keyword. finish_token is not
// called, since the token was finished before and its comments are attached.
Token Lexer::continue_jsx_identifier(const Token& current) {
    if (source.byte_or_zero(0) != '-' || source.at_end()) return current;
    ++source.offset;
    source.offset = scan::skip_jsx_name(source.text, source.offset, source.length);
    Token t = current;
    t.kind = Kind::Ident;
    t.end = source.offset;
    return t;
}

// Used between JSX tags, where whitespace, quotes and slashes are plain text. Nothing is skipped
// in front, so the token starts exactly at the cursor and JSXText includes line breaks and
// indentation.
Token Lexer::next_jsx_child() {
    token.start = source.offset;
    if (source.at_end()) return finish_token(Kind::Eof);
    const uint8_t b = source.peek_byte();
    if (b == '<') {
        ++source.offset;
        return finish_token(Kind::LAngle);
    }
    if (b == '{') {
        ++source.offset;
        return finish_token(Kind::LCurly);
    }
    const uint32_t stop = scan::find_jsx_text_stop(source.text, source.offset, source.length);
    source.offset = stop;
    if (stop < source.length) {
        const uint8_t s = source.byte_at(stop);
        // A bare `>` or `}` is not allowed in JSX text. The error suggests the entity to write
        // instead, and Eof is returned so that parsing ends here.
        if (s == '>' || s == '}') {
            error(diagnostics::jsx_unexpected_token_entity(s, s == '>' ? "gt" : "rbrace",
                                                           {stop, stop + 1}));
            return finish_token(Kind::Eof);
        }
    }
    return finish_token(Kind::JSXText);
}

// --- diagnostics at the cursor ---------------------------------------------

void Lexer::unexpected_character() {
    // Reports with an empty span and consumes nothing, whereas invalid_character_at_cursor steps
    // over the character and covers it.
    const uint32_t at = source.offset;
    if (source.at_end()) {
        error(diagnostics::unexpected_end({at, at}));
    } else {
        error(diagnostics::invalid_character(source.char_at_cursor(), {at, at}));
    }
}

void Lexer::invalid_character_at_cursor() {
    const uint32_t at = source.offset;
    const char32_t c = source.next_char();
    error(diagnostics::invalid_character(c, {at, source.offset}));
}

}  // namespace korva::js_parser
