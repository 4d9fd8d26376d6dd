// Runs the public html5lib tokenizer conformance data through the tokenizer
// and compares the tokens (the error kinds and positions are this parser's
// own and are not compared).
#include "mw_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/utf8/utf8.h"
#include "sandbox/json/json.h"
#include "vireolay/html_parser/tag.h"
#include "vireolay/html_parser/tokenizer.h"

namespace vireolay::html_parser {
namespace {

// ---- Test semantics ----------------------------------------------------------

// Decodes the code points of a UTF-8 string (the reader's own output, so the
// only irregular sequences are the 3-byte forms of lone surrogates).
std::vector<uint32_t> code_points(std::string_view s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<uint8_t>(s[i]);
        // The lead byte alone gives the length. The lone surrogate ED A0 80 takes three bytes:
        // 0x0D, then 0x360, then 0xD800, a value that a strict decoder would reject.
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        // The bound on i + k keeps a sequence cut off by the end of the string from reading past
        // it.
        for (size_t k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

std::string encode(const std::vector<uint32_t>& points) {
    std::string out;
    for (uint32_t cp : points) platform::utf8::append(out, cp);
    return out;
}

// The extra round of \uHHHH unescaping of "doubleEscaped" tests; a lone
// surrogate keeps its 3-byte form.
std::string unescape(std::string_view s) {
    // Reads one six-character escape at the given position, with hex digits in either case. On
    // failure the output may be partly written, so callers must use it only after a true result.
    auto hex4 = [&](size_t at, uint32_t& out) {
        if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return false;
        out = 0;
        for (size_t i = at + 2; i < at + 6; ++i) {
            const char c = s[i];
            const int v = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (v < 0) return false;
            out = (out << 4) | static_cast<uint32_t>(v);
        }
        return true;
    };
    std::string out;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp, low;
        // Anything that is not a complete escape is copied one character at a time, so a stray
        // backslash survives and the scan resumes right after it.
        if (!hex4(i, cp)) {
            out.push_back(s[i++]);
            continue;
        }
        i += 6;
        // Joins a high surrogate with a low one that follows directly: D83D and DE00 give 0x10000
        // + 0xF400 + 0x200 = 0x1F600. The order of the conditions matters, as low has no value
        // until hex4 succeeds. If the next escape is not a low surrogate, it is not consumed here
        // and is decoded in the next round.
        if (cp >= 0xD800 && cp <= 0xDBFF && hex4(i, low) && low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
        }
        platform::utf8::append(out, cp);
    }
    return out;
}

// Deliberate deviations applied to the expected text of every test. The
// input decoder replaces a raw control character or noncharacter by U+FFFD
// (the HTML standard keeps it and reports it); and UTF-8 cannot carry a lone
// surrogate: its 3-byte form is malformed, and each of its bytes becomes
// U+FFFD. Both apply only to characters of the input itself; a numeric
// reference to such a code point keeps it, as the standard does.
struct InputDeviations {
    // These flags describe the test's input, not its expected output. A control character that is
    // expected because of a numeric reference therefore stays as it is when the input holds no raw
    // one.
    bool replaces_raw_controls = false;
    bool has_lone_surrogates = false;
};

InputDeviations input_deviations(std::string_view input) {
    InputDeviations d;
    for (uint32_t cp : code_points(input)) {
        // Surrogates are tested first so that they set their own flag alone and do not turn on the
        // replacement of controls.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            d.has_lone_surrogates = true;
        else if (is_disallowed_code_point(cp))
            d.replaces_raw_controls = true;
    }
    return d;
}

std::string apply_input_deviations(std::string_view expected, const InputDeviations& d) {
    std::vector<uint32_t> out;
    for (uint32_t cp : code_points(expected)) {
        if (d.has_lone_surrogates && cp >= 0xD800 && cp <= 0xDFFF) {
            // One U+FFFD for each byte of the three-byte form, so a single expected surrogate
            // grows to three characters.
            out.insert(out.end(), {0xFFFD, 0xFFFD, 0xFFFD});
        } else if (d.replaces_raw_controls && !(cp >= 0xD800 && cp <= 0xDFFF) &&
                   is_disallowed_code_point(cp)) {
            out.push_back(0xFFFD);
        } else {
            out.push_back(cp);
        }
    }
    return encode(out);
}

std::string quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

using json::JsonValue;

std::string describe_expected(const JsonValue& token, bool double_escaped,
                              const InputDeviations& d) {
    auto text = [&](std::string_view raw) {
        return quote(apply_input_deviations(double_escaped ? unescape(raw) : std::string(raw), d));
    };
    // A JSON null becomes the bare word null, which stays distinct from the quoted text "null".
    auto optional_text = [&](const JsonValue& j) {
        return j.is_string() ? text(j.as_string()) : std::string("null");
    };
    const JsonValue::Array& parts = token.as_array();
    const std::string type(parts[0].as_string());
    if (type == "Character" || type == "Comment" || type == "EndTag")
        return type + " " + text(parts[1].as_string());
    if (type == "StartTag") {
        // The map orders attributes by their quoted names. tokenize builds its line in the same
        // way, so the order of attributes in the source does not affect the comparison.
        std::map<std::string, std::string> attributes;
        for (const JsonValue::Entry& e : parts[2].as_object())
            attributes[text(e.key)] = text(e.value.as_string());
        std::string out = type + " " + text(parts[1].as_string());
        for (const auto& [k, v] : attributes) out += " " + k + "=" + v;
        // The fourth element is optional in the data and marks a self-closing tag.
        if (parts.size() > 3 && parts[3].as_bool()) out += " /";
        return out;
    }
    if (type == "DOCTYPE") {
        // The last element is true for a correct DOCTYPE, the opposite sense of the tokenizer's
        // force_quirks, so both sides are turned into the same two words.
        return type + " " + optional_text(parts[1]) + " " + optional_text(parts[2]) + " " +
               optional_text(parts[3]) + (parts[4].as_bool() ? " correct" : " quirks");
    }
    return "unknown token " + type;
}

// The name of a tag token as the tree builder recovers it: from the tag
// number, or from the source text of the name for names the table lacks.
std::string tag_name(std::string_view source, const HtmlToken& token, uint32_t number) {
    // The table already holds known names in lower case, so the source is needed just for the
    // others.
    if (number != tag::kUnknown) return std::string(tag::name(number));
    const SourceSpan span = tag::name_span_in_source(source, token.source_span);
    ParseErrorList ignored;
    // Reading the name through a cursor applies the input decoder again, so malformed bytes come
    // out as they do elsewhere in the tokens. The errors go to a list that is dropped.
    InputCursor cursor(source.substr(span.offset, span.length), ignored);
    std::string name;
    for (; cursor.current() != kEndOfInput; cursor.advance(kTabStop)) {
        int32_t c = cursor.current();
        // The cursor hands over the raw characters of the name, so the tokenizer's two changes to
        // tag names are repeated here: NUL becomes U+FFFD and ASCII capitals become lower case.
        // "<Xy>" thus gives "xy".
        if (c == 0) c = 0xFFFD;
        if (c >= 'A' && c <= 'Z') c += 0x20;
        platform::utf8::append(name, static_cast<uint32_t>(c));
    }
    return name;
}

std::vector<std::string> tokenize(std::string_view input, uint32_t state, uint32_t last_start_tag) {
    ParseErrorList errors;
    Tokenizer tokenizer(input, errors);
    // A CDATA section is entered through its own call, while the other states are set directly.
    if (state == kStateCdataSection)
        tokenizer.start_in_cdata_section();
    else
        tokenizer.set_state(state);
    // In the RCDATA, RAWTEXT and script data states, an end tag counts as one only if it matches
    // the last start tag, which these tests supply from outside.
    tokenizer.set_last_start_tag(last_start_tag);
    std::vector<std::string> out;
    std::string text;
    // Writes the collected characters as one line. It must run before any other token is added and
    // at the end of input, or text would be lost or misplaced.
    auto flush = [&] {
        if (!text.empty()) out.push_back("Character " + quote(text));
        text.clear();
    };
    // Bounds the number of tokens so that a tokenizer that stops advancing fails the test instead
    // of hanging it. An input of 10 bytes allows 56 rounds.
    for (size_t guard = 0; guard < 4 * input.size() + 16; ++guard) {
        HtmlToken token;
        tokenizer.next_token(token);
        switch (token.kind) {
            case HtmlTokenKind::Whitespace:
            case HtmlTokenKind::Character:
            case HtmlTokenKind::Cdata:
            case HtmlTokenKind::Null:
                // The tokenizer delivers one code point per token in four kinds, while the
                // expected data has runs of text. Merging the kinds makes the two comparable.
                platform::utf8::append(
                    text, static_cast<uint32_t>(std::get<CharacterData>(token.payload).code_point));
                // Continues the outer loop, skipping the flush below, so the run of text stays
                // open.
                continue;
            case HtmlTokenKind::Eof:
                flush();
                return out;
            default:
                break;
        }
        flush();
        if (token.kind == HtmlTokenKind::StartTag) {
            const StartTagData& s = as_start_tag(token);
            std::map<std::string, std::string> attributes;
            for (const ParseAttribute& a : s.attributes) attributes[quote(a.name)] = quote(a.value);
            std::string line = "StartTag " + quote(tag_name(input, token, s.tag));
            for (const auto& [k, v] : attributes) line += " " + k + "=" + v;
            if (s.is_self_closing) line += " /";
            out.push_back(line);
        } else if (token.kind == HtmlTokenKind::EndTag) {
            out.push_back("EndTag " + quote(tag_name(input, token, as_end_tag(token).tag)));
        } else if (token.kind == HtmlTokenKind::Comment) {
            out.push_back("Comment " + quote(std::get<CommentData>(token.payload).text));
        } else if (token.kind == HtmlTokenKind::Doctype) {
            const DoctypeData& d = as_doctype(token);
            // An empty name is written as null, but for the identifiers a flag decides, so a
            // present empty identifier is written as an empty quoted string and differs from an
            // absent one.
            out.push_back("DOCTYPE " + (d.name->empty() ? std::string("null") : quote(*d.name)) +
                          " " + (d.has_public_identifier ? quote(*d.public_identifier) : "null") +
                          " " + (d.has_system_identifier ? quote(*d.system_identifier) : "null") +
                          (d.force_quirks ? " quirks" : " correct"));
        }
    }
    // Reached when the bound runs out. No expected line has this text, so the comparison fails.
    out.push_back("no end of input");
    return out;
}

std::vector<std::string> expected_tokens(const JsonValue& output, bool double_escaped,
                                         const InputDeviations& d) {
    std::vector<std::string> out;
    std::string text;
    for (const JsonValue& token : output.as_array()) {
        const JsonValue::Array& parts = token.as_array();
        // Neighbouring Character entries are joined, as tokenize joins its characters; otherwise
        // the way the data splits a run would show up as a difference.
        if (parts[0].as_string() == "Character") {
            text += double_escaped ? unescape(parts[1].as_string()) : parts[1].as_string();
            continue;
        }
        if (!text.empty()) out.push_back("Character " + quote(apply_input_deviations(text, d)));
        text.clear();
        out.push_back(describe_expected(token, double_escaped, d));
    }
    // Text at the end has no later token to trigger its output.
    if (!text.empty()) out.push_back("Character " + quote(apply_input_deviations(text, d)));
    return out;
}

uint32_t state_named(std::string_view name) {
    if (name == "Data state") return kStateData;
    if (name == "PLAINTEXT state") return kStatePlaintext;
    if (name == "RCDATA state") return kStateRcdata;
    if (name == "RAWTEXT state") return kStateRawtext;
    if (name == "Script data state") return kStateScriptData;
    if (name == "CDATA section state") return kStateCdataSection;
    // The count serves as "no such state"; the caller asserts against it, so an unfamiliar name in
    // the data fails the test instead of running in a wrong state.
    return kTokenizerStateCount;
}

// The data sits beside the repository; a git worktree one level further down
// finds it one level further up.
std::filesystem::path data_dir() {
    for (const char* candidate : {MW_SOURCE_DIR "/../shared/testdata/html5lib/tokenizer",
                                  MW_SOURCE_DIR "/../../shared/testdata/html5lib/tokenizer"}) {
        if (std::filesystem::is_directory(candidate)) return candidate;
    }
    // With neither directory present, the first path is returned anyway, which gives the caller's
    // skip message something to name.
    return MW_SOURCE_DIR "/../shared/testdata/html5lib/tokenizer";
}

TEST(Html5libTokenizer, AllCasesMatchApartFromDecoderReplacements) {
    const std::filesystem::path dir = data_dir();
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no tokenizer conformance data at " << dir;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".test") files.push_back(entry.path());
    // directory_iterator yields entries in no specified order; sorting makes the order of runs and
    // failures repeatable.
    std::sort(files.begin(), files.end());
    // A directory that exists but holds no .test file is a failure, since the loop below would
    // otherwise pass without running a case.
    ASSERT_FALSE(files.empty());
    size_t ran = 0, adjusted = 0;
    for (const auto& path : files) {
        // Binary mode keeps the platform from translating line endings in the data.
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::optional<JsonValue> root =
            json::parse(buffer.str(), json::kDefaultMaxDepth, true);
        ASSERT_TRUE(root) << path;
        const JsonValue* tests = root->get("tests");
        if (tests == nullptr) continue;  // xmlViolation.test: for XML-coercing tokenizers only
        const std::string file = path.filename().string();
        for (const JsonValue& test : tests->as_array()) {
            const std::string description(test.get("description")->as_string());
            const JsonValue* flag = test.get("doubleEscaped");
            const bool double_escaped = flag != nullptr && flag->as_bool();
            const std::string raw_input(test.get("input")->as_string());
            const std::string input = double_escaped ? unescape(raw_input) : raw_input;
            // Taken from the unescaped input, the very text given to the tokenizer, since an
            // escaped control or surrogate is invisible in the raw form.
            const InputDeviations d = input_deviations(input);
            const std::vector<std::string> expected =
                expected_tokens(*test.get("output"), double_escaped, d);
            // kLast is carried by no node, so without a lastStartTag no end tag can match it by
            // number.
            uint32_t last_start_tag = tag::kLast;
            if (const JsonValue* last = test.get("lastStartTag"))
                last_start_tag = tag::lookup(last->as_string());
            // A test that names no initial states runs once, in the data state; otherwise it runs
            // once for each state listed.
            std::vector<std::string> states = {"Data state"};
            if (const JsonValue* initial = test.get("initialStates")) {
                states.clear();
                for (const JsonValue& s : initial->as_array()) states.emplace_back(s.as_string());
            }
            // Builds the expectation again with both flags off. A difference means the deviations
            // changed this test, which is counted once however many states it runs in.
            if (expected != expected_tokens(*test.get("output"), double_escaped, InputDeviations{}))
                ++adjusted;
            for (const std::string& state_name : states) {
                const uint32_t state = state_named(state_name);
                ASSERT_NE(state, kTokenizerStateCount) << state_name;
                const std::vector<std::string> got = tokenize(input, state, last_start_tag);
                ++ran;
                // A mismatch is recorded and the loop goes on, so one run reports every failing
                // case, unlike the assertions above, which end the test.
                EXPECT_EQ(got, expected)
                    << file << ": \"" << description << "\" (" << state_name << ")";
            }
        }
    }
    // Prints how much was covered, as the number of cases depends on the data found on disk and is
    // not asserted.
    std::cout << "ran " << ran << " tokenizer cases; " << adjusted
              << " tests expect raw controls, noncharacters or lone surrogates, which this decoder "
                 "replaces\n";
}

}  // namespace
}  // namespace vireolay::html_parser
