// The parse entry, the token cursor, checkpoints and error recording.
#include "korva/js_parser/parser.h"

#include <algorithm>

#include "korva/js_parser/parser_diagnostics.h"
#include "platform/system/fatal.h"

namespace korva::js_parser {

using namespace js_ast;

namespace {

constexpr uint64_t kMaxSourceLength = 0x7FFFFFFFu;
const char kSubstituteText[1] = {'\0'};

// A text above the limit is never lexed: the lexer gets a single NUL byte, and `run` replaces
// whatever errors that causes with the length error. The view points at static storage, so it
// outlives the parser.
std::string_view lexer_text_for(std::string_view text) {
    if (text.size() > kMaxSourceLength) return std::string_view(kSubstituteText, 1);
    return text;
}

// The offset of the first byte that does not begin a well-formed UTF-8
// sequence (called only for texts that are not valid).
uint32_t first_invalid_utf8(std::string_view text) {
    const uint32_t n = static_cast<uint32_t>(text.size());
    uint32_t i = 0;
    while (i < n) {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        // Continuation bytes, 0xC0, 0xC1 and everything from 0xF5 up cannot begin a sequence and
        // give 0. For `a`, 0xC3, `(` the loop passes offset 0, reads a length of 2 at offset 1,
        // finds that pair malformed and returns 1.
        uint32_t len = b < 0x80                  ? 1
                       : (b >= 0xC2 && b < 0xE0) ? 2
                       : (b >= 0xE0 && b < 0xF0) ? 3
                       : (b >= 0xF0 && b < 0xF5) ? 4
                                                 : 0;
        if (len == 0 || n - i < len || !is_valid_utf8(text.substr(i, len))) return i;
        i += len;
    }
    return n;
}

// The caller's frame: the stack grows down from the parse entry.
[[gnu::always_inline]] inline uintptr_t stack_address() {
    // Frame address 0 is the frame of the function this ends up in, so the forced inlining is what
    // makes it measure the caller.
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

}  // namespace

Parser::Parser(const ParseRequest& request, std::string_view lexer_text)
    : lexer_(request.arena, lexer_text, request.source_type, request.interrupt),
      options_(request.options),
      source_type_(request.source_type),
      source_(request.text),
      arena_(request.arena),
      nodes_(std::make_unique<NodeArena>()) {
    ts_ = source_type_.language != Language::JavaScript;
    ctx_ = ctx::In;
    if (source_type_.language == Language::TypeScriptDeclarations) ctx_ |= ctx::Ambient;
    // An Auto text starts without Await because its kind is known only at the end; `run` parses
    // the recorded statements again with Await on if module syntax turned up.
    if (source_type_.module_kind == ModuleKind::Module) ctx_ |= ctx::Await;
    if (options_.top_level_return || source_type_.module_kind == ModuleKind::CommonJs)
        ctx_ |= ctx::Return;
}

ParseResult Parser::parse(const ParseRequest& request) {
    const bool too_long = request.text.size() > kMaxSourceLength;
    // The lexer reads whole UTF-8 sequences: a broken one at the end of the
    // text would take it past the buffer, so such a text never reaches it.
    std::optional<uint32_t> bad_utf8;
    if (!too_long && !is_valid_utf8(request.text)) bad_utf8 = first_invalid_utf8(request.text);
    if (bad_utf8) {
        ParseResult result;
        result.program.span = {0, 0};
        result.program.source_text = request.text;
        result.program.source_type = request.source_type;
        result.errors.push_back(diagnostics::invalid_utf8({*bad_utf8, *bad_utf8}));
        result.aborted = true;
        return result;
    }
    Parser parser(request, lexer_text_for(request.text));
    return parser.run();
}

ParseResult Parser::run() {
    stack_base_ = stack_address();
    const bool too_long = source_.size() > kMaxSourceLength;
    const uint32_t length = too_long ? 0 : static_cast<uint32_t>(source_.size());

    ParseResult result;
    Program& program = result.program;
    program.source_text = source_;
    program.source_type = source_type_;

    token_ = lexer_.first_token();
    if (token_.kind == Kind::HashbangComment) {
        program.has_hashbang = true;
        program.hashbang.span = {token_.start, token_.end};
        // The hashbang starts at offset 0, so the value skips the two bytes of `#!`: for `#!node`
        // the token ends at 6 and the value is the 4 bytes `node`.
        program.hashbang.value = Atom(source_.substr(2, token_.end - 2));
        prev_end_ = token_.end;
        token_ = lexer_.next_token();
    }

    ctx_ |= ctx::TopLevel;
    parse_statement_list();

    // Top-level `await` in a text that turned out to be a module.
    if (source_type_.module_kind == ModuleKind::Auto && module_record_.has_module_syntax) {
        // Moved out first, so that parsing a statement again cannot grow the list being walked.
        auto points = std::move(reparse_points_);
        // The first parse of these statements has filled the module record;
        // parsing them again must not enter their imports and exports twice.
        ModuleRecord recorded = module_record_;
        for (ReparsePoint& point : points) {
            rewind(std::move(point.cp));
            const uint8_t saved = ctx_;
            ctx_ |= ctx::Await;
            Statement s = parse_statement_list_item(StatementContext::StatementList);
            ctx_ = saved;
            // The new statement takes the slot of its first reading, which keeps the body in
            // source order.
            if (point.index < statement_stack_.size()) statement_stack_[point.index] = s;
        }
        module_record_ = std::move(recorded);
    }

    program.span = {0, too_long ? static_cast<uint32_t>(kMaxSourceLength) : length};
    program.comments = lexer_.comments;
    program.directives = take_list(directive_stack_, 0);
    program.body = take_list(statement_stack_, 0);

    // An interrupted parse gives up everything gathered so far, so this comes before any errors
    // are sorted out.
    if (lexer_.interrupted) return interrupted_result();

    // Cover initializers never turned into patterns; their spans outlive the
    // nodes, which an aborted parse frees.
    std::vector<Span> covers;
    for (auto& [start, entry] : shorthand_initializers_) covers.push_back(entry->span);
    shorthand_initializers_.clear();

    if (fatal_) {
        result.aborted = true;
        if (errors_.size() > errors_at_fatal_)
            errors_.erase(errors_.begin() + errors_at_fatal_, errors_.end());
        // If the lexer has an error and the current token is the end of the text, the lexer's
        // error is left to explain the stop and the fatal one is dropped.
        if (!(lexer_.errors.size() > 0 && token_.kind == Kind::Eof))
            errors_.push_back(std::move(*fatal_));
        fatal_.reset();
        program.clear_tree();
        nodes_ = std::make_unique<NodeArena>();
        program.span = {0, 0};
    }
    for (const Span& span : covers) errors_.push_back(diagnostics::cover_initialized_name(span));

    if (too_long) {
        result.aborted = true;
        lexer_.errors.clear();
        errors_.clear();
        errors_.push_back(diagnostics::source_length_exceeds_limit());
    }

    bool flow_only = false;
    if ((!lexer_.errors.empty() || !errors_.empty()) &&
        source_type_.language == Language::JavaScript && !lexer_.comments.empty() && !too_long) {
        // Just the first comment is searched, and only in a JavaScript text that already has lexer
        // or parser errors. The single Flow error then takes the place of the lexer, parser and
        // module errors.
        const Comment& first = lexer_.comments.front();
        if (source_.substr(first.start, first.end - first.start).find("@flow") !=
            std::string_view::npos) {
            errors_.clear();
            result.errors.push_back(diagnostics::flow_not_supported({first.start, first.end}));
            result.flow_detected = true;
            flow_only = true;
        }
    }
    // Runs even when its errors will be dropped, because it also sorts the export entries of the
    // record the caller receives.
    std::vector<JsDiagnostic> module_errors =
        module_record_.finish(source_type_.language == Language::JavaScript);
    if (!flow_only) {
        for (JsDiagnostic& d : lexer_.errors) result.errors.push_back(std::move(d));
        for (JsDiagnostic& d : errors_) result.errors.push_back(std::move(d));
        for (JsDiagnostic& d : module_errors) result.errors.push_back(std::move(d));
    }
    result.irregular_whitespace = std::move(lexer_.irregular_whitespace);
    result.irregular_whitespace.shrink_to_fit();

    if (source_type_.module_kind == ModuleKind::Auto) {
        // The kind of an Auto text is settled here, so errors that hold for only one kind are
        // added now; those of the other kind are discarded with the parser.
        if (module_record_.has_module_syntax) {
            program.source_type.module_kind = ModuleKind::Module;
            for (JsDiagnostic& d : lexer_.module_only_errors) result.errors.push_back(std::move(d));
        } else {
            program.source_type.module_kind = ModuleKind::Script;
            for (JsDiagnostic& d : script_only_errors_) result.errors.push_back(std::move(d));
        }
    }
    result.module_record = std::move(module_record_);
    if (!result.aborted) {
        // The Program itself, its scope and its hashbang are made by no `make`.
        js_ast::TreeCounts counts = counts_;
        // A text with a hashbang adds 2 nodes, the Program and the Hashbang; a text without one
        // adds 1.
        counts.nodes += program.has_hashbang ? 2 : 1;
        counts.scopes += 1;
        program.counts = counts;
    }
    program.adopt_nodes(std::move(nodes_));
    return result;
}

ParseResult Parser::interrupted_result() {
    ParseResult result;
    result.program.source_text = source_;
    result.program.source_type = source_type_;
    result.program.span = {0, 0};
    result.errors.push_back(diagnostics::parsing_interrupted());
    result.aborted = true;
    result.interrupted = true;
    return result;
}

// --- cursor ---------------------------------------------------------------------

void Parser::advance(Kind kind) {
    // The error is raised when the token is consumed as a keyword, not when it is lexed, so an
    // escaped word that the caller consumes as some other kind passes without it.
    if (token_.has_escape && is_keyword_kind(kind))
        report<&diagnostics::escaped_keyword>(cur_span());
    prev_end_ = token_.end;
    token_ = lexer_.next_token();
}

bool Parser::eat(Kind kind) {
    if (!at(kind)) return false;
    advance(kind);
    return true;
}

// A mismatch does not return early: the fatal error is recorded, the lexer jumps to the end, and
// the token is still consumed, so the grammar above unwinds without handling a failure here.
void Parser::expect(Kind kind) {
    if (!at(kind)) expect_fail(kind);
    advance(kind);
}

void Parser::expect_closing(Kind kind, Span open) {
    if (!at(kind))
        report_fatal<&diagnostics::expected_but_found>(to_str(kind), to_str(token_.kind),
                                                       cur_span(), open);
    advance(kind);
}

// Only the lexer moves and is put back; `token_` and `prev_end_` are never touched. The peeked
// token is lexed again when it is reached.
Token Parser::peek_token() {
    LexerCheckpoint cp = lexer_.checkpoint();
    Token t = lexer_.next_token();
    lexer_.rewind(std::move(cp));
    return t;
}

bool Parser::can_insert_semicolon() const {
    return at(Kind::Semicolon) || at(Kind::RCurly) || at(Kind::Eof) || token_.on_new_line;
}

void Parser::asi() {
    if (eat(Kind::Semicolon)) return;
    if (at(Kind::RCurly) || at(Kind::Eof) || token_.on_new_line) return;
    // The error is an empty span right after the last consumed token: for `a b` it lies at 1, not
    // on the `b`.
    report_fatal<&diagnostics::missing_semicolon>(Span{prev_end_, prev_end_});
}

Parser::Checkpoint Parser::checkpoint() {
    Checkpoint cp{lexer_.checkpoint(), token_,
                  prev_end_,           static_cast<uint32_t>(errors_.size()),
                  std::move(fatal_),   errors_at_fatal_};
    // The pending fatal error now lives in the checkpoint, so during a trial `has_fatal` speaks of
    // the trial alone. The reset is needed because a moved-from optional still counts as holding a
    // value.
    fatal_.reset();
    return cp;
}

Parser::Checkpoint Parser::checkpoint_copying_errors() {
    Checkpoint cp = checkpoint();
    // Nothing was read since the first lexer checkpoint, so both mark the same position; this one
    // also saves the lexer's errors.
    cp.lexer = lexer_.checkpoint_saving_errors();
    return cp;
}

void Parser::rewind(Checkpoint cp) {
    if (nesting_exhausted_) {
        // Once the stack budget is spent no other reading of the text gets any
        // further: the parse ends with the nesting error (or an earlier fatal
        // error), where the trial left the lexer.
        if (errors_.size() > cp.errors_len)
            errors_.erase(errors_.begin() + cp.errors_len, errors_.end());
        if (cp.fatal) {
            fatal_ = std::move(cp.fatal);
            errors_at_fatal_ = cp.errors_at_fatal;
        } else {
            // The cut may have removed errors counted before the fatal one. With 5 counted and 3
            // left the index drops to 3, which keeps it inside `errors_`.
            errors_at_fatal_ = std::min(errors_at_fatal_, static_cast<uint32_t>(errors_.size()));
        }
        return;
    }
    lexer_.rewind(std::move(cp.lexer));
    token_ = cp.token;
    prev_end_ = cp.prev_end;
    // Errors can only be cut back, not brought back, so the entries below the recorded length must
    // still be those present at the checkpoint.
    if (errors_.size() > cp.errors_len)
        errors_.erase(errors_.begin() + cp.errors_len, errors_.end());
    fatal_ = std::move(cp.fatal);
    errors_at_fatal_ = cp.errors_at_fatal;
}

void Parser::script_only_error(JsDiagnostic d) {
    if (source_type_.module_kind == ModuleKind::Auto)
        script_only_errors_.push_back(std::move(d));
    else
        errors_.push_back(std::move(d));
}

void Parser::set_fatal_error(JsDiagnostic d) {
    // The first fatal error wins. Later ones are mostly consequences of the jump to the end of the
    // text.
    if (fatal_) return;
    fatal_ = std::move(d);
    errors_at_fatal_ = static_cast<uint32_t>(errors_.size());
    lexer_.jump_to_end();
}

void Parser::expect_fail(Kind kind) {
    report_fatal<&diagnostics::expected_token>(to_str(kind), to_str(token_.kind), cur_span());
}

bool Parser::starts_marker(const Token& t) const {
    if (!(t.start == 0 || t.on_new_line)) return false;
    // Both tests are needed: the subtraction is unsigned, so a start past the end would wrap to a
    // large number and pass the first.
    if (lexer_.source.length - t.start < 7 || t.start >= lexer_.source.length) return false;
    const char c = lexer_.source.text[t.start];
    if (c != '<' && c != '=' && c != '>' && c != '|') return false;
    for (uint32_t i = 1; i < 7; ++i)
        if (lexer_.source.text[t.start + i] != c) return false;
    return true;
}

// Called at an unexpected token to see whether it opens a merge conflict marker. It reads on
// through the text for the first `=======` and the first `>>>>>>>` at a line start, then rewinds,
// which also drops errors met on the way. A marker that is not found stays empty in the
// diagnostic.
std::optional<JsDiagnostic> Parser::diff_marker() {
    if (!starts_marker(token_)) return std::nullopt;
    const Span opening{token_.start, token_.start + 7};
    Checkpoint cp = checkpoint();
    std::optional<Span> separator, closing;
    while (!at(Kind::Eof)) {
        bump();
        if (at(Kind::Eof) || !starts_marker(token_)) continue;
        const char c = lexer_.source.text[token_.start];
        if (c == '=' && !separator) {
            separator = Span{token_.start, token_.start + 7};
        } else if (c == '>') {
            closing = Span{token_.start, token_.start + 7};
            break;
        }
    }
    rewind(std::move(cp));
    return diagnostics::diff_marker(opening, separator, closing);
}

void Parser::unexpected() {
    if ((at(Kind::Eof) || at(Kind::Undetermined)) && !lexer_.errors.empty()) {
        // The lexer's last error is the cause of this token, so it is taken out of the lexer's
        // list and becomes the fatal one; left in place it would be reported twice.
        JsDiagnostic last = std::move(lexer_.errors.back());
        lexer_.errors.pop_back();
        set_fatal_error(std::move(last));
        return;
    }
    // With a fatal error already set, a marker found now would be ignored, so the scan to the end
    // of the text is spared.
    if (!has_fatal()) {
        if (auto marker = diff_marker()) {
            set_fatal_error(std::move(*marker));
            return;
        }
    }
    report_fatal<&diagnostics::unexpected_token>(cur_span());
}

bool Parser::enter_nesting() {
    // The stack grows down, so the depth is the base minus the current address. The flag is set
    // before the error so that no later rewind undoes the stop.
    if (stack_base_ - stack_address() < kStackBudget) return true;
    nesting_exhausted_ = true;
    report_fatal<&diagnostics::nesting_too_deep>(cur_span());
    return false;
}

// Gives callers a real node to store after an error, so no expression in a half-built tree is
// null. The empty span at 0 marks no source text.
Expression Parser::placeholder_expression() {
    NullLiteral* n = make<NullLiteral>();
    n->span = {0, 0};
    return {ExpressionTag::NullLiteral, n};
}

Statement Parser::dummy_statement() {
    DebuggerStatement* s = make<DebuggerStatement>();
    s->span = {0, 0};
    return {StatementTag::DebuggerStatement, s};
}

}  // namespace korva::js_parser
