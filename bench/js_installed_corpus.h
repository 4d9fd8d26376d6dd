#pragma once
// A large text of real scripts: the JavaScript files installed on this
// machine, joined by bench/make_installed_js_corpus.sh into
// <build>/bench/js_corpus_large.js. Each file there follows a line
// "//@@ <path>"; the loader wraps each file in a function of its own (so that
// the files' names stay apart) and keeps the files that parse and check
// cleanly as scripts, so modules and other dialects drop out. Empty when the
// joined file is missing.
#include "mw_paths.h"
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "korva/js_parser/parser.h"
#include "korva/js_semantic/semantic.h"

namespace bench {

struct InstalledCorpus {
    std::string text;
    uint32_t kept = 0;
    uint32_t dropped = 0;
};

inline const char* installed_corpus_path() {
    return MW_BINARY_DIR "/bench/js_corpus_large.js";
}

// The benchmarks' skip message when the joined file is missing.
inline const char* installed_corpus_missing() {
    static const std::string message =
        std::string(installed_corpus_path()) +
        " is missing: run bench/make_installed_js_corpus.sh to make it";
    return message.c_str();
}

inline bool clean_script(std::string_view text) {
    korva::Arena arena;
    korva::js_parser::ParseResult parsed = korva::js_parser::Parser::parse(
        korva::js_parser::ParseRequest{{}, {}, arena, text, std::nullopt});
    if (parsed.aborted || !parsed.errors.empty()) return false;
    korva::js_semantic::SemanticResult checked = korva::js_semantic::SemanticBuilder::build(
        korva::js_semantic::SemanticBuilder{}, parsed.program);
    return checked.errors.empty();
}

inline InstalledCorpus load_installed_js_corpus() {
    InstalledCorpus corpus;
    std::ifstream in(installed_corpus_path(), std::ios::binary);
    if (!in) return corpus;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string all = ss.str();
    constexpr std::string_view kMarker = "\n//@@ ";
    size_t at = all.find(kMarker);
    while (at != std::string::npos) {
        size_t body = all.find('\n', at + 1);
        if (body == std::string::npos) break;
        ++body;
        size_t next = all.find(kMarker, body);
        std::string_view file = std::string_view(all).substr(
            body, (next == std::string::npos ? all.size() : next) - body);
        if (file.starts_with("#!")) {
            const size_t eol = file.find('\n');
            file = eol == std::string_view::npos ? std::string_view() : file.substr(eol);
        }
        std::string piece;
        piece.reserve(file.size() + 32);
        piece.append("(function () {\n").append(file).append("\n});\n");
        if (clean_script(piece)) {
            corpus.text += piece;
            ++corpus.kept;
        } else {
            ++corpus.dropped;
        }
        at = next;
    }
    return corpus;
}

}  // namespace bench
