// Arbitrary bytes through the HTML tokenizer. Start tags switch the text
// states as tree construction would, and CDATA sections are allowed inside
// svg and math, so every state family is reached. The target checks that
// the tokens stay inside the input, move forward, and end in Eof within a
// bound on the number of calls.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vireolay/html_parser/tokenizer.h"
#include "vireolay/html_parser/tests/text_states.h"

using namespace vireolay::html_parser;

using testing_support::text_state_after;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    ParseErrorList errors;
    Tokenizer tokenizer(source, errors);
    bool foreign = false;
    uint32_t next_offset = 0;
    // Every token but a reference's second code point and a replayed character
    // consumes input; neither can come more often than once per input byte.
    const size_t bound = 3 * size + 4;
    for (size_t calls = 0;; ++calls) {
        if (calls > bound) std::abort();
        tokenizer.cdata_allowed = foreign ? 1 : 0;
        HtmlToken token;
        tokenizer.next_token(token);
        const SourceSpan& span = token.source_span;
        if (span.present != 1 || span.offset < next_offset ||
            span.offset + static_cast<uint64_t>(span.length) > size)
            std::abort();
        next_offset = span.offset + span.length;
        if (token.kind == HtmlTokenKind::Eof) break;
        if (token.kind == HtmlTokenKind::StartTag) {
            const StartTagData& s = as_start_tag(token);
            if (s.tag == tag::kSvg || s.tag == tag::kMath) foreign = true;
            tokenizer.set_state(text_state_after(s.tag));
            for (const ParseAttribute& a : s.attributes)
                if (a.value_span.offset + static_cast<uint64_t>(a.value_span.length) > size)
                    std::abort();
        } else if (token.kind == HtmlTokenKind::EndTag) {
            const uint32_t t = as_end_tag(token).tag;
            if (t == tag::kSvg || t == tag::kMath) foreign = false;
        }
    }
    return 0;
}
