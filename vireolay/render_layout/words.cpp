#include "vireolay/render_layout/words.h"

#include <algorithm>

#include "vireolay/css_tokenizer/utf8.h"

namespace vireolay {
namespace {

namespace utf8 = css_tokenizer::utf8;

bool is_letter(uint32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0x203F && c != 0xD7 && c != 0xF7);
}

bool is_break_space(uint32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

bool is_ideograph(uint32_t c) {
    return c >= 0x4E00 && c <= 0x9FCC;
}

// The word ends after `u` (preceded by `p`, followed by `n`): after a
// hyphen between letters, a question mark between non-spaces and a soft
// hyphen or a zero width space anywhere.
bool breaks_after(uint32_t p, uint32_t u, uint32_t n) {
    return ((u == 0x2D || u == 0x2010) && is_letter(p) && is_letter(n)) ||
           (u == 0x3F && p > 0x20 && n > 0x20) || u == 0xAD || u == 0x200B;
}

// The start of the code point that ends at `end` (above 0), as decoding
// from the start reads it: the farthest start of a sequence that ends
// there, a byte that is not one reading alone.
size_t previous_start(std::string_view text, size_t end) {
    for (size_t back = std::min<size_t>(4, end); back > 1; --back) {
        if (utf8::decode_at(text, end - back).length == back) return end - back;
    }
    return end - 1;
}

struct CodePoint {
    uint32_t value;
    size_t begin;
    size_t end;
};

// The last place in `start`..`end` (code point boundaries, `end` past
// `start`) where break-all may cut `text`; `start` when there is none.
size_t break_all_cut_before(std::string_view text, size_t start, size_t end) {
    while (end > start) {
        const size_t last = previous_start(text, end);
        if (break_all_may_break(utf8::decode_at(text, last).cp, utf8::decode_at(text, end).cp))
            return end;
        end = last;
    }
    return start;
}

// The first place from `end` on (a code point boundary inside `text`) where
// break-all may cut `text`; its length when there is none.
size_t break_all_cut_after(std::string_view text, size_t end) {
    while (end < text.size()) {
        const uint32_t before = utf8::decode_at(text, previous_start(text, end)).cp;
        const utf8::Decoded next = utf8::decode_at(text, end);
        if (break_all_may_break(before, next.cp)) return end;
        end += std::max<size_t>(next.length, 1);
    }
    return text.size();
}

// The last soft hyphen of `cutter` past `start` before which the word fits
// `room` with the hyphen shown; `start` when there is none.
size_t soft_hyphen_cut(const TextCutter& cutter, size_t start, float room) {
    const size_t fit = cutter.run_break(cutter.context, start, room - cutter.hyphen_width);
    const auto after =
        std::upper_bound(cutter.soft_hyphens.begin(), cutter.soft_hyphens.end(), fit);
    if (after == cutter.soft_hyphens.begin() || *(after - 1) <= start) return start;
    return *(after - 1);
}

// Where a piece of a word with soft hyphens from `start` ends on a line with
// `room` left (`length` when the rest fits, `start` when nothing does).
size_t soft_hyphen_end(const TextCutter& cutter, size_t start, size_t length, float room,
                       bool line_empty, float pending_advance) {
    const size_t whole = std::min(cutter.run_break(cutter.context, start, room), length);
    if (whole == length &&
        (pending_advance <= 0 ||
         cutter.run_break(cutter.context, start, room - pending_advance) >= length)) {
        return length;
    }
    const size_t cut = soft_hyphen_cut(cutter, start, room);
    if (cut > start || !line_empty) return cut;
    // Not even the first part fits a line of its own.
    if (whole == length) return length;
    if (cutter.cut_anywhere) return whole;
    const auto next =
        std::upper_bound(cutter.soft_hyphens.begin(), cutter.soft_hyphens.end(), start);
    return next == cutter.soft_hyphens.end() || *next >= length ? length : *next;
}

}  // namespace

bool break_all_may_break(uint32_t before, uint32_t after) {
    constexpr std::string_view kNotBefore = "!\"%'),./:;?]}";
    constexpr std::string_view kNotAfter = "\"$'([\\{";
    const auto in = [](std::string_view set, uint32_t c) {
        return c < 0x80 && set.find(static_cast<char>(c)) != std::string_view::npos;
    };
    return !in(kNotBefore, after) && !in(kNotAfter, before);
}

size_t break_all_first_cut(std::string_view text) {
    if (text.empty()) return 0;
    return break_all_cut_after(text, std::max<size_t>(utf8::decode_at(text, 0).length, 1));
}

void split_words(std::string_view text, void* sink_context, TextPieceSink sink) {
    // Decode first, so each code point can see the next one.
    std::vector<CodePoint> points;
    points.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const utf8::Decoded d = utf8::decode_at(text, pos);
        if (d.length == 0 || d.cp == 0) break;
        points.push_back({d.cp, pos, pos + d.length});
        pos += d.length;
    }
    size_t word = points.empty() ? 0 : points.front().begin;  // start of the current word
    const auto emit_word = [&](size_t end) {
        if (end > word) sink(sink_context, text.substr(word, end - word), false);
        word = end;
    };
    for (size_t i = 0; i < points.size(); ++i) {
        const uint32_t u = points[i].value;
        const uint32_t p = i == 0 ? 0 : points[i - 1].value;
        const uint32_t n = i + 1 < points.size() ? points[i + 1].value : 0;
        if (breaks_after(p, u, n)) {
            emit_word(points[i].end);
        } else if (u > 0x20) {
            if (is_ideograph(u)) {
                emit_word(points[i].begin);
                emit_word(points[i].end);
            }
        } else if (is_break_space(u)) {
            emit_word(points[i].begin);
            sink(sink_context, text.substr(points[i].begin, points[i].end - points[i].begin), true);
            word = points[i].end;
        }
    }
    if (!points.empty()) emit_word(points.back().end);
}

bool words_break_between(std::string_view before, std::string_view after,
                         std::string_view earlier) {
    before = before.substr(0, before.find('\0'));
    after = after.substr(0, after.find('\0'));
    earlier = earlier.substr(0, earlier.find('\0'));
    if (before.empty() || after.empty()) return true;
    const size_t last = previous_start(before, before.size());
    const uint32_t u = utf8::decode_at(before, last).cp;
    const uint32_t p = last > 0 ? utf8::decode_at(before, previous_start(before, last)).cp
                       : earlier.empty()
                           ? 0
                           : utf8::decode_at(earlier, previous_start(earlier, earlier.size())).cp;
    const uint32_t n = utf8::decode_at(after, 0).cp;
    return breaks_after(p, u, n) || is_ideograph(u) || is_ideograph(n);
}

size_t words_break_after_leading_hyphen(std::string_view before, std::string_view after) {
    before = before.substr(0, before.find('\0'));
    after = after.substr(0, after.find('\0'));
    if (before.empty() || after.empty()) return 0;
    const utf8::Decoded hyphen = utf8::decode_at(after, 0);
    if ((hyphen.cp != 0x2D && hyphen.cp != 0x2010) || hyphen.length >= after.size()) return 0;
    const uint32_t u = utf8::decode_at(before, previous_start(before, before.size())).cp;
    const uint32_t n = utf8::decode_at(after, hyphen.length).cp;
    return breaks_after(u, hyphen.cp, n) ? hyphen.length : 0;
}

namespace {

// The start of the last cluster of the run from `start` to `length`, which
// fits `high` px but not `low`: the end of the longest run of whole
// clusters that stops before it, found between the two rooms.
size_t before_last_cluster(const TextCutter& cutter, size_t start, size_t length, float low,
                           float high) {
    size_t best = cutter.run_break(cutter.context, start, low);
    for (int step = 0; step < 24 && high - low > 1.0f / 1024; ++step) {
        const float mid = (low + high) / 2;
        const size_t e = cutter.run_break(cutter.context, start, mid);
        if (e < length) {
            low = mid;
            best = std::max(best, e);
        } else {
            high = mid;
        }
    }
    return best;
}

}  // namespace

std::vector<TextPiece> cut_text_pieces(size_t length, float room, bool line_empty,
                                       float pending_advance, const TextCutter& cutter) {
    std::vector<TextPiece> pieces;
    bool new_line = false;
    for (size_t s = 0; s < length;) {
        size_t e;
        if (!cutter.soft_hyphens.empty()) {
            e = soft_hyphen_end(cutter, s, length, room, line_empty, pending_advance);
        } else {
            e = std::min(cutter.run_break(cutter.context, s, room), length);
            if (e == length && pending_advance > 0 &&
                cutter.run_break(cutter.context, s, room - pending_advance) < length) {
                // The word fits the line but not with what must follow it:
                // the line ends at the last place before the word's end that
                // fits, and the last piece takes what follows to the next
                // line.
                const size_t back =
                    !cutter.break_all_text.empty()
                        ? break_all_cut_before(cutter.break_all_text, s,
                                               previous_start(cutter.break_all_text, length))
                        : before_last_cluster(cutter, s, length, room - pending_advance, room);
                if (back > s)
                    e = back;
                else if (!line_empty)
                    e = s;
            }
        }
        if (s == 0 && !line_empty && e < cutter.glued) e = std::min(cutter.glued, length);
        if (!cutter.break_all_text.empty() && e > s && e < length) {
            // A cut inside punctuation moves back to the place before it, or
            // to the next line; on an empty line, on to the place after it.
            const size_t back = break_all_cut_before(cutter.break_all_text, s, e);
            if (back > s)
                e = back;
            else if (line_empty)
                e = break_all_cut_after(cutter.break_all_text, e);
            else
                e = s;
        }
        if (e <= s) {
            if (!line_empty) {
                room = cutter.open_line(cutter.context, s);
                line_empty = true;
                new_line = true;
                continue;
            }
            // Not one cluster fits a whole line: the rest of the word goes on
            // this line and overflows it.
            e = length;
        }
        pieces.push_back({s, e, new_line});
        room = cutter.place(cutter.context, s, e);
        line_empty = false;
        new_line = false;
        if (e < length) {
            room = cutter.open_line(cutter.context, e);
            line_empty = true;
            new_line = true;
        }
        s = e;
    }
    return pieces;
}

}  // namespace vireolay
