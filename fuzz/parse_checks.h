#pragma once
// The checks every parser fuzz target makes of a parse result: an aborted
// parse has an empty program and an error, a finished one spans the whole
// text, every diagnostic has a message and its labels lie in the text.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "korva/js_parser/parser.h"

namespace fuzz {

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "parser fuzz check failed: %s\n", what);
    std::abort();
}

inline void check_labels(const std::vector<korva::JsDiagnostic>& errors, size_t text_size) {
    for (const korva::JsDiagnostic& d : errors) {
        if (d.message().empty()) fail("diagnostic without a message");
        if (const auto& labels = d.labels())
            for (const korva::LabeledSpan& l : *labels)
                if (static_cast<uint64_t>(l.offset) + l.length > text_size)
                    fail("label outside the text");
    }
}

inline void check_parse_result(const korva::js_parser::ParseResult& result,
                               const std::string& text) {
    const korva::js_ast::Program& program = result.program;
    if (result.aborted) {
        if (result.errors.empty()) fail("aborted without an error");
        if (!program.body.empty() || !program.directives.empty())
            fail("aborted parse kept its statements");
    } else if (program.span.end != text.size()) {
        fail("program span does not cover the text");
    }
    if (result.interrupted) fail("interrupted without a callback");
    check_labels(result.errors, text.size());
}

}  // namespace fuzz
