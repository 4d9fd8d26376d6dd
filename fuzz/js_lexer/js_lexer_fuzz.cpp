// Feeds arbitrary bytes to the JavaScript lexer. The first byte picks the
// source kind and how the driver uses the re-lexing entry points; the rest is
// the text, with invalid UTF-8 replaced by U+FFFD (the lexer's input is
// always valid UTF-8). Checks: tokens lie inside the text and advance, the
// stream ends, and lexing stops early or yields an unknown token only with a
// diagnostic recorded.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "korva/js_parser/lexer/lexer.h"
#include "korva/js_parser/lexer/number_value.h"
#include "platform/utf8/utf8.h"

using namespace korva;
using namespace korva::js_parser;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "lexer fuzz check failed: %s\n", what);
    std::abort();
}

std::string to_valid_utf8(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size;) {
        const platform::utf8::Decoded d = platform::utf8::decode(bytes, i);
        if (d.status == platform::utf8::DecodeStatus::kOk) {
            out.append(bytes.substr(i, d.length));
            i += d.length;
        } else {
            platform::utf8::append(out, platform::utf8::kReplacement);
            ++i;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::string text = to_valid_utf8(data + 1, size - 1);
    if (!is_valid_utf8(text)) fail("replacement left invalid UTF-8");

    SourceType type;
    type.module_kind = static_cast<ModuleKind>(mode & 3);
    Arena arena;
    Lexer lexer(arena, text, type, std::nullopt);
    if (mode & 0x80) lexer.context = LexerContext::JsxAttributeValue;

    const uint32_t length = static_cast<uint32_t>(text.size());
    uint32_t rewinds = 0;
    uint32_t template_depth = 0;
    std::optional<LexerCheckpoint> saved;
    Token t = lexer.first_token();
    for (uint64_t steps = 0;; ++steps) {
        if (steps > 16 * uint64_t{length} + 64) fail("token stream does not end");
        if (t.start > t.end || t.end > length) fail("token outside the text");
        if (t.kind != Kind::Eof && t.end == t.start) fail("token without text");
        if ((t.kind == Kind::Undetermined || (t.kind == Kind::Eof && t.start < length)) &&
            lexer.errors.empty())
            fail("lexing stopped without a diagnostic");
        if (t.kind == Kind::Eof) break;

        // Re-lexing as the parser would, chosen by the mode bits.
        if ((mode & 0x04) && (t.kind == Kind::Slash || t.kind == Kind::SlashEq)) {
            t = lexer.next_regex(t).token;
            continue;
        }
        if ((mode & 0x08) && t.kind == Kind::RAngle) t = lexer.re_lex_right_angle(t);
        if ((mode & 0x10) && (t.kind == Kind::ShiftRight || t.kind == Kind::ShiftRight3))
            t = lexer.re_lex_as_typescript_r_angle(t);
        if ((mode & 0x10)) lexer.re_lex_as_typescript_l_angle(t);
        if (t.kind == Kind::TemplateHead) ++template_depth;
        if (t.kind == Kind::RCurly && template_depth > 0) {
            t = lexer.next_template_substitution_tail(t);
            if (t.kind == Kind::TemplateTail) --template_depth;
        }
        if ((mode & 0x20) && (t.kind == Kind::Ident || is_keyword_kind(t.kind)))
            t = lexer.continue_jsx_identifier(t);

        // Values are computed for every literal, as the parser does.
        const std::string_view slice(text.data() + t.start, t.end - t.start);
        if (is_bigint_kind(t.kind)) {
            parse_bigint_value(slice, t.kind, t.has_numeric_separator, arena);
        } else if (is_numeric_kind(t.kind)) {
            parse_number_value(slice, t.kind, t.has_numeric_separator);
        }
        if (t.has_escape &&
            (t.kind == Kind::Str || t.kind == Kind::Ident || t.kind == Kind::PrivateIdentifier ||
             is_keyword_kind(t.kind)) &&
            !lexer.escaped_string(t.start))
            fail("escaped token without its decoded text");

        // Look ahead now and then: take a checkpoint, later rewind to it.
        if ((mode & 0x40) && rewinds < 8) {
            if (!saved) {
                saved = (steps & 1) ? lexer.checkpoint_saving_errors() : lexer.checkpoint();
            } else if (steps % 5 == 0) {
                lexer.rewind(std::move(*saved));
                saved.reset();
                ++rewinds;
            }
        }
        t = lexer.next_token();
    }
    for (const JsDiagnostic& d : lexer.errors)
        if (d.message().empty()) fail("diagnostic without a message");
    return 0;
}
