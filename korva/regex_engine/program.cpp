/*
 * Renders single instructions as text and checks that the indexes inside a program stay within it.
 * The two halves are independent: describe_insn reads one instruction alone, while target_fault
 * scans a whole program with for_each_successor and answers with a fixed message or null.
 * check_targets hands such a message to regex_fatal. Nothing here modifies a program.
 */
#include "korva/regex_engine/program.h"

#include <cstdio>

#include "korva/regex_engine/fatal.h"

namespace korva::regex_engine {

namespace {

// Takes the widest unsigned type, so 16-bit group and loop ids and 32-bit indexes all print as
// decimal numbers.
std::string num(uint64_t v) {
    return std::to_string(v);
}
std::string flag(bool b) {
    return b ? "true" : "false";
}

// Takes the shared base, which holds all the fields of both lookaround kinds; only `name` tells
// them apart in the text.
std::string lookaround(const char* name, const insn::Lookaround& l) {
    return std::string(name) + " { negate: " + flag(l.negate) +
           ", start_group: " + num(l.start_group) + ", end_group: " + num(l.end_group) +
           ", continuation: " + num(l.continuation) + " }";
}

}  // namespace

// Each case must name the alternative that belongs to its kind, since std::get throws on a
// mismatch. The guard indexes of Alt and Loop1CharBody are left out, so the text is the same
// before and after compute_search_tables fills them in.
std::string describe_insn(const Insn& insn) {
    switch (insn.kind()) {
        case InsnKind::Goal:
            return "Goal";
        case InsnKind::Char:
            return "Char(" + num(insn.as<insn::Char>().code_point) + ")";
        case InsnKind::StartOfLine:
            return "StartOfLine { multiline: " + flag(insn.as<insn::StartOfLine>().multiline) +
                   " }";
        case InsnKind::EndOfLine:
            return "EndOfLine { multiline: " + flag(insn.as<insn::EndOfLine>().multiline) + " }";
        case InsnKind::MatchAny:
            return "MatchAny";
        case InsnKind::MatchAnyExceptLineTerminator:
            return "MatchAnyExceptLineTerminator";
        // A loop without an upper bound prints kUnboundedIters as a plain number, 4294967295.
        case InsnKind::EnterLoop: {
            const LoopFields& f = insn.as<insn::EnterLoop>().fields;
            return "EnterLoop(LoopFields { loop_id: " + num(f.loop_id) +
                   ", min_iters: " + num(f.min_iters) + ", max_iters: " + num(f.max_iters) +
                   ", greedy: " + flag(f.greedy) + ", exit: " + num(f.exit) + " })";
        }
        case InsnKind::LoopAgain:
            return "LoopAgain { begin: " + num(insn.as<insn::LoopAgain>().begin) + " }";
        case InsnKind::Loop1CharBody: {
            const auto& l = insn.as<insn::Loop1CharBody>();
            return "Loop1CharBody { min_iters: " + num(l.min_iters) +
                   ", max_iters: " + num(l.max_iters) + ", greedy: " + flag(l.greedy) + " }";
        }
        case InsnKind::Jump:
            return "Jump { target: " + num(insn.as<insn::Jump>().target) + " }";
        case InsnKind::Alt:
            return "Alt { secondary: " + num(insn.as<insn::Alt>().secondary) + " }";
        case InsnKind::BeginCaptureGroup:
            return "BeginCaptureGroup(" + num(insn.as<insn::BeginCaptureGroup>().group) + ")";
        case InsnKind::EndCaptureGroup:
            return "EndCaptureGroup(" + num(insn.as<insn::EndCaptureGroup>().group) + ")";
        case InsnKind::ResetCaptureGroup:
            return "ResetCaptureGroup(" + num(insn.as<insn::ResetCaptureGroup>().group) + ")";
        case InsnKind::BackRef: {
            const auto& b = insn.as<insn::BackRef>();
            return "BackRef { group: " + num(b.group) + ", icase: " + flag(b.icase) + " }";
        }
        case InsnKind::Bracket:
            return "Bracket(" + num(insn.as<insn::Bracket>().index) + ")";
        case InsnKind::AsciiBracket: {
            std::string s = "AsciiBracket(";
            // Two digits per byte, lowest code units first, 32 digits in all. A set of only 'a'
            // (97) has bit 1 of byte 12 set, so the thirteenth pair is 02.
            for (uint8_t b : insn.as<insn::AsciiBracket>().bitmap.bytes) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02x", b);
                s += hex;
            }
            return s + ")";
        }
        case InsnKind::Lookahead:
            return lookaround("Lookahead", insn.as<insn::Lookahead>());
        case InsnKind::Lookbehind:
            return lookaround("Lookbehind", insn.as<insn::Lookbehind>());
        case InsnKind::WordBoundary:
            return "WordBoundary { invert: " + flag(insn.as<insn::WordBoundary>().invert) + " }";
        case InsnKind::WordBoundaryUnicodeICase:
            return "WordBoundaryUnicodeICase { invert: " +
                   flag(insn.as<insn::WordBoundaryUnicodeICase>().invert) + " }";
        case InsnKind::CharSet: {
            const auto& c = insn.as<insn::CharSet>().code_points;
            return "CharSet([" + num(c[0]) + ", " + num(c[1]) + ", " + num(c[2]) + ", " +
                   num(c[3]) + "])";
        }
        case InsnKind::JustFail:
            return "JustFail";
    }
    // Reached only when the kind is none of the enumerators, as with a variant left valueless by
    // an exception.
    return "?";
}

// Scans to the end before answering, so a bad instruction index is reported ahead of a bad bracket
// index wherever the two lie.
const char* target_fault(const RegexProgram& program) {
    const std::vector<Insn>& code = program.instructions;
    const size_t size = code.size();
    if (size == 0) return "matcher: a program without instructions";
    bool outside = false;
    bool bracket_outside = false;
    for (size_t ip = 0; ip < size; ++ip) {
        // Falling through counts too: a Char at index 4 of a five-instruction program yields 5 and
        // is a fault. Targets are 64 bits wide, so ip + 1 cannot wrap round to 0.
        for_each_successor(code[ip], static_cast<uint32_t>(ip), [&](Successor, uint64_t target) {
            outside = outside || target >= size;
        });
        // Bracket indexes are not successors and need their own test; with an empty table, any
        // Bracket is a fault.
        if (code[ip].kind() == InsnKind::Bracket)
            bracket_outside = bracket_outside ||
                              code[ip].as<insn::Bracket>().index >= program.bracket_table.size();
    }
    if (outside) return "matcher: instruction index past the end of the program";
    return bracket_outside ? "matcher: bracket index past the table" : nullptr;
}

// Scans afresh on each call and does not consult targets_checked.
void check_targets(const RegexProgram& program) {
    if (const char* fault = target_fault(program)) regex_fatal(fault);
}

}  // namespace korva::regex_engine
