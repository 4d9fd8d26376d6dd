/*
 * Turns token kinds into text and whole names into keyword kinds. The text and name tables are
 * expanded from the list that also makes the enum, so a kind's value is its index in both.
 * Keywords are sorted at compile time into buckets by first letter and length, and match_keyword
 * compares a name only with the few words in its bucket.
 */
#include "korva/js_parser/lexer/kind.h"

#include <array>
#include <cstring>

namespace korva::js_parser {
namespace {

constexpr std::string_view kTexts[] = {
#define KORVA_JS_KIND_TEXT(name, text) text,
    KORVA_JS_TOKEN_KINDS(KORVA_JS_KIND_TEXT)
#undef KORVA_JS_KIND_TEXT
};
constexpr std::string_view kNames[] = {
#define KORVA_JS_KIND_NAME(name, text) #name,
    KORVA_JS_TOKEN_KINDS(KORVA_JS_KIND_NAME)
#undef KORVA_JS_KIND_NAME
};
static_assert(std::size(kTexts) == 169 && kKindCount == 169);

// The keyword words, kinds 5-91; `namespace` is spelled as the keyword.
constexpr std::string_view keyword_word(Kind k) {
    return k == Kind::Namespace ? "namespace" : kTexts[uint32_t(k)];
}

struct KeywordTable {
    // Kinds grouped by (first letter, length); `first[l][n]` .. `first[l][n + 1]`.
    std::array<Kind, 87> kinds{};
    std::array<std::array<uint8_t, 13>, 26> first{};
};

// Buckets are filled in order, so each one ends where the next length begins. For `a`, `as` is at
// 0, `any` at 1, and `await` and `async` at 2 and 3: first[0][5] is 2 and first[0][6] is 4.
constexpr KeywordTable make_keyword_table() {
    KeywordTable t;
    uint32_t n = 0;
    for (uint32_t letter = 0; letter < 26; ++letter) {
        for (uint32_t len = 0; len <= 11; ++len) {
            t.first[letter][len] = static_cast<uint8_t>(n);
            for (uint32_t k = uint32_t(Kind::Await); k <= uint32_t(Kind::Null); ++k) {
                std::string_view w = keyword_word(Kind(k));
                if (w.size() == len && uint32_t(w[0] - 'a') == letter) t.kinds[n++] = Kind(k);
            }
        }
        t.first[letter][12] = static_cast<uint8_t>(n);
    }
    return t;
}
constexpr KeywordTable kKeywords = make_keyword_table();
static_assert(kKeywords.first[25][12] == 87);

}  // namespace

// The modulo keeps the index inside the table for values beyond the last kind.
std::string_view to_str(Kind kind) {
    return kTexts[static_cast<uint8_t>(kind) % kKindCount];
}
std::string_view kind_name(Kind kind) {
    return kNames[static_cast<uint8_t>(kind) % kKindCount];
}

Kind match_keyword(std::string_view name) {
    // These bounds also keep `row[name.size() + 1]` within its 13 entries.
    if (name.size() < 2 || name.size() > 11 || name[0] < 'a' || name[0] > 'z') return Kind::Ident;
    const auto& row = kKeywords.first[name[0] - 'a'];
    for (uint32_t i = row[name.size()]; i < row[name.size() + 1]; ++i) {
        const Kind k = kKeywords.kinds[i];
        // Length and first letter already agree within a bucket, so only the remaining bytes are
        // compared.
        if (std::memcmp(keyword_word(k).data() + 1, name.data() + 1, name.size() - 1) == 0)
            return k;
    }
    return Kind::Ident;
}

}  // namespace korva::js_parser
