#pragma once
// The real pages, style sheets and JSON files that tools/bench/make_corpus.py
// gathers from this machine into <build>/bench_corpus.
#include "mw_paths.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace bench {

inline std::filesystem::path page_corpus_dir() {
    return std::filesystem::path(MW_BINARY_DIR) / "bench_corpus";
}

inline std::string read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One file of the corpus ("css/sheet-4k.css"); empty when it is missing.
inline std::string corpus_file(std::string_view relative) {
    return read_whole_file(page_corpus_dir() / std::filesystem::path(relative));
}

// Every file of one corpus folder ("html/pages"), in name order.
inline std::vector<std::string> corpus_folder(std::string_view relative) {
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(page_corpus_dir() / relative, ec))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> texts;
    for (const auto& p : paths) texts.push_back(read_whole_file(p));
    return texts;
}

// Marks the benchmark skipped when its corpus is missing.
inline bool skip_without_corpus(benchmark::State& state, bool missing) {
    if (!missing) return false;
    state.SkipWithError(("no benchmark corpus at " + page_corpus_dir().string() +
                         ": run python3 tools/bench/make_corpus.py")
                            .c_str());
    return true;
}

}  // namespace bench
