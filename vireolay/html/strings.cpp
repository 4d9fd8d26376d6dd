/*
 * Folds ASCII case, trims and splits byte strings, returning new strings and keeping no state
 * between calls. Both case functions go through the same fold, so they agree on which bytes are
 * equal. The splitter hops from one delimiter or quote byte to the next and leaves the search for
 * the end of a quoted section to a helper.
 */
#include "vireolay/html/strings.h"

namespace vireolay::html {

namespace {

char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = fold(c);
    return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

std::string trim(std::string_view text, std::string_view set) {
    const size_t first = text.find_first_not_of(set);
    // Empty text and text made wholly of set bytes both end here; past this point `last >= first`,
    // so the length is at least 1.
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(set);
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> trim_all(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const std::string& t : texts) out.push_back(trim(t, kWhitespace));
    return out;
}

namespace {

// Index of the byte that closes the section opened at `open`, or npos.
size_t closing_of(std::string_view text, size_t open) {
    const char q = text[open];
    char close = 0;
    if (q == '(') close = ')';
    if (q == '[') close = ']';
    if (q == '{') close = '}';
    if (close == 0) return text.find(q, open + 1);
    size_t nesting = 0;
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == q) {
            ++nesting;
        } else if (text[i] == close) {
            // In "f((a),b)" the second "(" raises nesting to 1, the ")" after a lowers it to 0,
            // and the last ")" closes.
            if (nesting == 0) return i;
            --nesting;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::vector<std::string> split_string(std::string_view text, std::string_view delimiters,
                                      std::string_view quote) {
    std::vector<std::string> chunks;
    if (text.empty()) return chunks;
    std::string specials(delimiters);
    specials.append(quote.substr(0, 1));
    const bool has_quote = !quote.empty();

    auto add_piece = [&](size_t from, size_t to) {
        if (to > from) chunks.emplace_back(text.substr(from, to - from));
    };

    size_t piece_start = 0;
    size_t at = text.find_first_of(specials);
    while (true) {
        if (at == std::string_view::npos) {
            add_piece(piece_start, text.size());
            return chunks;
        }
        if (has_quote && text[at] == quote[0]) {
            const size_t close = closing_of(text, at);
            // `piece_start` stays put, so the section remains in its chunk: in "x,'y,z',w" the
            // quotes are at 2 and 6, the next comma at 7, and the chunk is [2, 7). An unclosed
            // section gives npos, and the next round adds the rest.
            at = close == std::string_view::npos ? close : text.find_first_of(specials, close + 1);
            continue;
        }
        add_piece(piece_start, at);
        piece_start = at + 1;
        at = text.find_first_of(specials, piece_start);
    }
}

}  // namespace vireolay::html
