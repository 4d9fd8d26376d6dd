// The entry point: the flags check, the pre-scan and the pattern parse.
#include <array>

#include "korva/js_regexp_syntax/parser.h"
#include "korva/js_regexp_syntax/regexp_diagnostics.h"
#include "korva/propagate/propagate.h"

namespace korva::js_regexp_syntax {
namespace {

// `unicode_sets` implies `unicode`: check_flags sets both for `v`, so a test of `unicode` alone
// covers `u` and `v`.
struct FlagModes {
    bool unicode = false;
    bool unicode_sets = false;
};

bool is_known_flag(uint32_t c) {
    switch (c) {
        case 'd':
        case 'g':
        case 'i':
        case 'm':
        case 's':
        case 'u':
        case 'v':
        case 'y':
            return true;
        default:
            return false;
    }
}

// Walks the flags from left to right and reports the first bad one. Only flags that passed the
// earlier tests get into `seen`, so `gg` fails on the second `g` as a repeat.
std::expected<FlagModes, JsDiagnostic> check_flags(std::string_view flags, uint32_t span_offset) {
    PatternReader reader(flags, true);
    FlagModes modes;
    std::vector<uint32_t> seen;
    auto has = [&](uint32_t c) {
        for (uint32_t f : seen)
            if (f == c) return true;
        return false;
    };
    for (const PatternUnit& unit : reader.units()) {
        const Span span{checked_offset(span_offset, unit.start),
                        checked_offset(span_offset, unit.end)};
        const std::string_view text = reader.slice(unit.start, unit.end);
        if (has(unit.value)) return std::unexpected(regexp_diag::flag_repeated(span, text));
        if (!is_known_flag(unit.value))
            return std::unexpected(regexp_diag::flag_unknown(span, text));
        // Tested before the flag is stored, in both directions, so `uv` fails at `v` and `vu`
        // fails at `u`.
        if ((unit.value == 'u' && has('v')) || (unit.value == 'v' && has('u')))
            return std::unexpected(regexp_diag::flags_u_and_v(span));
        seen.push_back(unit.value);
        if (unit.value == 'u') modes.unicode = true;
        if (unit.value == 'v') modes.unicode = modes.unicode_sets = true;
    }
    return modes;
}

}  // namespace

std::expected<Pattern, JsDiagnostic> parse_pattern(const PatternInput& input) {
    FlagModes modes;
    if (input.flags) {
        KORVA_TRY(checked, check_flags(*input.flags, input.flags_span_offset));
        modes = *checked;
    }
    // An empty pattern is parsed as an empty non-capturing group, so the span of the result covers
    // four units.
    const std::string_view text = input.pattern.empty() ? std::string_view("(?:)") : input.pattern;
    // The units take a record a byte at most, before any node is counted.
    if (text.size() >= kNodesPerPoll && input.poll.stop &&
        input.poll.stop(input.poll.data, uint64_t(text.size()) * sizeof(PatternUnit)))
        return std::unexpected(
            regexp_diag::check_stopped(Span{input.pattern_span_offset, input.pattern_span_offset}));
    PatternParserState state{PatternReader(text, modes.unicode)};
    state.poll = input.poll;
    state.arena = input.arena;
    state.span_offset = input.pattern_span_offset;
    state.unicode_mode = modes.unicode;
    state.unicode_sets_mode = modes.unicode_sets;

    // Has to run before the parse: `\1(a)` and `\k<n>(?<n>a)` refer to groups that stand later,
    // and parse_atom_escape checks them against the count and names already in the state.
    if (auto scanned = scan_capturing_groups(state); !scanned)
        return std::unexpected(std::move(scanned.error()));
    // Decides how `\k` reads: as a reference when this is true, else as an escaped plain `k`.
    state.named_capture_groups =
        !state.group_names.empty() || state.unicode_mode || state.unicode_sets_mode;
    if (state.capture_count == 0xFFFFFFFF)
        return std::unexpected(regexp_diag::capture_count_exhausted(state.span(0, 0)));

    KORVA_TRY(body, parse_disjunction(state));
    // parse_disjunction stops without an error at whatever cannot start a term. For `a)` it
    // returns at offset 1, and this check turns the leftover `)` into an error.
    if (!state.reader.at_end()) {
        const uint32_t at = state.reader.offset();
        return std::unexpected(regexp_diag::pattern_not_consumed(state.span(at, at)));
    }
    return Pattern{state.span(0, state.reader.offset()), std::move(*body)};
}

}  // namespace korva::js_regexp_syntax
