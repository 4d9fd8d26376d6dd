/*
 * Builds two HTML pages by appending to a string and hands them out by row number. Each builder
 * seeds its own generator with a constant, adds whole sections or chapters until the string
 * reaches the byte target, then writes the closing tags. Words, link targets and code lengths come
 * from that one generator in turn, so adding or removing a draw changes the text that follows it.
 * The finished pages live in statics that the benchmarks share by reference.
 */
#pragma once
// The generated pages of the HTML rows, made in memory from a fixed seed
// (nothing is kept on disk): an API reference page (a long index, tables of
// members with links and signatures, definition lists) and a book page
// (paragraphs with many small inline elements, long highlighted code
// blocks).
#include <cstdint>
#include <random>
#include <string>

namespace bench {

// Holds 25 words, and the picks below use a literal 25. A word added without raising that literal
// is never picked; one removed lets a pick read past the end.
inline const char* const kPageWords[] = {
    "the", "value", "returns", "buffer", "when",   "called", "with",  "a",   "handle",
    "of",  "each",  "element", "is",     "stored", "in",     "order", "and", "may",
    "be",  "null",  "if",      "none",   "exists", "for",    "this"};

// Takes one draw per word and puts single spaces between them. The generator is passed by
// reference so the next call carries on the sequence; a count of 0 draws nothing and returns an
// empty string.
inline std::string page_words(std::mt19937& rng, uint32_t count) {
    std::string out;
    for (uint32_t i = 0; i < count; ++i) {
        if (i != 0) out += ' ';
        out += kPageWords[rng() % 25];
    }
    return out;
}

// The size is checked only between sections, so the page overshoots bytes by up to one section
// plus the closing tags. The index is written before the first check, so even a target of 0 gives
// all 2000 entries.
inline std::string api_reference_page(size_t bytes) {
    std::mt19937 rng(1041);
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>API "
        "reference</title>\n"
        "<link rel=\"stylesheet\" href=\"style.css\"></head>\n<body class=\"api\">\n<nav "
        "id=\"index\"><ul>\n";
    for (uint32_t i = 0; i < 2000; ++i) {
        page += "<li><a href=\"#m" + std::to_string(i) + "\" class=\"index-link\">member_" +
                std::to_string(i) + "</a></li>\n";
    }
    page += "</ul></nav>\n<main>\n";
    for (uint32_t section = 0; page.size() < bytes; ++section) {
        const std::string s = std::to_string(section);
        // The "see also" link picks a section from 0 up to this one, so its target is already in
        // the page. The + 1 also keeps the modulo from dividing by zero in section 0.
        page += "<section id=\"s" + s + "\"><h2 class=\"title\">Class <code>Widget" + s +
                "</code></h2>\n<p>" + page_words(rng, 30) + " <a href=\"#s" +
                std::to_string(rng() % (section + 1)) + "\">see also</a>.</p>\n" +
                "<table "
                "class=\"members\"><thead><tr><th>Type</th><th>Member</th><th>Description</th></"
                "tr></thead>\n"
                "<tbody>\n";
        for (uint32_t m = 0; m < 24; ++m) {
            const std::string id = s + "_" + std::to_string(m);
            // For section 3 and m 5 the id is "3_5", giving an odd row with anchor "m3_5" and
            // member "get_3_5". The std::string around the conditional is needed because two plain
            // C strings cannot be joined with +.
            page += "<tr class=\"" + std::string((m & 1) ? "odd" : "even") +
                    "\"><td class=\"type\"><code>const " +
                    "std::vector&lt;Item&gt;&amp;</code></td><td class=\"name\"><a id=\"m" + id +
                    "\" href=\"#m" + id + "\"><b>get_" + id +
                    "</b></a>(<var>index</var>, <var>flags</var>)</td><td>" + page_words(rng, 12) +
                    " <em>" + kPageWords[rng() % 25] + "</em>.</td></tr>\n";
        }
        page += "</tbody></table>\n<dl class=\"details\">\n";
        for (uint32_t d = 0; d < 6; ++d) {
            page += "<dt id=\"d" + s + "_" + std::to_string(d) +
                    "\"><span class=\"sig\">int <b>count</b>(" +
                    "<span class=\"param\">size_t n</span>)</span></dt><dd><p>" +
                    page_words(rng, 40) + "</p><p class=\"note\">Since 1." + std::to_string(d) +
                    " &mdash; " + page_words(rng, 8) + "</p></dd>\n";
        }
        page += "</dl></section>\n";
    }
    page += "</main>\n</body></html>\n";
    return page;
}

inline std::string book_page(size_t bytes) {
    std::mt19937 rng(1042);
    // Ten entries, matched by the literal 10 in the keyword picks below.
    const char* const kKeywords[] = {"fn",     "let",    "mut", "match", "impl",
                                     "struct", "return", "if",  "else",  "for"};
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>The "
        "book</title></head>\n"
        "<body><div id=\"content\" class=\"content\"><main>\n";
    for (uint32_t chapter = 0; page.size() < bytes; ++chapter) {
        const std::string c = std::to_string(chapter);
        page += "<h2 id=\"ch" + c + "\"><a class=\"header\" href=\"#ch" + c + "\">Chapter " + c +
                "</a></h2>\n";
        for (uint32_t p = 0; p < 4; ++p) {
            page += "<p>" + page_words(rng, 14) + " <code>Vec&lt;T&gt;</code> " +
                    page_words(rng, 6) + " <em>" + kPageWords[rng() % 25] + "</em>, <a href=\"ch" +
                    std::to_string(rng() % 90) + ".html\">" + page_words(rng, 2) + "</a> " +
                    page_words(rng, 9) + " <strong>" + kPageWords[rng() % 25] + "</strong> <code>" +
                    kPageWords[rng() % 25] + "()</code>.</p>\n";
        }
        page += "<pre><code class=\"language-rust\">";
        // Gives 20 to 79 code lines. It is drawn once ahead of the loop, since a draw in the loop
        // condition would change the bound on every line.
        const uint32_t lines = 20 + uint32_t(rng() % 60);
        for (uint32_t l = 0; l < lines; ++l) {
            // Each line is dense in markup: eight short spans with bare text and escaped angle
            // brackets between them. The line number l ends the identifier, as in "value_7".
            page += "    <span class=\"kw\">" + std::string(kKeywords[rng() % 10]) +
                    "</span> <span class=\"id\">" + kPageWords[rng() % 25] + "_" +
                    std::to_string(l) + "</span>: <span class=\"ty\">Vec</span>&lt;" +
                    "<span class=\"ty\">u8</span>&gt; = <span class=\"fn\">build</span>(<span "
                    "class=\"num\">" +
                    std::to_string(rng() % 1000) + "</span>, <span class=\"str\">\"" +
                    kPageWords[rng() % 25] + "\"</span>); <span class=\"cm\">// " +
                    page_words(rng, 4) + "</span>\n";
        }
        page += "</code></pre>\n<ul>\n";
        for (uint32_t i = 0; i < 5; ++i)
            page += "<li><code>" + std::string(kKeywords[rng() % 10]) + "</code> " +
                    page_words(rng, 7) + "</li>\n";
        page += "</ul>\n";
    }
    page += "</main></div></body></html>\n";
    return page;
}

// The rows' pages, made once.
inline const char* const kPageRows[] = {"API reference page", "book page"};
// The first call builds both pages, whichever row it asks for, so callers should fetch their page
// before the timed loop. Targets are 8,601,600 and 4,505,600 bytes. Row 0 is the API page and any
// other value the book, in the order of kPageRows.
inline const std::string& page(int64_t row) {
    static const std::string api = api_reference_page(8400 << 10);
    static const std::string book = book_page(4400 << 10);
    return row == 0 ? api : book;
}

}  // namespace bench
