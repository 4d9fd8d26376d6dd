/*
 * Puts UTF-8 text into one of the four Unicode normalisation forms, doing the full work only when
 * a quick scan cannot show that the text is already in the form. That work decodes the text into a
 * vector of code points with their combining classes, decomposing each character and sorting each
 * run of marks on the way. NFD and NFKD encode that vector directly, while NFC and NFKC first
 * compose it in place. Composition relies on the marks being in class order already, so
 * decomposition has to come first.
 */
#include "korva/korva_vm/string/unicode_normalize.h"

#include <algorithm>
#include <vector>

#include "korva/korva_vm/string/small_string.h"
#include "korva/korva_vm/string/unicode_tables.h"
#include "korva/wtf8/text_buffer.h"
#include "platform/sort/stable_sort.h"

namespace korva::unicode {

namespace {

constexpr uint32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr uint32_t kLCount = 19, kVCount = 21, kTCount = 28, kNCount = 588, kSCount = 11172;

const NormalizationData& data() {
    return kNormalizationData;
}

void push_utf8(std::string& out, uint32_t cp) {
    uint8_t bytes[4];
    out.append(reinterpret_cast<const char*>(bytes), wtf8::encode_code_point(cp, bytes));
}

// Starters are held here too, with class 0.
struct Mark {
    uint8_t combining_class;
    uint32_t cp;
};

// The decomposition of a text: every character decomposed fully and each
// run of non-starters put in canonical order (a stable sort by class).
class Decomposer {
  public:
    explicit Decomposer(DecompositionKind kind) : kind_(kind) {}

    void push_character(uint32_t c, std::vector<Mark>& out) {
        if (c < 0x80) {
            push_decomposed(c, 0, out);
            return;
        }
        // Unsigned subtraction wraps for c below kSBase, so the single comparison tests both ends
        // of the Hangul range. For AC01, s is 1, which gives 1100, 1161 and 11A7 + 1 = 11A8; a
        // remainder of 0 means there is no trailing consonant.
        const uint32_t s = c - kSBase;
        if (s < kSCount) {
            push_decomposed(kLBase + s / kNCount, 0, out);
            push_decomposed(kVBase + (s % kNCount) / kTCount, 0, out);
            if (s % kTCount != 0) push_decomposed(kTBase + s % kTCount, 0, out);
            return;
        }
        uint32_t entry = UINT32_MAX;
        const uint32_t* chars = nullptr;
        if (kind_ == DecompositionKind::Compatibility) {
            entry = hashed_lookup(data().compatibility, c, UINT32_MAX);
            chars = data().compatibility_chars;
        }
        // The compatibility table is tried first and the canonical one is the fallback, so a
        // compatibility decomposition also covers characters that have only a canonical mapping.
        if (entry == UINT32_MAX) {
            entry = hashed_lookup(data().canonical, c, UINT32_MAX);
            chars = data().canonical_chars;
        }
        if (entry == UINT32_MAX) {
            push_decomposed(c, combining_class(c), out);
            return;
        }
        // An entry packs the length in its high 16 bits and the start index in its low 16. The
        // characters found are not looked up again, so the table has to hold full decompositions.
        const uint32_t start = entry & 0xFFFF, length = entry >> 16;
        for (uint32_t i = 0; i < length; ++i)
            push_decomposed(chars[start + i], combining_class(chars[start + i]), out);
    }

    // Orders the run of non-starters at the end of `out`.
    void finish(std::vector<Mark>& out) { order_pending(out); }

  private:
    // A starter closes the run before it, and the next run begins just after it, so no mark is
    // ever sorted across a starter.
    void push_decomposed(uint32_t c, uint8_t cc, std::vector<Mark>& out) {
        if (cc == 0) {
            order_pending(out);
            out.push_back({0, c});
            pending_ = out.size();
        } else {
            out.push_back({cc, c});
        }
    }
    void order_pending(std::vector<Mark>& out) {
        if (out.size() - pending_ > 1)
            platform::stable_sort(
                out.begin() + ptrdiff_t(pending_), out.end(),
                [](const Mark& a, const Mark& b) { return a.combining_class < b.combining_class; });
        pending_ = out.size();
    }

    DecompositionKind kind_;
    // An index into the caller's vector, so one Decomposer must be given the same vector for the
    // whole text.
    size_t pending_ = 0;  // where the run of non-starters not yet ordered begins
};

std::vector<Mark> decomposed(std::string_view utf8, DecompositionKind kind) {
    std::vector<Mark> out;
    out.reserve(utf8.size() + 4);
    Decomposer d(kind);
    for (uint32_t i = 0; i < utf8.size();) d.push_character(decode_wtf8(utf8, i), out);
    d.finish(out);
    return out;
}

QuickCheck quick_check_value(uint32_t cp, NormalizationForm form) {
    // The form's numeric value indexes the tables, so the enum order and the table order must
    // agree.
    const uint32_t f = uint32_t(form);
    const QuickCheckRange* ranges = data().quick_check[f];
    const QuickCheckRange* end = ranges + data().quick_check_count[f];
    // Finds the first range that starts after cp; the one before it is the only candidate to
    // contain cp. This needs ranges sorted by first and not overlapping.
    const QuickCheckRange* r = std::upper_bound(
        ranges, end, cp, [](uint32_t x, const QuickCheckRange& q) { return x < q.first; });
    if (r == ranges) return QuickCheck::Yes;
    --r;
    if (cp > r->last) return QuickCheck::Yes;
    return r->value == 1 ? QuickCheck::No : QuickCheck::Maybe;
}

}  // namespace

uint8_t combining_class(uint32_t cp) {
    if (cp < 0x300) return 0;
    return uint8_t(hashed_lookup(data().combining_class, cp, 0));
}

uint32_t compose(uint32_t a, uint32_t b) {
    if (a >= kLBase && a < kLBase + kLCount && b >= kVBase && b < kVBase + kVCount)
        return kSBase + ((a - kLBase) * kVCount + (b - kVBase)) * kTCount;
    // Only a syllable without a trailing consonant can take one, hence the remainder test. kTBase
    // itself stands for "none" and is excluded: AC00 with 11A8 gives AC01.
    const uint32_t s = a - kSBase;
    if (s < kSCount && s % kTCount == 0 && b > kTBase && b < kTBase + kTCount)
        return a + (b - kTBase);
    // Both halves must fit in 16 bits to share one 32-bit key; other pairs are searched for in the
    // short list below.
    if (a <= 0xFFFF && b <= 0xFFFF)
        return hashed_lookup(data().composition, (a << 16) | b, kNoCharacter);
    const SupplementaryComposition* list = data().supplementary;
    for (uint32_t i = 0; i < data().supplementary_count; ++i)
        if (list[i].first == a && list[i].second == b) return list[i].composite;
    return kNoCharacter;
}

QuickCheck quick_check(std::string_view utf8, NormalizationForm form) {
    uint8_t last_class = 0;
    QuickCheck result = QuickCheck::Yes;
    for (uint32_t i = 0; i < utf8.size();) {
        if (uint8_t(utf8[i]) < 0x80) {
            ++i;
            last_class = 0;
            continue;
        }
        const uint32_t cp = decode_wtf8(utf8, i);
        const uint8_t cc = combining_class(cp);
        // A mark after one of higher class is out of canonical order in every form, as in 0307
        // (230) followed by 0323 (220).
        if (last_class > cc && cc != 0) return QuickCheck::No;
        const QuickCheck q = quick_check_value(cp, form);
        if (q == QuickCheck::No) return QuickCheck::No;
        // The scan goes on after a Maybe, because a later No still decides the result.
        if (q == QuickCheck::Maybe) result = QuickCheck::Maybe;
        last_class = cc;
    }
    return result;
}

std::string decompose_into_string(std::string_view utf8, DecompositionKind kind) {
    const std::vector<Mark> marks = decomposed(utf8, kind);
    std::string out;
    out.reserve((utf8.size() + 3) / 4);
    for (const Mark& m : marks) push_utf8(out, m.cp);
    return out;
}

std::string recompose_into_string(std::string_view utf8, DecompositionKind kind) {
    std::vector<Mark> marks = decomposed(utf8, kind);
    // Canonical composition in place: each character either joins the last
    // starter (when nothing between them blocks it) or is kept.
    size_t kept = 0;
    size_t starter = SIZE_MAX;
    int last_class = -1;  // the class of the last character kept after the starter; -1: none
    for (size_t i = 0; i < marks.size(); ++i) {
        const Mark m = marks[i];
        // A mark of equal or higher class kept since the starter blocks this character. With -1
        // nothing lies between, so even a following starter may join, as Hangul vowels do.
        if (starter != SIZE_MAX && (last_class < 0 || last_class < m.combining_class)) {
            const uint32_t composite = compose(marks[starter].cp, m.cp);
            if (composite != kNoCharacter) {
                // last_class stays as it was, since the joined character is dropped and blocks
                // nothing. For 0064 0323 0307, the first two become 1E0D, then 0307 is tried
                // against 1E0D, finds no pair and is kept.
                marks[starter].cp = composite;
                continue;
            }
        }
        if (m.combining_class == 0) {
            starter = kept;
            last_class = -1;
        } else {
            last_class = m.combining_class;
        }
        // kept never exceeds i, so this write cannot overwrite an entry that is still to be read.
        marks[kept++] = m;
    }
    std::string out;
    for (size_t i = 0; i < kept; ++i) push_utf8(out, marks[i].cp);
    return out;
}

std::optional<std::string> normalize_text(std::string_view utf8, NormalizationForm form) {
    // No value means the caller should go on using its own text; a Maybe takes the full path and
    // may produce an identical string.
    if (utf8.empty() || quick_check(utf8, form) == QuickCheck::Yes) return std::nullopt;
    switch (form) {
        case NormalizationForm::NFD:
            return decompose_into_string(utf8, DecompositionKind::Canonical);
        case NormalizationForm::NFKD:
            return decompose_into_string(utf8, DecompositionKind::Compatibility);
        case NormalizationForm::NFC:
            return recompose_into_string(utf8, DecompositionKind::Canonical);
        case NormalizationForm::NFKC:
            return recompose_into_string(utf8, DecompositionKind::Compatibility);
    }
    return std::nullopt;
}

}  // namespace korva::unicode
