#include "helper/testing/helper_process.h"

namespace helper::testing {

namespace {

const char* kind_meaning(uint8_t kind) {
    switch (kind) {
        case 64: return "hello accepted";
        case 65: return "connection refused";
        case 68: return "operation batch";
        case 69: case 70: return "blocking request";
        case 71: return "event types to listen for";
        case 72: return "keys whose default action is prevented";
        case 73: return "animation records";
        case 74: return "frame request";
        case 79: case 80: return "asynchronous request";
        case 81: return "storage snapshot";
        case 84: return "the widget has loaded";
        case 86: return "the widget ended or failed to start";
        case 87: return "answer to a query";
        default: return nullptr;
    }
}

bool has_integer(uint8_t kind) {
    return kind == 64 || kind == 79 || kind == 80 || kind == 87 || kind == 101;
}

}  // namespace

std::string describe(const ClientFrame& f, size_t text_limit) {
    std::string s;
    if (f.runtime != 0) s += "runtime " + std::to_string(f.runtime) + ": ";
    const char* meaning = kind_meaning(f.kind);
    s += meaning ? std::string(meaning) + " (kind " + std::to_string(f.kind) + ")"
                 : "kind " + std::to_string(f.kind);
    std::vector<std::string> fields;
    if (has_integer(f.kind)) fields.push_back(std::to_string(f.integer));
    for (const auto& t : f.texts) {
        fields.push_back("\"" + t.substr(0, text_limit) + "\"");
        if (t.size() > text_limit) fields.back() += "... (" + std::to_string(t.size()) + " bytes)";
    }
    if (f.kind == 83 || f.kind == 79) fields.push_back(f.flag ? "true" : "false");
    for (double d : f.numbers) fields.push_back(std::to_string(d));
    for (size_t i = 0; i < fields.size(); ++i) s += (i == 0 ? ": " : ", ") + fields[i];
    return s;
}

}  // namespace helper::testing
