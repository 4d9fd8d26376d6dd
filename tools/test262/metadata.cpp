/*
 * Turns the comment block at the head of a test into flags, includes, features and an expected
 * error, and derives from them how the test is run. The parser cuts the block into lines and walks
 * them with one index, which the readers of lists and of the negative record advance past the
 * lines they use up. run_modes and harness_files then look only at the parsed flags and includes,
 * and hold no state. The first error ends parsing, so a caller has to look at the error text
 * before it uses the metadata.
 */
#include "tools/test262/metadata.h"

#include <algorithm>

namespace korva::test262 {

namespace {

// A scalar without its quotes.
std::string unquote(std::string_view s) {
    // Quotes go only when both ends carry the same one, so a lone quote or a mixed pair stays.
    // Escapes inside the quotes are kept as written.
    s = trim(s);
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return std::string(s);
}

// An empty line does not count as indented, so it ends a block list or a negative record.
bool is_indented(std::string_view line) {
    return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

// The items of a flow list "[a, b, c]" (the brackets included).
std::vector<std::string> flow_items(std::string_view list) {
    // The text must begin with "[" and end with "]", as the caller ensures, since both ends are
    // cut off unseen. "[a, 'b', ]" gives a and b: the empty item after the last comma is dropped.
    std::vector<std::string> out;
    list = trim(list);
    list = list.substr(1, list.size() - 2);
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string item = unquote(list.substr(0, comma));
        if (!item.empty()) out.push_back(item);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return out;
}

// Lines end at LF, CR LF or a lone CR (some tests are written with CR alone).
std::vector<std::string_view> split_lines(std::string_view text) {
    // The lines are views into `text`, so the source has to outlive them.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        // CR LF must count as one end. In "a\r\nb" the end is at 1 and three characters go,
        // leaving "b"; taken as two ends it would add an empty line, which would cut a block list
        // short.
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
    return lines;
}

}  // namespace

// Returns a view into the caller's text and copies nothing. Line feeds are not blanks here.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool TestMetadata::has_flag(std::string_view flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

bool TestMetadata::has_feature(std::string_view feature) const {
    return std::find(features.begin(), features.end(), feature) != features.end();
}

MetadataResult parse_metadata(std::string_view source) {
    MetadataResult result;
    // No block is not an error: the empty metadata leads to a sloppy and a strict run with the two
    // standard harness files.
    const size_t open = source.find("/*---");
    if (open == std::string_view::npos) return result;
    const size_t close = source.find("---*/", open + 5);
    if (close == std::string_view::npos) {
        result.error = "the metadata block has no end";
        return result;
    }
    const std::vector<std::string_view> lines =
        split_lines(source.substr(open + 5, close - open - 5));
    TestMetadata& m = result.metadata;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // Only lines at the left margin can hold a key, so a "flags:" inside an indented
        // description is passed over.
        if (is_indented(line) || trim(line).empty() || trim(line).front() == '#') continue;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, colon));
        // An owned string rather than a view, because a flow list that spans lines is joined in
        // it.
        std::string value(trim(line.substr(colon + 1)));
        std::vector<std::string>* list = key == "includes"   ? &m.includes
                                         : key == "flags"    ? &m.flags
                                         : key == "features" ? &m.features
                                                             : nullptr;
        if (list != nullptr) {
            if (!value.empty() && value.front() == '[') {
                // A flow list may continue over the next lines.
                while (value.find(']') == std::string::npos) {
                    if (++i == lines.size()) {
                        result.error = "the list of '" + std::string(key) + "' never closes";
                        return result;
                    }
                    // The blank stands for the line break, so that words on either side of it do
                    // not run together.
                    value += ' ';
                    value += trim(lines[i]);
                }
                *list = flow_items(value.substr(0, value.find(']') + 1));
            } else {
                // A block list: the indented "- item" lines that follow.
                while (i + 1 < lines.size() &&
                       (is_indented(lines[i + 1]) || trim(lines[i + 1]).starts_with("- "))) {
                    // The loop looks at the next line before it moves the index, so the line that
                    // ends the list is left for the outer loop. Indented lines without a dash are
                    // used up but add nothing.
                    const std::string_view item = trim(lines[++i]);
                    if (item.starts_with("- ")) list->push_back(unquote(item.substr(2)));
                }
            }
        } else if (key == "negative") {
            Negative negative;
            // Kept apart because Negative starts out with the runtime phase, so a record without a
            // phase could not be told from one that names it.
            bool has_phase = false;
            while (i + 1 < lines.size() && is_indented(lines[i + 1])) {
                const std::string_view entry = trim(lines[++i]);
                const size_t c = entry.find(':');
                if (c == std::string_view::npos) continue;
                const std::string_view k = trim(entry.substr(0, c));
                const std::string v = unquote(entry.substr(c + 1));
                if (k == "type") negative.type = v;
                if (k == "phase") {
                    has_phase = true;
                    if (v == "parse")
                        negative.phase = Phase::Parse;
                    else if (v == "resolution")
                        negative.phase = Phase::Resolution;
                    else if (v == "runtime")
                        negative.phase = Phase::Runtime;
                    else {
                        result.error = "unknown negative phase '" + v + "'";
                        return result;
                    }
                }
            }
            if (!has_phase || negative.type.empty()) {
                result.error = "a negative record needs a phase and a type";
                return result;
            }
            m.negative = negative;
        }
    }
    return result;
}

std::string_view mode_name(RunMode mode) {
    switch (mode) {
        case RunMode::Sloppy:
            return "sloppy";
        case RunMode::Strict:
            return "strict";
        case RunMode::Module:
            return "module";
        case RunMode::Raw:
            return "raw";
    }
    return "?";
}

// The order decides when a test has several flags: one with both "module" and "raw" runs as a
// module, and harness_files still leaves out its harness.
std::vector<RunMode> run_modes(const TestMetadata& m) {
    // A raw module is still read as a module, only without the harness.
    if (m.has_flag("module")) return {RunMode::Module};
    if (m.has_flag("raw")) return {RunMode::Raw};
    if (m.has_flag("onlyStrict")) return {RunMode::Strict};
    if (m.has_flag("noStrict")) return {RunMode::Sloppy};
    return {RunMode::Sloppy, RunMode::Strict};
}

std::vector<std::string> harness_files(const TestMetadata& m) {
    if (m.has_flag("raw")) return {};
    std::vector<std::string> files = {"assert.js", "sta.js"};
    if (m.has_flag("async")) files.push_back("doneprintHandle.js");
    // An include that names a file already in the list is not loaded a second time.
    for (const std::string& f : m.includes)
        if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
    return files;
}

// The search covers the whole relative path, so a folder with the marker in its name rules out the
// files in it as well.
bool is_test_file(std::string_view path) {
    return path.ends_with(".js") && path.find("_FIXTURE") == std::string_view::npos;
}

}  // namespace korva::test262
