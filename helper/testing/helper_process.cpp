/*
 * Turns a decoded ClientFrame into one readable line for test output. describe looks the kind up
 * in a static table, collects the frame's fields as strings, puts the table's labels in front of
 * them by position, and joins the result. The order of collection is therefore part of the
 * contract: integer, texts, flag, then numbers. A kind without a table entry is still printed, by
 * its number and without labels.
 */
#include "helper/testing/helper_process.h"

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace helper::testing {

namespace {

// What a kind from the helper means, and the labels of its fields in
// frame order (integer, texts, flag); an empty label prints the value
// alone.
struct KindWords {
    const char* meaning;
    std::vector<const char*> labels;
};

// The table is built on the first call and not changed afterwards, so the returned pointer stays
// valid for later callers. Null means the kind has no entry.
const KindWords* kind_words(uint8_t kind) {
    static const std::map<uint8_t, KindWords> words = {
        {64, {"hello accepted", {""}}},
        {65, {"connection refused", {""}}},
        {66, {"a widget task started", {}}},
        {67, {"a widget task finished", {}}},
        {68, {"operation batch", {""}}},
        {69, {"layout query to the client", {""}}},
        {70, {"JSON request to the client", {""}}},
        {71, {"event types to listen for", {""}}},
        {72, {"keys whose default action is prevented", {""}}},
        {73, {"animation records", {""}}},
        {74, {"frame request", {}}},
        {75, {"log", {"level", "message"}}},
        {76, {"diagnostic", {"kind", "text"}}},
        {77, {"script-interface call", {"method", "arguments"}}},
        {78, {"text to copy", {""}}},
        {79, {"asynchronous request", {"request", "label", "wallet"}}},
        {80, {"wallet call", {"request", "call"}}},
        {81, {"storage snapshot", {""}}},
        {82, {"resize anchor", {""}}},
        {83, {"watch the public data", {""}}},
        {84, {"the widget has loaded", {}}},
        {85, {"status", {}}},
        {86, {"the widget ended or failed to start", {"reason"}}},
        {87, {"answer to a query", {"sequence", "answer"}}},
        {96, {"renderer message", {""}}},
        {97, {"renderer request", {""}}},
        {98, {"validated operation batch", {""}}},
        {99, {"the renderer is ready", {}}},
        {100, {"the renderer answered the viewport query", {}}},
        {101, {"node count", {""}}},
    };
    auto it = words.find(kind);
    return it == words.end() ? nullptr : &it->second;
}

// These are the kinds whose signature in test_client.cpp contains an "i". The two lists must
// agree: a kind missing here loses its integer, and its labels then shift onto the wrong fields.
bool has_integer(uint8_t kind) {
    return kind == 64 || kind == 79 || kind == 80 || kind == 87 || kind == 101;
}

std::string decimal(double value, int places) {
    char buf[64];
    // Output longer than 63 characters is cut to fit the buffer. With two places, 1.5 becomes
    // "1.50".
    std::snprintf(buf, sizeof buf, "%.*f", places, value);
    return buf;
}

// The eleven figures of a status report, in frame order.
std::vector<std::string> status_fields(const std::vector<double>& n) {
    static const struct {
        const char* label;
        const char* unit;
        int places;
    } figures[] = {
        {"cpu", " ms", 2},
        {"tasks", "", 0},
        {"heap", " bytes", 0},
        {"operations", "", 0},
        {"queries", "", 0},
        {"query time", " ms", 2},
        {"cache hits", "", 0},
        {"cache misses", "", 0},
        {"deferred messages", "", 0},
        {"cpu in the budget window", " ms", 2},
        {"validator time", " ms", 2},
    };
    std::vector<std::string> out;
    // The loop follows the numbers received, so a short report yields fewer entries, and figures
    // past the table are printed bare with two places. A first figure of 12.5 gives "cpu 12.50
    // ms".
    for (size_t i = 0; i < n.size(); ++i) {
        if (i >= std::size(figures)) {
            out.push_back(decimal(n[i], 2));
            continue;
        }
        out.push_back(std::string(figures[i].label) + " " + decimal(n[i], figures[i].places) +
                      figures[i].unit);
    }
    return out;
}

}  // namespace

// For example, runtime 3, kind 75 and the texts info and hi give: runtime 3: log (kind 75): level
// "info", message "hi". A runtime of 0 gets no prefix.
std::string describe(const ClientFrame& f, size_t text_limit) {
    std::string s;
    if (f.runtime != 0) s += "runtime " + std::to_string(f.runtime) + ": ";
    const KindWords* words = kind_words(f.kind);
    s += words ? std::string(words->meaning) + " (kind " + std::to_string(f.kind) + ")"
               : "kind " + std::to_string(f.kind);
    std::vector<std::string> fields;
    if (has_integer(f.kind)) fields.push_back(std::to_string(f.integer));
    for (const auto& t : f.texts) {
        fields.push_back("\"" + t.substr(0, text_limit) + "\"");
        // The count is the full length, not the part left out: a text of 300 bytes with the limit
        // 120 shows 120 bytes and then "... (300 bytes)".
        if (t.size() > text_limit) fields.back() += "... (" + std::to_string(t.size()) + " bytes)";
    }
    if (f.kind == 83 || f.kind == 79) fields.push_back(f.flag ? "true" : "false");
    // Labels are matched by position, so this has to run before the numbers are appended; the
    // status figures bring their own labels.
    if (words)
        for (size_t i = 0; i < fields.size() && i < words->labels.size(); ++i)
            if (*words->labels[i]) fields[i] = std::string(words->labels[i]) + " " + fields[i];
    if (f.kind == 85) {
        for (std::string& figure : status_fields(f.numbers)) fields.push_back(std::move(figure));
    } else {
        for (double d : f.numbers) fields.push_back(decimal(d, 6));
    }
    for (size_t i = 0; i < fields.size(); ++i) s += (i == 0 ? ": " : ", ") + fields[i];
    return s;
}

}  // namespace helper::testing
