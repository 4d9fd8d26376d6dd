/*
 * Lowers the node tree to a flat instruction list, using an explicit work stack so that nesting in
 * the tree does not become nesting of calls. compile_regex_back_end starts regex_emit on the root;
 * emit_node appends what is known at once and pushes the children together with finishing items,
 * which append closing instructions or patch targets once the length of a child is known. The
 * stack runs last in, first out, so a finishing item must be pushed before the child it closes.
 * EmitterState carries the program, the loop numbering and the reading direction through it all,
 * including the nested regex_emit calls made for string characters.
 */
#include "korva/regex_engine/emitter.h"

#include <algorithm>

#include "korva/regex_engine/fatal.h"
#include "korva/regex_engine/optimizer.h"
#include "korva/regex_engine/search.h"
#include "korva/regex_engine/unfold.h"

namespace korva::regex_engine {

namespace {

// Holds a borrowed pointer, so the tree must stay alive and unmoved until the work stack is empty.
struct EmitNode {
    const RegexNode* node;
};
struct FinishGroup {
    uint16_t group;
};
// Index of the EnterLoop whose exit is still unknown while the body is being emitted.
struct FinishLoop {
    uint32_t enter;
};
struct FinishOptional {
    uint32_t alt;
};
// Carries the direction that was in force outside the assertion, so that nested lookarounds each
// restore their own surroundings.
struct FinishLookaround {
    uint32_t at;
    bool previous_backwards;
};
// Runs between the two branches of an Alt, when the first is complete and the second has not been
// started.
struct AltSecond {
    uint32_t alt;
    const RegexNode* second;
};
struct FinishAlt {
    uint32_t alt;
    uint32_t jump;
    uint32_t second_start;
};
using WorkItem = std::variant<EmitNode, FinishGroup, FinishLoop, FinishOptional, FinishLookaround,
                              AltSecond, FinishAlt>;

// The nodes a body's test for reading visits before it answers no.
constexpr uint32_t kReadTestBudget = 256;

uint32_t here(const EmitterState& s) {
    return static_cast<uint32_t>(s.program.instructions.size());
}

// Patching goes through an index each time, because an append may reallocate the instruction
// vector and leave an earlier reference dangling.
Insn& at(EmitterState& s, uint32_t index) {
    if (index >= s.program.instructions.size())
        regex_fatal("emitter: patch index past the end of the program");
    return s.program.instructions[index];
}

// Returns the index of the new instruction, which callers keep for later patching.
uint32_t append(EmitterState& s, Insn insn) {
    s.program.instructions.push_back(std::move(insn));
    return here(s) - 1;
}

// One character of a string set, or a case-insensitive literal: Char for one
// variant, CharSet for two to four.
void emit_char_variants(EmitterState& s, uint32_t c, bool icase) {
    std::vector<uint32_t> variants = unfold(c, icase, s.program.flags.unicode);
    if (variants.empty()) regex_fatal("Char should always unfold to at least itself");
    if (variants.size() > 4) regex_fatal("Unicode case fold exceeded maximum expansion");
    if (variants.size() == 1) {
        regex_emit(s, RegexNode(ir::Char{variants[0]}));
    } else {
        // The temporary node outlives the nested call, which empties its own work stack before
        // returning, so no pointer to it is left behind.
        regex_emit(s, RegexNode(ir::CharSet{std::move(variants)}));
    }
}

void emit_string(EmitterState& s, const CodePointString& str, bool icase) {
    // Inside a lookbehind the text is read from right to left, so the last character has to be
    // tested first.
    if (s.backwards) {
        for (auto it = str.rbegin(); it != str.rend(); ++it) emit_char_variants(s, *it, icase);
    } else {
        for (uint32_t c : str) emit_char_variants(s, c, icase);
    }
}

void emit_string_set(EmitterState& s, const ir::StringSet& set) {
    // A set without strings can match nothing, not even the empty string, and back() below needs
    // at least one element.
    if (set.strings.empty()) {
        append(s, insn::JustFail{});
        return;
    }
    std::vector<uint32_t> jumps;
    // Each string but the last gets an Alt before it and a Jump after it. For "ab" and "c" without
    // case variants, starting at index 0: Alt, a, b, Jump, c. The Alt's secondary is 4, where c
    // starts, and the Jump's target is 5, just past the set. Strings are tried in stored order, so
    // the longest-first order of the node carries over.
    for (size_t i = 0; i + 1 < set.strings.size(); ++i) {
        const uint32_t a = append(s, insn::Alt{0});
        emit_string(s, set.strings[i], set.icase);
        const uint32_t j = append(s, insn::Jump{0});
        jumps.push_back(j);
        Insn& alt = at(s, a);
        if (alt.kind() != InsnKind::Alt) regex_unreachable("Instruction should be Alt");
        alt.as<insn::Alt>().secondary = j + 1;
    }
    emit_string(s, set.strings.back(), set.icase);
    const uint32_t end = here(s);
    // The jumps wait until here because the common end is not known before the last string has
    // been emitted.
    for (uint32_t j : jumps) {
        Insn& jump = at(s, j);
        if (jump.kind() != InsnKind::Jump) regex_unreachable("Instruction should be Jump");
        jump.as<insn::Jump>().target = end;
    }
}

void emit_bracket(EmitterState& s, const ir::Bracket& b) {
    const auto& ranges = b.ranges.ranges();
    // The short form has no place for inversion, and an inverted ASCII set would also contain code
    // points above 127. An empty set that is not inverted passes the test and yields an empty
    // bitmap.
    const bool ascii =
        !b.invert && std::all_of(ranges.begin(), ranges.end(),
                                 [](const CodePointRange& r) { return r.last <= 127; });
    if (ascii) {
        insn::AsciiBracket bitmap{};
        for (const CodePointRange& r : ranges) {
            for (uint32_t c = r.first; c <= r.last; ++c) bitmap.bitmap.set(c);
        }
        append(s, bitmap);
        return;
    }
    // The entry keeps the ranges as written plus the invert flag, while its ascii bitmap has the
    // inversion already applied. A reader of the bitmap must not invert again.
    BracketEntry entry{b.ranges, b.invert, {}};
    for (uint32_t c = 0; c < 128; ++c) {
        if (b.ranges.contains(c) != b.invert) entry.ascii.set(c);
    }
    s.program.bracket_table.push_back(std::move(entry));
    // The instruction holds just an index, so entries of bracket_table must keep their positions.
    append(s, insn::Bracket{static_cast<uint32_t>(s.program.bracket_table.size() - 1)});
}

void emit_node(EmitterState& s, const RegexNode& node, std::vector<WorkItem>& work) {
    switch (node.kind()) {
        case RegexNodeKind::Empty:
            break;
        case RegexNodeKind::Goal:
            append(s, insn::Goal{});
            break;
        case RegexNodeKind::Char:
            append(s, insn::Char{node.as<ir::Char>().code_point});
            break;
        case RegexNodeKind::CharSet: {
            const auto& cps = node.as<ir::CharSet>().code_points;
            if (cps.empty()) {
                append(s, insn::JustFail{});
                break;
            }
            if (cps.size() > 4)
                regex_fatal("emitter: a CharSet node with more than four code points");
            insn::CharSet set{};
            // Unused slots repeat the first code point, which leaves the set unchanged: {x, y} is
            // stored as x, y, x, x.
            for (size_t i = 0; i < 4; ++i) set.code_points[i] = i < cps.size() ? cps[i] : cps[0];
            append(s, set);
            break;
        }
        case RegexNodeKind::Sequence: {
            const auto& items = node.as<ir::Sequence>().items;
            // Pushed in reverse so that the first item is popped first. The stored order is
            // emitted as it stands even in a lookbehind; unlike emit_string, nothing is reversed
            // here.
            for (auto it = items.rbegin(); it != items.rend(); ++it) work.push_back(EmitNode{&*it});
            break;
        }
        case RegexNodeKind::Alt: {
            const auto& alt = node.as<ir::Alt>();
            // The secondary is a placeholder until FinishAlt runs. The left branch is pushed last
            // and so is emitted directly after the Alt.
            const uint32_t a = append(s, insn::Alt{0});
            work.push_back(AltSecond{a, alt.right.get()});
            work.push_back(EmitNode{alt.left.get()});
            break;
        }
        case RegexNodeKind::MatchAny:
            append(s, insn::MatchAny{});
            break;
        case RegexNodeKind::MatchAnyExceptLineTerminator:
            append(s, insn::MatchAnyExceptLineTerminator{});
            break;
        case RegexNodeKind::Anchor: {
            const auto& anchor = node.as<ir::Anchor>();
            if (anchor.anchor_kind == 0) {
                append(s, insn::StartOfLine{anchor.multiline});
            } else {
                append(s, insn::EndOfLine{anchor.multiline});
            }
            break;
        }
        case RegexNodeKind::WordBoundary: {
            const auto& wb = node.as<ir::WordBoundary>();
            if (wb.unicode_icase) {
                append(s, insn::WordBoundaryUnicodeICase{wb.invert});
            } else {
                append(s, insn::WordBoundary{wb.invert});
            }
            break;
        }
        case RegexNodeKind::CaptureGroup: {
            const auto& g = node.as<ir::CaptureGroup>();
            s.program.group_count++;
            // Names are placed by group index rather than by order of arrival, so the list grows
            // to fit whichever index comes up. An unnamed group gets an empty string.
            if (s.names.size() <= g.group_index) s.names.resize(g.group_index + 1u);
            s.names[g.group_index] = g.name ? *g.name : std::string();
            append(s, insn::BeginCaptureGroup{g.group_index});
            work.push_back(FinishGroup{g.group_index});
            work.push_back(EmitNode{g.contents.get()});
            break;
        }
        case RegexNodeKind::BackRef: {
            const auto& b = node.as<ir::BackRef>();
            if (b.group_number == 0) regex_fatal("emitter: a back-reference to group number 0");
            // The node counts groups from 1, the instruction from 0.
            append(s, insn::BackRef{b.group_number - 1, b.icase});
            break;
        }
        case RegexNodeKind::Bracket:
            emit_bracket(s, node.as<ir::Bracket>());
            break;
        case RegexNodeKind::StringSet:
            emit_string_set(s, node.as<ir::StringSet>());
            break;
        case RegexNodeKind::Lookaround: {
            const auto& l = node.as<ir::Lookaround>();
            // The final 0 is the continuation, filled in by FinishLookaround once the contents
            // have been emitted.
            const insn::Lookaround fields{l.negate, l.start_group, l.end_group, 0};
            const uint32_t k = l.backwards ? append(s, insn::Lookbehind{fields})
                                           : append(s, insn::Lookahead{fields});
            work.push_back(FinishLookaround{k, s.backwards});
            // The saved value must be taken before this assignment. The contents are the next item
            // popped, so the new direction covers exactly them.
            s.backwards = l.backwards;
            work.push_back(EmitNode{l.contents.get()});
            break;
        }
        case RegexNodeKind::Loop: {
            const auto& l = node.as<ir::Loop>();
            if (s.next_loop_id >= kMaxCountedLoops) {
                // The loop cannot be numbered; the back end reports the pattern.
                s.too_many_loops = true;
                break;
            }
            const Quantifier& q = l.quantifier;
            // A lazy optional does not qualify, because this Alt takes the body as its first
            // branch and skipping as its second.
            if (q.greedy && q.min_iters == 0 && q.max_iters == 1 &&
                always_reads_within_budget(*l.body, kReadTestBudget)) {
                // At most one iteration, which always reads: no count and no
                // test of an empty iteration is left to the loop, so it runs
                // as the alternation of the iteration (its groups reset
                // first) and nothing. It keeps its number, so the limit on
                // loops falls where it did.
                s.next_loop_id++;
                s.program.loop_count++;
                const uint32_t a = append(s, insn::Alt{0});
                for (uint32_t g = l.enclosed_groups.start; g < l.enclosed_groups.end; ++g) {
                    append(s, insn::ResetCaptureGroup{static_cast<uint16_t>(g)});
                }
                // No Jump is needed, as there is no second branch to step over: the body runs
                // straight on into the code that follows.
                work.push_back(FinishOptional{a});
                work.push_back(EmitNode{l.body.get()});
                break;
            }
            LoopFields fields;
            // The limit check above keeps the id at 65,534 or less, so the narrowing loses
            // nothing.
            fields.loop_id = static_cast<uint16_t>(s.next_loop_id++);
            fields.min_iters = l.quantifier.min_iters;
            fields.max_iters = l.quantifier.max_iters.value_or(kUnboundedIters);
            fields.greedy = l.quantifier.greedy;
            fields.exit = 0;
            const uint32_t e = append(s, insn::EnterLoop{fields});
            s.program.loop_count++;
            // The resets sit between EnterLoop and the body, so groups inside the loop are cleared
            // ahead of the body's own code.
            for (uint32_t g = l.enclosed_groups.start; g < l.enclosed_groups.end; ++g) {
                append(s, insn::ResetCaptureGroup{static_cast<uint16_t>(g)});
            }
            work.push_back(FinishLoop{e});
            work.push_back(EmitNode{l.body.get()});
            break;
        }
        case RegexNodeKind::Loop1CharBody: {
            const auto& l = node.as<ir::Loop1CharBody>();
            // This loop takes no loop id and does not count towards the limit. It needs no
            // finishing item either, since no target has to be patched after its body.
            append(s, insn::Loop1CharBody{l.quantifier.min_iters,
                                          l.quantifier.max_iters.value_or(kUnboundedIters),
                                          l.quantifier.greedy});
            work.push_back(EmitNode{l.body.get()});
            break;
        }
    }
}

}  // namespace

void regex_emit(EmitterState& s, const RegexNode& root) noexcept {
    std::vector<WorkItem> work;
    work.push_back(EmitNode{&root});
    while (!work.empty()) {
        // Copied out before the pop, since emit_node pushes to the same vector and a reference
        // into it could dangle.
        WorkItem item = work.back();
        work.pop_back();
        if (s.too_many_loops) continue;  // drain: the program is discarded
        if (auto* e = std::get_if<EmitNode>(&item)) {
            emit_node(s, *e->node, work);
        } else if (auto* g = std::get_if<FinishGroup>(&item)) {
            append(s, insn::EndCaptureGroup{g->group});
        } else if (auto* l = std::get_if<FinishLoop>(&item)) {
            const uint32_t again = append(s, insn::LoopAgain{l->enter});
            Insn& enter = at(s, l->enter);
            if (enter.kind() != InsnKind::EnterLoop)
                regex_fatal("Should be an EnterLoop instruction");
            // The exit is the instruction after LoopAgain. With EnterLoop at 0 and a body of two
            // instructions and no resets, LoopAgain lands at 3 and the exit is 4.
            enter.as<insn::EnterLoop>().fields.exit = again + 1;
        } else if (auto* o = std::get_if<FinishOptional>(&item)) {
            Insn& alt = at(s, o->alt);
            if (alt.kind() != InsnKind::Alt) regex_fatal("Should be an Alt instruction");
            alt.as<insn::Alt>().secondary = here(s);
        } else if (auto* f = std::get_if<FinishLookaround>(&item)) {
            // The contents form a small program of their own that ends in Goal; the continuation
            // points just past it, where the outer pattern resumes.
            append(s, insn::Goal{});
            Insn& look = at(s, f->at);
            if (look.kind() == InsnKind::Lookahead) {
                look.as<insn::Lookahead>().continuation = here(s);
            } else if (look.kind() == InsnKind::Lookbehind) {
                look.as<insn::Lookbehind>().continuation = here(s);
            } else {
                regex_fatal("Should be a Lookaround instruction");
            }
            s.backwards = f->previous_backwards;
        } else if (auto* a = std::get_if<AltSecond>(&item)) {
            // The first branch ends with a Jump over the second. For x|y starting at index 0: Alt,
            // x, Jump, y. Here j is 2 and second_start is 3; FinishAlt then sets the Jump's target
            // to 4.
            const uint32_t j = append(s, insn::Jump{0});
            work.push_back(FinishAlt{a->alt, j, j + 1});
            work.push_back(EmitNode{a->second});
        } else if (auto* fa = std::get_if<FinishAlt>(&item)) {
            Insn& alt = at(s, fa->alt);
            if (alt.kind() != InsnKind::Alt) regex_fatal("Should be an Alt instruction");
            alt.as<insn::Alt>().secondary = fa->second_start;
            Insn& jump = at(s, fa->jump);
            if (jump.kind() != InsnKind::Jump) regex_fatal("Should be a Jump instruction");
            jump.as<insn::Jump>().target = here(s);
        }
    }
}

std::expected<RegexProgram, std::string> compile_regex_back_end(const RegexIr& ir) noexcept {
    EmitterState s;
    s.program.flags = ir.flags;
    // A long pattern is mostly one sequence of one instruction an item:
    // its program is made to about its size, not doubled on the way there.
    if (const auto* seq = ir.root.get_if<ir::Sequence>(); seq && seq->items.size() > 4096)
        s.program.instructions.reserve(seq->items.size() + 64);
    regex_emit(s, ir.root);
    if (s.too_many_loops) return std::unexpected(std::string(kTooManyLoops));
    // The list is brought to one entry per emitted group, and is handed over only if at least one
    // entry is not empty.
    s.names.resize(s.program.group_count);
    if (std::any_of(s.names.begin(), s.names.end(),
                    [](const std::string& n) { return !n.empty(); })) {
        s.program.group_names = std::move(s.names);
    }
    // Must come after emission, when every target has been patched and the instruction list is
    // final.
    compute_search_tables(s.program);
    return std::move(s.program);
}

}  // namespace korva::regex_engine
