// Runs the public CSS tokenizer cases (each a source.css with the expected
// tokens.json) against this tokenizer, mapping their records to ours.
//
// Where this tokenizer deliberately differs from the records, the mapping
// below adjusts for it:
// - Comments give no token here: "comment" records are dropped from the
//   expected list.
// - The tokenizer reads preprocessed text (CR LF, CR and FF become LF, NUL
//   becomes U+FFFD), so `repr` is compared with the preprocessed "raw", and
//   offsets are mapped back to the original text's UTF-16 indexes.
// - Numbers are kept as f32: values are compared after rounding to f32.
// - Percentage tokens carry no integer/number type here.
// - The records' "signCharacter" has no counterpart and is not compared.
// - "url(" followed by whitespace and a quote: the function token's source
//   text takes the whitespace up to its last character, which alone makes
//   the whitespace token (the records give all of it to the whitespace).
// - Every code point from U+0080 up is a name code point here; the records
//   follow a later rule that leaves some of them out. The cases that meet
//   one of those are listed in kDeviations with the tokens given here.

#include "mw_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sandbox/json/json.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_tokenizer/tests/describe.h"
#include "vireolay/css_tokenizer/tokenizer.h"
#include "vireolay/css_tokenizer/utf8.h"

namespace vireolay::css_tokenizer {
namespace {

namespace fs = std::filesystem;

using json::JsonValue;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// For each byte offset of the preprocessed text (and its end), the UTF-16
// index in the original text where that byte came from.
std::vector<size_t> utf16_index_map(std::string_view original) {
    std::vector<size_t> map;
    size_t units = 0;
    for (size_t i = 0; i < original.size();) {
        const char c = original[i];
        if (c == '\r' && i + 1 < original.size() && original[i + 1] == '\n') {
            map.push_back(units);
            units += 2, i += 2;
        } else if (c == '\0') {
            map.insert(map.end(), 3, units);
            units += 1, i += 1;
        } else {
            const utf8::Decoded d = utf8::decode_at(original, i);
            map.insert(map.end(), d.length, units);
            units += d.cp >= 0x10000 && d.cp != utf8::kEof ? 2 : 1;
            i += d.length;
        }
    }
    map.push_back(units);
    return map;
}

const std::map<std::string, int32_t>& kinds_by_type() {
    static const std::map<std::string, int32_t> kinds = {
        {"whitespace-token", css_kind::kWhitespace},
        {"(-token", css_kind::kLeftParen},
        {")-token", css_kind::kRightParen},
        {"comma-token", css_kind::kComma},
        {"colon-token", css_kind::kColon},
        {"semicolon-token", css_kind::kSemicolon},
        {"[-token", css_kind::kLeftBracket},
        {"]-token", css_kind::kRightBracket},
        {"{-token", css_kind::kLeftBrace},
        {"}-token", css_kind::kRightBrace},
        {"CDC-token", css_kind::kCdc},
        {"CDO-token", css_kind::kCdo},
        {"dimension-token", css_kind::kDimension},
        {"percentage-token", css_kind::kPercentage},
        {"number-token", css_kind::kNumber},
        {"bad-url-token", css_kind::kBadUrl},
        {"url-token", css_kind::kUrl},
        {"bad-string-token", css_kind::kBadString},
        {"string-token", css_kind::kString},
        {"hash-token", css_kind::kHash},
        {"at-keyword-token", css_kind::kAtKeyword},
        {"function-token", css_kind::kFunctionToken},
        {"ident-token", css_kind::kIdent},
    };
    return kinds;
}

struct Deviation {
    const char* name;
    const char* reason;
    const char* tokens;  // as describe() writes them
};

const Deviation kDeviations[] = {
    {"ident/0007", "U+00A7 is a name code point", "ident(-\xC2\xA7) ws"},
    {"ident/0008", "U+00D7 is a name code point", "ident(-\xC3\x97) ws"},
    {"fuzz/b69ece36-057f-4450-9423-a1661787bce6", "U+F1C7 is a name code point",
     "ident(Iv1\xEF\x87\x87\xEF\xBF\xBD"
     "B) '}' dim(1,E) '+' ident(X9oO) '\x1F' ident(N3G)"},
};

// "url(" with whitespace before a quote: move all but the last whitespace
// character into the function token's record.
void adjust_url_whitespace(std::vector<JsonValue>& records) {
    for (size_t i = 0; i + 1 < records.size(); ++i) {
        JsonValue& function = records[i];
        JsonValue& space = records[i + 1];
        if (function.get("type")->as_string() != "function-token" ||
            space.get("type")->as_string() != "whitespace-token") {
            continue;
        }
        std::string name(function.get("structured")->get("value")->as_string());
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string_view raw = space.get("raw")->as_string();
        if (name != "url" || raw.size() < 2) continue;
        const size_t moved = raw.size() - 1;
        function.insert_str(
            "raw", std::string(function.get("raw")->as_string()).append(raw.substr(0, moved)));
        space.insert_str("raw", raw.substr(moved));
        function.insert_f64("endIndex",
                            function.get("endIndex")->as_number() + static_cast<double>(moved));
        space.insert_f64("startIndex",
                         space.get("startIndex")->as_number() + static_cast<double>(moved));
    }
}

struct Produced {
    ComponentValue token;
    size_t start;
    size_t end;
};

// Compares one token with its record; returns the differences found.
std::string compare(const Produced& got, const JsonValue& want) {
    std::ostringstream diff;
    const std::string type(want.get("type")->as_string());
    const JsonValue* structured = want.get("structured");
    int32_t kind = 0;
    if (type == "delim-token") {
        std::string_view value = structured->get("value")->as_string();
        kind = static_cast<int32_t>(utf8::decode_at(value, 0).cp);
    } else if (auto it = kinds_by_type().find(type); it != kinds_by_type().end()) {
        kind = it->second;
    } else {
        return "unknown record type " + type;
    }
    if (got.token.kind != kind) {
        diff << " kind " << got.token.kind << " want " << kind << " (" << type << ")";
        return diff.str();
    }
    const std::string raw = css_parser::preprocess(want.get("raw")->as_string());
    if (got.token.repr != raw) diff << " repr '" << got.token.repr << "' want '" << raw << "'";
    const auto start = static_cast<size_t>(want.get("startIndex")->as_number());
    const auto end = static_cast<size_t>(want.get("endIndex")->as_number());
    if (got.start != start || got.end != end) {
        diff << " range " << got.start << '-' << got.end << " want " << start << '-' << end;
    }
    if (structured == nullptr || !structured->is_object()) return diff.str();
    const JsonValue* value = structured->get("value");
    if (value->is_string() && type != "delim-token") {
        if (got.token.text != value->as_string()) {
            diff << " text '" << got.token.text << "' want '" << value->as_string() << "'";
        }
    }
    if (value->is_number()) {
        if (got.token.number != static_cast<float>(value->as_number())) {
            diff << " number " << got.token.number << " want " << value->as_number();
        }
    }
    if (const JsonValue* unit = structured->get("unit");
        unit && got.token.text != unit->as_string()) {
        diff << " unit '" << got.token.text << "' want '" << unit->as_string() << "'";
    }
    if (const JsonValue* t = structured->get("type"); t && type != "percentage-token") {
        if (type == "hash-token") {
            if (got.token.hash_is_id != (t->as_string() == "id" ? 1 : 0))
                diff << " hash type " << t->as_string();
        } else if (got.token.number_type != (t->as_string() == "number" ? 1 : 0)) {
            diff << " number type " << t->as_string();
        }
    }
    return diff.str();
}

TEST(TokenizerConformance, AgreesWithThePublicCases) {
    // The shared data sits beside the repository, or beside the folder of
    // worktrees.
    fs::path root = MW_SOURCE_DIR "/../shared/testdata/css-tokenizer/tests";
    if (!fs::is_directory(root)) root = MW_SOURCE_DIR "/../../shared/testdata/css-tokenizer/tests";
    if (!fs::is_directory(root)) GTEST_SKIP() << "no CSS tokenizer cases at " << root;
    std::vector<fs::path> cases;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename() == "source.css") cases.push_back(entry.path().parent_path());
    }
    std::sort(cases.begin(), cases.end());
    ASSERT_FALSE(cases.empty());

    for (const fs::path& dir : cases) {
        const std::string name = fs::relative(dir, root).generic_string();
        const std::string source = read_file(dir / "source.css");
        const std::optional<JsonValue> expected = json::parse(read_file(dir / "tokens.json"));
        ASSERT_TRUE(expected && expected->is_array()) << name;
        std::vector<JsonValue> records;
        for (const JsonValue& record : expected->as_array()) {
            if (record.get("type")->as_string() != "comment") records.push_back(record.clone());
        }
        adjust_url_whitespace(records);

        const std::string text = css_parser::preprocess(source);
        const std::vector<size_t> index = utf16_index_map(source);
        ASSERT_EQ(index.size(), text.size() + 1) << name;
        std::vector<Produced> produced;
        Tokenizer tokenizer(text);
        ComponentValue token;
        while (tokenizer.next(token)) {
            const size_t from = tokenizer.token_start();
            produced.push_back({token, index[from], index[from + token.repr.size()]});
        }

        const Deviation* deviation = nullptr;
        for (const Deviation& d : kDeviations) {
            if (name == d.name) deviation = &d;
        }
        if (deviation != nullptr) {
            std::vector<ComponentValue> tokens;
            for (const Produced& p : produced) tokens.push_back(p.token);
            EXPECT_EQ(describe(tokens), deviation->tokens) << name << ": " << deviation->reason;
            continue;
        }
        EXPECT_EQ(produced.size(), records.size()) << name;
        for (size_t i = 0; i < std::min(produced.size(), records.size()); ++i) {
            const std::string diff = compare(produced[i], records[i]);
            EXPECT_EQ(diff, "") << name << " token " << i;
            if (!diff.empty()) break;
        }
    }
}

}  // namespace
}  // namespace vireolay::css_tokenizer
