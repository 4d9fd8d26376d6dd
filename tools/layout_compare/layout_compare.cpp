/*
 * Lays out test pages with vireolay and compares the boxes with those recorded from a browser. The
 * parsers turn line-based texts into structs and return errors as text. page_html wraps a page's
 * body, layout_boxes lays the result out on a TestContainer, compare sets its boxes against a
 * Golden, and describe puts a Difference into words. The container runs with some operations
 * replaced here, so that text measures as in the browser; these share its font, spacing and run
 * tables, and a font or run that is not in them measures 0.
 */
#include "tools/layout_compare/layout_compare.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <iterator>
#include <set>
#include <utility>

#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_layout/words.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/test_container.h"

namespace layout_compare {
namespace {

// The views point into `text`, which must outlive them. Blank lines are kept, so that an index
// plus one is the line number; a final newline adds no extra line. "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // Must come before the removal below: npos + 1 wraps to 0, so nothing would be removed and
        // the loop would not end.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Splits at runs of spaces and tabs without producing empty fields. The fields are views into
// `line`, and parse_known relies on that to find a field's offset.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// A field has at least one character, so front() is valid once the list is known not to be empty.
bool skippable(std::string_view line) {
    const auto f = fields_of(line);
    return f.empty() || f[0].front() == '#';
}

// `n` is a zero-based index, while the message counts lines from 1.
std::string at_line(size_t n, std::string_view what) {
    return "line " + std::to_string(n + 1) + ": " + std::string(what);
}

// "=== name" with a name of visible characters.
std::expected<std::string, std::string> page_header(std::string_view line, size_t n) {
    // The callers have checked for the leading "===", so the three characters are there to cut.
    // "=== a b" fails for its second name, and a bare "===" for having none.
    const auto f = fields_of(line.substr(3));
    if (f.size() != 1) return std::unexpected(at_line(n, "a page header needs one name"));
    return std::string(f[0]);
}

std::expected<double, std::string> number(std::string_view text, size_t n) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12px" is caught by the end check.
    // It also reads "inf" and "nan" as values, which the finite check rejects.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::unexpected(at_line(n, "not a number: " + std::string(text)));
    }
    return value;
}

// Default-ignorable format characters: joiners, direction marks and
// embeddings, invisible operators, variation selectors and tags. The
// browser gives them no glyph and no advance whatever the font.
constexpr std::pair<uint32_t, uint32_t> kInvisible[] = {
    {0x34F, 0x34F},   {0x61C, 0x61C},   {0x180B, 0x180F}, {0x200B, 0x200F},  {0x202A, 0x202E},
    {0x2060, 0x206F}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xE0000, 0xE0FFF}};

// The test font has a glyph of 0.5 em for every code point, as the
// browser's copy of it has for ASCII, the no-break space, the hyphen and
// the ideographs: text is measured by code points, not bytes, leaving out
// the invisible ones. Letter spacing follows every code point measured and
// word spacing every space and no-break space, as the helper's fonts add
// them.
float text_width(const void* self, std::string_view text, uint64_t font) {
    const auto* c = static_cast<const vireolay::testing_support::TestContainer*>(self);
    const auto it = c->fonts.find(font);
    if (it == c->fonts.end()) return 0;
    // The text ends at its first zero byte; without one, find gives npos and the whole text stays.
    text = text.substr(0, text.find('\0'));
    size_t points = 0, spaces = 0;
    uint32_t cp = 0;
    // Runs one step past the end: the zero byte supplied there is no continuation byte, so it
    // closes the last code point.
    for (size_t i = 0; i <= text.size(); ++i) {
        const auto b = i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{0};
        if ((b & 0xC0) == 0x80) {
            // Each continuation byte adds six bits. For C3 A9 the lead byte leaves 0x03, and 0x03
            // << 6 | 0x29 is 0xE9: two bytes, one code point.
            cp = cp << 6 | (b & 0x3Fu);
            continue;
        }
        // A code point ends before every lead byte and at the end.
        if (i > 0) {
            const bool invisible =
                std::any_of(std::begin(kInvisible), std::end(kInvisible),
                            [&](const auto& r) { return cp >= r.first && cp <= r.second; });
            points += invisible ? 0 : 1;
            spaces += cp == 0x20 || cp == 0xA0 ? 1 : 0;
        }
        // Keeps the payload bits of the lead byte: five for a two-byte sequence, four for three
        // bytes, three for four.
        cp = b < 0x80 ? b : b < 0xE0 ? (b & 0x1Fu) : b < 0xF0 ? (b & 0x0Fu) : (b & 0x07u);
    }
    // With 24 stored for the font, "a b" is 0.5 * 24 * 3 = 36 wide. Letter spacing of 1 and word
    // spacing of 2 add 3 + 2, which makes 41.
    float width = 0.5f * it->second * static_cast<float>(points);
    if (const auto s = c->spacing.find(font); s != c->spacing.end())
        width += s->second.first * static_cast<float>(points) +
                 s->second.second * static_cast<float>(spaces);
    return width;
}

// The end of the code point that starts at `at` in `text`.
size_t code_point_end(std::string_view text, size_t at) {
    // Continuation bytes have the form 10xxxxxx. The result is at least `at` + 1, so the loops
    // that step with it advance even on malformed text.
    size_t end = at + 1;
    while (end < text.size() && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) ++end;
    return end;
}

// A run is measured as a text is, its spacing included: its widest code
// point, and the longest run of whole code points from `start` that fits
// `room` (`start` when not one does).
float text_run_width(void* self, uint64_t run) {
    const auto* c = static_cast<const vireolay::testing_support::TestContainer*>(self);
    const auto it = c->runs.find(run);
    if (it == c->runs.end()) return 0;
    // A run's entry holds its text first and its font second.
    const std::string& text = it->second.first;
    float widest = 0;
    for (size_t at = 0; at < text.size(); at = code_point_end(text, at)) {
        const size_t end = code_point_end(text, at);
        widest = std::max(widest, text_width(self, std::string_view(text).substr(at, end - at),
                                             it->second.second));
    }
    return widest;
}

// Returns a byte offset into the run's text, not a count of code points. `start` must lie on a
// code point boundary. With code points 12 wide and room for 30, two fit (24) and the third (36)
// does not, so ASCII text breaks at `start` + 2.
size_t text_run_break(void* self, uint64_t run, size_t start, float room) {
    const auto* c = static_cast<const vireolay::testing_support::TestContainer*>(self);
    const auto it = c->runs.find(run);
    if (it == c->runs.end()) return start;
    const std::string_view text = it->second.first;
    size_t end = start;
    while (end < text.size()) {
        const size_t next = code_point_end(text, end);
        // Measures the whole piece from `start` again at each step, so its spacing counts as it
        // does in text_width. The small allowance keeps a piece that fits exactly from being
        // refused over float rounding.
        if (text_width(self, text.substr(start, next - start), it->second.second) > room + 1e-4f)
            break;
        end = next;
    }
    return end;
}

// The browser's font system gives a font's ascent and descent in whole
// pixels, each rounded: the 24 px test font ascends 19 px (not 19.2) and
// descends 5 (not 4.8).
vireolay::FontEntry create_font(void* self, const vireolay::FontDescription& d) {
    vireolay::FontEntry entry = vireolay::testing_support::TestContainer::create_font(self, d);
    entry.metrics.ascent = std::round(entry.metrics.ascent);
    entry.metrics.descent = std::round(entry.metrics.descent);
    // The height must be the sum of the rounded parts to agree with them: 19 + 5 = 24.
    entry.metrics.height = entry.metrics.ascent + entry.metrics.descent;
    // A font without spacing gets no entry, and text_width takes a missing entry as no spacing.
    if (d.letter_spacing != 0 || d.word_spacing != 0) {
        static_cast<vireolay::testing_support::TestContainer*>(self)->spacing[entry.font] = {
            d.letter_spacing, d.word_spacing};
    }
    return entry;
}

// Starts from the container's own table, so operations not assigned here keep its behaviour. The
// lambda runs at compile time, and the functions assigned in it must match the table's pointer
// types.
constexpr vireolay::DocumentContainerOps kOps = [] {
    vireolay::DocumentContainerOps ops = vireolay::testing_support::TestContainer::kOps;
    ops.create_font = create_font;
    ops.split_text = [](void*, std::string_view text, void* sink_context,
                        vireolay::TextPieceSink sink) {
        vireolay::split_words(text, sink_context, sink);
    };
    ops.text_width = text_width;
    ops.text_run_width = text_run_width;
    ops.text_run_break = text_run_break;
    return ops;
}();

}  // namespace

// A page is a "===" header and the lines up to the next one. An error anywhere gives up the whole
// text, so a caller gets either the complete list or a message.
std::expected<std::vector<Page>, std::string> parse_pages(std::string_view text) {
    std::vector<Page> pages;
    std::set<std::string, std::less<>> names;
    const auto lines = lines_of(text);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        if (line.starts_with("===")) {
            auto name = page_header(line, n);
            if (!name) return std::unexpected(name.error());
            // The set receives a copy of the name, so moving it into the page afterwards is fine.
            if (!names.insert(*name).second)
                return std::unexpected(at_line(n, "page named twice: " + *name));
            pages.push_back({std::move(*name), {}});
            continue;
        }
        if (pages.empty()) {
            // Comments are skipped only ahead of the first header. Inside a page a line starting
            // with '#' is content, such as a style rule, and is kept.
            if (skippable(line)) continue;
            return std::unexpected(at_line(n, "text before the first page"));
        }
        std::string& body = pages.back().body;
        body.append(line);
        body.push_back('\n');
    }
    // Trims newlines and spaces from the end, so the blank lines that separate pages do not become
    // part of a body. A page holding nothing else is an error.
    for (Page& p : pages) {
        while (!p.body.empty() && (p.body.back() == '\n' || p.body.back() == ' '))
            p.body.pop_back();
        if (p.body.empty()) return std::unexpected("page " + p.name + " is empty");
    }
    return pages;
}

// Reads a file whose lines depend on those before them: viewport and box lines belong to the
// latest page, and a line entry to the latest box.
std::expected<std::vector<Golden>, std::string> parse_goldens(std::string_view text) {
    std::vector<Golden> goldens;
    const auto lines = lines_of(text);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        // Blank lines leave here, so f[0] below is there to read.
        if (skippable(line)) continue;
        if (line.starts_with("===")) {
            auto name = page_header(line, n);
            if (!name) return std::unexpected(name.error());
            // Width 0 marks a page whose viewport has not been read yet; the check after the loop
            // looks for it. The height may be left out and is then 600.
            goldens.push_back({std::move(*name), 0, 600, {}});
            continue;
        }
        if (goldens.empty()) return std::unexpected(at_line(n, "a box before the first page"));
        const auto f = fields_of(line);
        Golden& g = goldens.back();
        if (f[0] == "viewport" && (f.size() == 2 || f.size() == 3)) {
            const auto w = number(f[1], n);
            if (!w) return std::unexpected(w.error());
            // Rejecting 0 also keeps a written width apart from the marker for a missing one.
            if (*w <= 0) return std::unexpected(at_line(n, "the viewport must be wider than 0"));
            g.viewport_width = *w;
            if (f.size() == 3) {
                const auto h = number(f[2], n);
                if (!h) return std::unexpected(h.error());
                if (*h <= 0)
                    return std::unexpected(at_line(n, "the viewport must be taller than 0"));
                g.viewport_height = *h;
            }
            continue;
        }
        // A known word with the wrong number of fields matches none of these branches and ends in
        // the general error below.
        if (f[0] == "line" && f.size() == 5) {
            if (g.boxes.empty()) return std::unexpected(at_line(n, "a line before any box"));
            LineBox l;
            // The pointers stand in the order of the fields, so one loop reads the four numbers.
            double* values[] = {&l.x, &l.y, &l.width, &l.height};
            for (size_t k = 0; k < 4; ++k) {
                const auto v = number(f[1 + k], n);
                if (!v) return std::unexpected(v.error());
                *values[k] = *v;
            }
            g.boxes.back().lines.push_back(l);
            continue;
        }
        if (f[0] != "box" || f.size() != 7)
            return std::unexpected(at_line(n, "expected viewport, box or line"));
        // "box a block 0 0 100 20" has seven fields: the id is f[1], the display f[2], and the
        // numbers start at f[3].
        Box b{std::string(f[1]), std::string(f[2]), 0, 0, 0, 0, {}};
        double* values[] = {&b.x, &b.y, &b.width, &b.height};
        for (size_t k = 0; k < 4; ++k) {
            const auto v = number(f[3 + k], n);
            if (!v) return std::unexpected(v.error());
            *values[k] = *v;
        }
        g.boxes.push_back(std::move(b));
    }
    for (const Golden& g : goldens) {
        if (g.viewport_width == 0) return std::unexpected("page " + g.name + " has no viewport");
    }
    return goldens;
}

std::expected<std::vector<Known>, std::string> parse_known(std::string_view text) {
    std::vector<Known> known;
    const auto lines = lines_of(text);
    for (size_t n = 0; n < lines.size(); ++n) {
        if (skippable(lines[n])) continue;
        const auto f = fields_of(lines[n]);
        if (f.size() < 3)
            return std::unexpected(at_line(n, "expected a page, an element and a reason"));
        // The reason is the rest of the line with its inner spacing, not just the third field. The
        // field points into the line, so the difference of the pointers is its offset: in "page1
        // box2 rounds up" it is 11.
        const size_t reason = static_cast<size_t>(f[2].data() - lines[n].data());
        known.push_back(
            {std::string(f[0]), std::string(f[1]), std::string(lines[n].substr(reason))});
    }
    return known;
}

namespace {

// A page's image named image-WxH.png has that size, as regenerate.py draws
// it for the browser.
void register_images(std::string_view html, vireolay::testing_support::TestContainer& container) {
    // Searches the plain text of the page, so a name counts wherever it stands, in an attribute or
    // in a style.
    constexpr std::string_view kPrefix = "image-";
    for (size_t at = html.find(kPrefix); at != std::string_view::npos;
         at = html.find(kPrefix, at + 1)) {
        const char* p = html.data() + at + kPrefix.size();
        const char* end = html.data() + html.size();
        int width = 0, height = 0;
        const auto w = std::from_chars(p, end, width);
        // The end must be ruled out before the character is read, since the name may be cut off
        // after its digits.
        if (w.ec != std::errc{} || w.ptr == end || *w.ptr != 'x') continue;
        const auto h = std::from_chars(w.ptr + 1, end, height);
        if (h.ec != std::errc{} ||
            std::string_view(h.ptr, static_cast<size_t>(end - h.ptr)).substr(0, 4) != ".png")
            continue;
        // The key runs from the prefix through ".png", without any folder before it:
        // "image-40x30.png" is stored as 40 by 30.
        const std::string name(
            html.substr(at, static_cast<size_t>(h.ptr + 4 - (html.data() + at))));
        container.images[name] = {static_cast<float>(width), static_cast<float>(height)};
    }
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A canvas size attribute as the widget's document reads it: a whole number
// after blanks, `fallback` for anything else.
int canvas_size(std::string_view value, int fallback) {
    while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
    int size = 0;
    const auto read = std::from_chars(value.data(), value.data() + value.size(), size);
    // from_chars would accept a minus sign, so the first character must be a digit. What follows
    // the number is ignored: "120px" gives 120, while "-5" and a number too large for int give the
    // fallback.
    if (value.empty() || value.front() < '0' || value.front() > '9' || read.ec != std::errc{})
        return fallback;
    return size;
}

}  // namespace

// Turns <canvas id="c" width="40" height=30> into <canvas src="image-40x30.png" id="c">. The name
// has the form register_images looks for, so the size reaches the container through it. Text
// outside canvas start tags is copied unchanged.
std::string as_widget_canvases(std::string_view html) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    const auto starts_tag = [&](size_t at) {
        constexpr std::string_view kTag = "<canvas";
        // One character after the tag name is required, so that it can be read below and a longer
        // name such as <canvasx is not taken for a canvas.
        if (html.size() - at < kTag.size() + 1) return false;
        for (size_t k = 0; k < kTag.size(); ++k)
            if (lower(html[at + k]) != kTag[k]) return false;
        const char after = html[at + kTag.size()];
        return is_blank(after) || after == '>' || after == '/';
    };
    std::string out;
    size_t done = 0;
    for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        if (!starts_tag(at)) continue;
        // The tag's attributes, with the quotes of their values kept.
        size_t p = at + 7;
        std::string kept;
        // The size HTML gives a canvas without attributes.
        int width = 300, height = 150;
        while (p < html.size() && html[p] != '>') {
            if (is_blank(html[p]) || html[p] == '/') {
                ++p;
                continue;
            }
            // A stray '=' gives an empty name here but is consumed as the start of a value, so the
            // loop still advances.
            const size_t name_at = p;
            while (p < html.size() && !is_blank(html[p]) && html[p] != '=' && html[p] != '>' &&
                   html[p] != '/')
                ++p;
            std::string name(html.substr(name_at, p - name_at));
            std::ranges::transform(name, name.begin(), lower);
            std::string_view value;
            size_t end = p;
            if (p < html.size() && html[p] == '=') {
                ++p;
                if (p < html.size() && (html[p] == '"' || html[p] == '\'')) {
                    // The value runs to the matching quote, so a '>' inside it does not end the
                    // tag. Without a closing quote it runs to the end of the text, and the bound
                    // on `p` below keeps it in range.
                    const size_t close = html.find(html[p], p + 1);
                    const size_t stop = close == std::string_view::npos ? html.size() : close;
                    value = html.substr(p + 1, stop - p - 1);
                    p = std::min(html.size(), stop + 1);
                } else {
                    const size_t from = p;
                    while (p < html.size() && !is_blank(html[p]) && html[p] != '>') ++p;
                    value = html.substr(from, p - from);
                }
                end = p;
            }
            if (name == "width") {
                width = canvas_size(value, 300);
            } else if (name == "height") {
                height = canvas_size(value, 150);
            } else if (name != "src") {
                kept += ' ';
                kept.append(html.substr(name_at, end - name_at));
            }
        }
        out.append(html.substr(done, at - done));
        out += "<canvas src=\"image-" + std::to_string(width) + "x" + std::to_string(height) +
               ".png\"" + kept;
        // `done` stays on the '>' so that the next copy closes the rewritten tag.
        done = p;
        at = p == html.size() ? p - 1 : p;
    }
    out.append(html.substr(done));
    return out;
}

namespace {

// The reference browser's own defaults for the elements the pages use, as
// far as the reset sheet leaves them standing: the layout of a page must not
// differ only because the test sheet lacks them (cells centred in their
// rows, the spacing between cells, the list markers' kinds, the direction
// the dir attribute gives).
constexpr std::string_view kBrowserDefaults =
    "table { border-spacing: 2px; border-collapse: separate; box-sizing: border-box; "
    "text-indent: initial }\n"
    "caption { text-align: center }\n"
    "center { display: block; text-align: -webkit-center }\n"
    "thead, tbody, tfoot, tr { vertical-align: middle }\n"
    "td, th { vertical-align: inherit }\n"
    "th { font-weight: bold; text-align: center }\n"
    "ul { list-style-type: disc } ol { list-style-type: decimal }\n"
    "ul ul, ol ul { list-style-type: circle }\n"
    "ul ul ul, ul ol ul, ol ul ul, ol ol ul { list-style-type: square }\n"
    "pre { display: block; white-space: pre }\n"
    "hr { display: block; overflow: hidden }\n"
    "article, aside, figure, figcaption, blockquote, address, dl, dt, dd, form, fieldset, legend, "
    "h1, h2, h3, h4, h5, h6 { display: block }\n"
    "h1, h2, h3, h4, h5, h6 { font-weight: bold }\n"
    "h1 { font-size: 2em } h2 { font-size: 1.5em } h3 { font-size: 1.17em }\n"
    "h5 { font-size: 0.83em } h6 { font-size: 0.67em }\n"
    "b, strong { font-weight: bold } i, em { font-style: italic }\n"
    "[dir=rtl i] { direction: rtl } [dir=ltr i] { direction: ltr }\n";

// The master sheet the pages are laid out with: the displays of the test
// sheet and the browser's defaults.
std::string browser_sheet() {
    // The defaults come after the test sheet, so they win over its rules of equal specificity.
    std::string sheet(vireolay::testing_support::kTestMasterSheet);
    sheet.append(kBrowserDefaults);
    return sheet;
}

}  // namespace

// The doctype selects standards mode. The reset sheet goes into the page as an author style, apart
// from the master sheet that layout_boxes supplies.
std::string page_html(std::string_view reset_css, std::string_view body) {
    std::string page = "<!DOCTYPE html>\n<html><head><style>\n";
    page.append(reset_css);
    page.append("</style></head><body>\n");
    page.append(body);
    page.append("\n</body></html>\n");
    return page;
}

// Returns the border boxes of the elements that have an id, in element order and document
// coordinates. The display is left blank, because compare takes it from the golden box.
std::vector<Box> layout_boxes(std::string_view html, double viewport_width,
                              double viewport_height) {
    using namespace vireolay;
    testing_support::TestPage setup(string_id::new_table(), &kOps);
    setup.container_data.viewport_width = static_cast<float>(viewport_width);
    setup.container_data.viewport_height = static_cast<float>(viewport_height);
    // The widget's document gives each canvas an image of the canvas's size
    // as its source in place of its size attributes.
    const std::string page = as_widget_canvases(html);
    // Must read the rewritten page, because the original does not name the images that stand for
    // its canvases.
    register_images(page, setup.container_data);
    CreationStages stages;
    testing_support::use_every_stage(stages);
    Document d = Document::create_from_html(page, browser_sheet(), setup.options, stages);
    render_layout::layout_document(d, setup.context);

    std::vector<Box> boxes;
    for (ElementId e = 0; e < d.elements.size(); ++e) {
        const auto id = d.elements[e].attributes.find("id");
        if (id == d.elements[e].attributes.end()) continue;
        // An inline box split around block-level content has several live
        // items; its box is their union, as for the browser.
        bool any = false;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::vector<LineBox> lines;
        const auto extend = [&](double x, double y, double w, double h) {
            // The first box sets the corners outright; joined to the zeros, the union would
            // stretch to the origin.
            if (!any) {
                x0 = x, y0 = y, x1 = x + w, y1 = y + h;
                any = true;
                return;
            }
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + w),
            y1 = std::max(y1, y + h);
        };
        for (const RenderItemId item : d.at(e).render_items) {
            // The liveness check goes before the lookup, since an element's list may still name
            // items that are gone.
            if (!render_arena::is_live(d.render, item)) continue;
            const RenderItem& r = render_arena::get(d.render, item);
            const Rect content = render_tree::document_rect(d, item);
            if (r.box_kind == BoxKind::Inline && !r.line_fragments.empty()) {
                // An inline box sits at its container's origin; its fragments are
                // its margin box on each line, in the container's content box. The
                // start margin belongs to the first line, the end one to the last:
                // the left one first unless the box runs right to left.
                const double ox = content.x - r.pos.x, oy = content.y - r.pos.y;
                const size_t last = r.line_fragments.size() - 1;
                // An element may have several items, and `lines` collects the fragments of them
                // all; this item's part starts here.
                const size_t before = lines.size();
                const bool rtl = d.at(e).style->direction == 1;
                for (size_t k = 0; k <= last; ++k) {
                    const Rect& f = r.line_fragments[k];
                    // With margins of 4 left and 6 right, a single fragment 50 wide becomes 40.
                    // Over three fragments the left margin comes off the first and the right one
                    // off the last, or the reverse from right to left.
                    const double left = k == (rtl ? last : 0) ? r.margin.left : 0;
                    const double right = k == (rtl ? 0 : last) ? r.margin.right : 0;
                    lines.push_back({ox + f.x + left, oy + f.y + r.margin.top,
                                     f.width - left - right,
                                     f.height - r.margin.top - r.margin.bottom});
                }
                // As the browser's box, the union leaves out the lines where the
                // box is empty (a line of only a forced break); when all are,
                // the browser's box is the one on the last line.
                const bool any_wide =
                    std::any_of(lines.begin() + static_cast<ptrdiff_t>(before), lines.end(),
                                [](const LineBox& l) { return l.width > 0; });
                // With no wide line the loop starts at the last one and takes it alone. `lines`
                // keeps the empty ones either way, so they count when compare checks the number of
                // lines.
                for (size_t k = any_wide ? before : lines.size() - 1; k < lines.size(); ++k) {
                    if (!any_wide || lines[k].width > 0)
                        extend(lines[k].x, lines[k].y, lines[k].width, lines[k].height);
                }
                continue;
            }
            // Grows the content box to the border box. Padding of 5 and a border of 1 on each side
            // turn a width of 100 into 112 and move x left by 6.
            extend(
                content.x - r.padding.left - r.border.left,
                content.y - r.padding.top - r.border.top,
                r.size.width + r.padding.left + r.padding.right + r.border.left + r.border.right,
                r.size.height + r.padding.top + r.padding.bottom + r.border.top + r.border.bottom);
        }
        // An element without live items gets no entry, which compare reports as "no box".
        if (any) boxes.push_back({id->second, "", x0, y0, x1 - x0, y1 - y0, std::move(lines)});
    }
    return boxes;
}

namespace {

// The extra 1e-4 absorbs the rounding of the engine's float values, so a difference of exactly
// `room` still passes.
bool near(double a, double b, double room) {
    return std::abs(a - b) <= room + 1e-4;
}  // single precision

// y has a tolerance of its own, which compare widens or not by display; the other three share the
// box tolerance.
bool agrees(const LineBox& ours, const LineBox& theirs, double y_room) {
    return near(ours.x, theirs.x, kBoxTolerance) && near(ours.y, theirs.y, y_room) &&
           near(ours.width, theirs.width, kBoxTolerance) &&
           near(ours.height, theirs.height, kBoxTolerance);
}

LineBox whole(const Box& b) {
    return {b.x, b.y, b.width, b.height};
}

std::string text_of(const LineBox& b) {
    char text[128];
    // %g prints six significant digits, so two values that differ beyond them look alike in the
    // message.
    std::snprintf(text, sizeof text, "%g %g %g %g", b.x, b.y, b.width, b.height);
    return text;
}

}  // namespace

// Goes by the golden's boxes: a box of ours that it does not list is ignored. Each element gives
// at most one difference, the first found in the order missing, whole box, line count, single
// line.
std::vector<Difference> compare(const Golden& golden, const std::vector<Box>& ours) {
    std::vector<Difference> out;
    for (const Box& theirs : golden.boxes) {
        // Neither makes a box.
        if (theirs.display == "none" || theirs.display == "contents") continue;
        const auto mine =
            std::find_if(ours.begin(), ours.end(), [&](const Box& b) { return b.id == theirs.id; });
        if (mine == ours.end()) {
            out.push_back({theirs.id, "no box", {}, theirs});
            continue;
        }
        // The prefix also covers displays such as inline-block and inline-flex.
        const double y_room =
            theirs.display.starts_with("inline") ? kInlineYTolerance : kBoxTolerance;
        if (!agrees(whole(*mine), whole(theirs), y_room)) {
            out.push_back({theirs.id, "box", *mine, theirs});
            continue;
        }
        // A golden box recorded without lines is held to its whole box alone.
        if (theirs.lines.empty()) continue;
        // The counts must agree before the loop below indexes both lists with one k.
        if (mine->lines.size() != theirs.lines.size()) {
            out.push_back({theirs.id, "line count", *mine, theirs});
            continue;
        }
        for (size_t k = 0; k < theirs.lines.size(); ++k) {
            if (!agrees(mine->lines[k], theirs.lines[k], y_room)) {
                // Counted from 1, and describe reads the number back out of this text, so the two
                // must change together.
                out.push_back({theirs.id, "line " + std::to_string(k + 1), *mine, theirs});
                break;
            }
        }
    }
    return out;
}

std::string describe(const Difference& d) {
    std::string text = d.what + ": ours ";
    // Answered first, because `ours` is an empty box here and holds nothing to print.
    if (d.what == "no box") return "no box of ours, the browser's " + text_of(whole(d.theirs));
    // "line count" starts with "line " as well and must be kept out, since stoul throws on
    // "count".
    if (d.what.starts_with("line ") && d.what != "line count") {
        const size_t k = std::stoul(d.what.substr(5)) - 1;
        return text + text_of(d.ours.lines[k]) + ", the browser's " + text_of(d.theirs.lines[k]);
    }
    text += text_of(whole(d.ours));
    if (d.what == "line count") text += " on " + std::to_string(d.ours.lines.size()) + " lines";
    text += ", the browser's " + text_of(whole(d.theirs));
    if (d.what == "line count") text += " on " + std::to_string(d.theirs.lines.size()) + " lines";
    return text;
}

}  // namespace layout_compare
