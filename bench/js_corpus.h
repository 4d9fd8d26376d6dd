#pragma once
// The parser's real-world test scripts joined into one text of about 2 MB,
// each script wrapped in `open` ... `close` so that scripts stay apart; empty
// when the corpus folder is missing.
#include "mw_paths.h"
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace bench {

inline std::string load_js_corpus(std::string_view open, std::string_view close) {
    std::string chunks;
    const std::filesystem::path dir =
        std::filesystem::path(MW_SOURCE_DIR) / "korva/js_parser/tests/corpus";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".js") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        chunks.append(open).append(ss.str()).append(close);
    }
    if (chunks.empty()) return {};
    std::string text;
    while (text.size() < 2'000'000) text += chunks;
    return text;
}

}  // namespace bench
