#pragma once

// Text cut into words and white space for line layout, and a word cut
// into pieces over lines where it may break inside.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vireolay/document/container.h"

namespace vireolay {

// Calls `sink` once for every word and every white-space character of
// `text`, in order, up to the first NUL character. The pieces are slices of
// `text`, so concatenated they give its bytes back exactly.
void split_words(std::string_view text, void* sink_context, TextPieceSink sink);

// Whether `split_words` would cut between the end of `before` and the start
// of `after` had they been one text: the line may break between two words
// of different texts that touch without white space only there (after a
// hyphen between letters, a question mark between non-spaces or a soft
// hyphen, and on either side of an ideograph). When `before` is a single
// code point, `earlier` is the text before it (a hyphen alone in its text
// breaks after it when letters of the texts around it stand either side).
bool words_break_between(std::string_view before, std::string_view after,
                         std::string_view earlier = {});

// The length of the hyphen that starts `after` when `split_words` would cut
// right behind it had `before` and `after` been one text (a hyphen between
// letters); 0 when it would not.
size_t words_break_after_leading_hyphen(std::string_view before, std::string_view after);

// One piece of a broken word: bytes [begin, end) of the word; `new_line`
// when a line was opened for it.
struct TextPiece {
    size_t begin = 0;
    size_t end = 0;
    bool new_line = false;
};

// What cutting a word needs of line layout and of the text run.
struct TextCutter {
    void* context = nullptr;
    // The end of the longest run of whole clusters from `start` that fits
    // `room`; `start` when not even one fits.
    size_t (*run_break)(void* context, size_t start, float room) = nullptr;
    // Opens a new line for the rest of the word from `start` and returns
    // the room on it.
    float (*open_line)(void* context, size_t start) = nullptr;
    // The room a placed piece of `begin`..`end` leaves on its line.
    float (*place)(void* context, size_t begin, size_t end) = nullptr;
    // The word's bytes when it breaks between any two letters (word-break:
    // break-all): its cuts then keep punctuation with the letter beside it,
    // as break_all_may_break says. Empty when any cluster may end a piece.
    std::string_view break_all_text;
    // The places where the word may break at a soft hyphen: byte offsets
    // inside it, in order. When there are any, a piece ends at the last of
    // them that fits its line with a hyphen of `hyphen_width` behind it; when
    // not one fits an empty line, the cut falls at any cluster if
    // `cut_anywhere` (overflow-wrap), else at the next of them.
    std::span<const size_t> soft_hyphens;
    float hyphen_width = 0;
    bool cut_anywhere = true;
    // The first bytes that stay on the open line however little room it
    // has: the word may not break before them (it is joined to the word
    // before it), only after. 0 when it may break at its start.
    size_t glued = 0;
};

// Whether a word broken between letters may break between code points
// `before` and `after`: not before closing brackets, stops, commas, colons,
// question and exclamation marks, a slash, a percent sign or a quote, and
// not after opening brackets, a quote or a currency sign.
bool break_all_may_break(uint32_t before, uint32_t after);

// The first place after the first code point of `text` where break-all may
// cut it; its length when there is none.
size_t break_all_first_cut(std::string_view text);

// Cuts a word of `length` bytes into pieces that fill the lines: the first
// at `room` on the open line (`line_empty` when nothing is on it yet), each
// later one on a new line; the last piece leaves `pending_advance` free
// where it can. Every byte ends up in exactly one piece, in order: a cluster
// wider than a whole line goes on a line of its own with the rest of the
// word behind it, and an advance wider than the line is given up.
std::vector<TextPiece> cut_text_pieces(size_t length, float room, bool line_empty,
                                       float pending_advance, const TextCutter& cutter);

}  // namespace vireolay
