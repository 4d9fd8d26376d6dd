/*
 * Keeps a running count of boxes that are expensive to paint and reacts when a limit is passed.
 * check_budgets() drives the work: sync_animated_boxes() matches animation marks to the running
 * animations, a requested recount walks the tree and refreshes the entries through
 * set_box_flags(), and then changed counts are reported and limits tested. Entries live in
 * PaintBudget under a box key, and the two totals must equal the sum of their contributions. For
 * that reason a change to an entry is framed by take_off() and add_on().
 */
#include "widget/paint/budget.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/system/fatal.h"

namespace paint {
namespace {

// What one entry adds to the totals: 0 or 1 for each, however many animations run on the box.
struct Contribution {
    int32_t heavy = 0;
    int32_t backdrop = 0;
};

// An unexamined entry counts as nothing even when it has marks; it starts to count once
// set_box_flags() has seen the box. After that, one mark makes the box heavy whatever its own
// style says.
Contribution contribution(const BudgetEntry& e) {
    if (e.own_heavy == kUnexamined) return {};
    const bool mark_backdrop = std::any_of(e.marks.begin(), e.marks.end(),
                                           [](const AnimationMark& m) { return m.backdrop == 1; });
    return Contribution{e.marks.empty() ? e.own_heavy : 1,
                        (e.own_backdrop == 1 || mark_backdrop) ? 1 : 0};
}

int32_t checked_add(int32_t a, int32_t b) {
    int32_t out = 0;
    if (__builtin_add_overflow(a, b, &out))
        platform::fatal_stop("paint budget: a count overflowed");
    return out;
}

// Works out the contribution from the entry as it stands, so it must run before the entry's flags
// or marks change, with add_on() after. Changing them outside such a pair would leave the totals
// wrong for good.
void take_off(PaintBudget& budget, const BudgetEntry& e) {
    const Contribution c = contribution(e);
    budget.heavy_count = checked_add(budget.heavy_count, -c.heavy);
    budget.backdrop_count = checked_add(budget.backdrop_count, -c.backdrop);
}

void add_on(PaintBudget& budget, const BudgetEntry& e) {
    const Contribution c = contribution(e);
    budget.heavy_count = checked_add(budget.heavy_count, c.heavy);
    budget.backdrop_count = checked_add(budget.backdrop_count, c.backdrop);
}

BudgetEntry& entry_of(PaintBudget& budget, BoxKey key) {
    auto [it, fresh] = budget.entries.try_emplace(key);
    // A new entry gets the current generation, so it is not taken for a leftover of an earlier
    // recount.
    if (fresh) it->second.generation = budget.generation;
    return it->second;
}

// The pointer leads into the marks vector and holds only until a mark is added or erased.
AnimationMark* mark_of(BudgetEntry& e, std::string_view text) {
    for (AnimationMark& m : e.marks)
        if (m.text == text) return &m;
    return nullptr;
}

BudgetEntry* find_with_mark(PaintBudget& budget, BoxKey key, std::string_view text) {
    const auto it = budget.entries.find(key);
    if (it == budget.entries.end() || mark_of(it->second, text) == nullptr) return nullptr;
    return &it->second;
}

// Leaves room for four parts per node: node 5 has key 20 for its own box, 21 for the one before
// and 22 for the one after.
BoxKey key_of(int64_t node, uint64_t part) {
    return static_cast<uint64_t>(node) * 4 + part;
}

struct Recorded {
    BoxKey key = 0;
    PaintFacts facts;
    bool element_box = true;
    int64_t node = 0;
};

// Walks the tree depth first with its own stack, so a deep tree cannot exhaust the call stack.
// Each stack item carries the parent's node id, or 0 if the parent has none.
std::vector<Recorded> walk(BudgetHost& host) {
    std::vector<Recorded> boxes;
    const auto root = host.root_element();
    if (!root) return boxes;
    std::vector<std::pair<uint32_t, int64_t>> stack{{*root, 0}};
    while (!stack.empty()) {
        const auto [element, inherited] = stack.back();
        stack.pop_back();
        const uint8_t kind = host.kind(element);
        if (kind >= 25 && kind <= 27) continue;
        const PseudoBox pseudo = kind <= 22 ? host.pseudo(element) : PseudoBox::None;
        if (pseudo != PseudoBox::None) {
            // A generated box is keyed by its parent's node, so it cannot be recorded when that id
            // is 0. Its children are not visited.
            if (inherited != 0 && !host.display_none(element)) {
                ElementPaintInputs inputs = host.paint_inputs(element);
                inputs.button = false;  // no exemption for generated boxes
                boxes.push_back(Recorded{key_of(inherited, pseudo == PseudoBox::Before ? 1 : 2),
                                         element_paint_facts(inputs), false, inherited});
            }
            continue;
        }
        // Leaves out the element together with everything below it.
        if (host.display_none(element)) continue;
        // Stays 0 for a node that gets no record of its own, so generated boxes directly below it
        // are left out too.
        int64_t passed = 0;
        if (kind <= 22) {
            const int64_t n = host.node_id(element);
            if (n != 0) {
                boxes.push_back(Recorded{key_of(n, 0),
                                         element_paint_facts(host.paint_inputs(element)), true, n});
                passed = n;
            }
        }
        const std::vector<uint32_t> children = host.children(element);
        // Pushed in reverse because the stack hands back the last item first; the boxes come out
        // in document order.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.emplace_back(*it, passed);
    }
    return boxes;
}

json::JsonValue paint_event(int32_t heavy, int32_t backdrop) {
    json::JsonValue event = json::JsonValue::make_object();
    event.insert_str("type", "paint");
    event.insert_int("heavy", heavy);
    event.insert_int("backdrop", backdrop);
    return event;
}

json::JsonValue limit_event(ViolationKind kind, int32_t count) {
    json::JsonValue event = json::JsonValue::make_object();
    event.insert_str("type", "limit");
    event.insert_str("code", kind == ViolationKind::PaintLimit ? "paint-limit" : "backdrop-limit");
    event.insert_int("count", count);
    return event;
}

// Together with the box key this text identifies an animation between two syncs. Kind 'w' uses the
// id, as in "w:12"; other kinds use the name.
std::string mark_text(const HeavyAnimation& a) {
    std::string text(1, a.kind);
    text += ':';
    text += a.kind == 'w' ? std::to_string(a.id) : a.name;
    return text;
}

}  // namespace

PaintFacts element_paint_facts(const ElementPaintInputs& in) {
    PaintFacts facts;
    facts.opacity = in.opacity;
    facts.backdrop = in.has_backdrop_filter ? 1 : 0;
    facts.filter = in.has_filter ? 1 : 0;
    for (const ShadowBlur& blur : in.shadow_blurs) {
        double value = blur.form == ShadowBlur::Form::Keyword ? 0 : blur.value;
        // An infinite calc() result would otherwise pass the test below and count as a blur.
        if (blur.form == ShadowBlur::Form::Calc && !std::isfinite(value)) value = 0;
        if (value > 0) {
            facts.blurred_shadow = 1;
            break;
        }
    }
    // A button is exempt only while it is disabled or active; the exemption is applied in
    // element_box_flags().
    if (in.kind <= 22 && in.button)
        facts.exempt_button = (in.disabled_attribute || in.active) ? 1 : 0;
    return facts;
}

// Returns heavy and backdrop. Filters and blurred shadows are tested first, so a button's
// exemption covers opacity alone. A given layer opacity replaces the styled one: 0.5 on a layer
// makes a box heavy though its style says 1.
std::pair<bool, bool> element_box_flags(const PaintFacts& facts,
                                        std::optional<float> layer_opacity) {
    if (facts.filter || facts.backdrop || facts.blurred_shadow) return {true, facts.backdrop != 0};
    if (facts.exempt_button) return {false, false};
    return {layer_opacity.value_or(facts.opacity) < 1.0f, false};
}

// Skips 0 when the counter wraps: 0xFFFFFFFF is followed by 1.
uint32_t next_paint_epoch(uint32_t epoch) {
    return epoch + 1 == 0 ? 1 : epoch + 1;
}

void set_box_flags(PaintBudget& budget, BoxKey key, bool heavy, bool backdrop) {
    BudgetEntry& e = entry_of(budget, key);
    // Stamps the entry as seen, which keeps it through the sweep in check_budgets().
    e.generation = budget.generation;
    take_off(budget, e);
    e.own_heavy = heavy ? 1 : 0;
    e.own_backdrop = backdrop ? 1 : 0;
    add_on(budget, e);
}

// Brings the marks in line with the animations now running. Returns true if one known from the
// last sync is gone, which the caller answers with a recount; new animations alone give false.
bool sync_animated_boxes(BudgetState& state, BudgetHost& host, double now) {
    // The first call asks for the signature alone. If it is unchanged and no resync is requested,
    // the list is not built at all.
    const uint64_t signature = host.heavy_animations(now, nullptr);
    if (!state.resync_animations && signature == state.animation_signature) return false;
    state.resync_animations = false;
    state.animation_signature = signature;
    std::vector<HeavyAnimation> running;
    host.heavy_animations(now, &running);
    std::vector<AnimatedBox> fresh;
    fresh.reserve(running.size());
    for (const HeavyAnimation& a : running)
        fresh.push_back(AnimatedBox{key_of(a.node, 0), mark_text(a), a.backdrop});

    PaintBudget& budget = state.budget;
    bool gone = false;
    for (const AnimatedBox& old : state.animated_boxes) {
        const bool still = std::any_of(fresh.begin(), fresh.end(), [&](const AnimatedBox& b) {
            return b.key == old.key && b.text == old.text;
        });
        if (still) continue;
        gone = true;
        BudgetEntry* e = find_with_mark(budget, old.key, old.text);
        if (e == nullptr) continue;
        take_off(budget, *e);
        AnimationMark* m = mark_of(*e, old.text);
        if (--m->count <= 0)
            std::erase_if(e->marks, [&](const AnimationMark& x) { return x.text == old.text; });
        add_on(budget, *e);
        // With its last mark gone, an entry that was never examined has no further use. It
        // contributes 0, so erasing it leaves the totals right.
        if (e->own_heavy == kUnexamined && e->marks.empty()) budget.entries.erase(old.key);
    }
    for (const AnimatedBox& box : fresh) {
        // A mark that is already there belongs to an animation that goes on running and must not
        // be added twice. After a sweep this loop also puts back marks whose entries were erased.
        if (find_with_mark(budget, box.key, box.text) != nullptr) continue;
        BudgetEntry& e = entry_of(budget, box.key);
        take_off(budget, e);
        if (AnimationMark* m = mark_of(e, box.text)) {
            m->count = checked_add(m->count, 1);
            m->backdrop = (m->backdrop == 1 || box.backdrop == 1) ? 1 : 0;
        } else {
            e.marks.push_back(AnimationMark{box.text, 1, box.backdrop});
        }
        add_on(budget, e);
        if (e.own_heavy == kUnexamined && e.marks.empty()) budget.entries.erase(box.key);
    }
    state.animated_boxes = std::move(fresh);
    return gone;
}

void check_budgets(BudgetState& state, BudgetHost& host) {
    if (!state.budget_enabled || host.halted()) return;
    const double now = host.now_seconds();
    // When an animation has ended, the boxes' own styles are read again through a recount.
    if (sync_animated_boxes(state, host, now)) state.recount_requested = true;
    PaintBudget& budget = state.budget;
    if (state.recount_requested) {
        state.recount_requested = false;
        // The new generation makes all present entries old. The walk stamps the boxes it finds,
        // and the loop after it removes those still carrying an older number.
        ++budget.generation;
        for (const Recorded& box : walk(host)) {
            const auto [heavy, backdrop] = element_box_flags(
                box.facts, box.element_box ? host.hot_layer_opacity(box.node) : std::nullopt);
            set_box_flags(budget, box.key, heavy, backdrop);
        }
        for (auto it = budget.entries.begin(); it != budget.entries.end();) {
            if (it->second.generation == budget.generation) {
                ++it;
                continue;
            }
            take_off(budget, it->second);
            // The erased entry takes its marks along while the animations may run on with the same
            // signature. Without this flag the sync below could return early and not restore them.
            if (!it->second.marks.empty()) state.resync_animations = true;
            it = budget.entries.erase(it);
        }
        sync_animated_boxes(state, host, now);
    }
    // Sends a report only when a total differs from the last one reported.
    if (state.budget_reports && (budget.heavy_count != state.reported_heavy ||
                                 budget.backdrop_count != state.reported_backdrop)) {
        state.reported_heavy = budget.heavy_count;
        state.reported_backdrop = budget.backdrop_count;
        host.queue_event(paint_event(budget.heavy_count, budget.backdrop_count));
    }
    // The first violation is kept with its count, so later checks skip the test and repeat the
    // same limit event even if the totals fall. Exactly the maximum is still allowed, and when
    // both limits are passed the heavy one is named.
    if (budget.violation_kind == ViolationKind::None) {
        if (budget.heavy_count > kMaxHeavyBoxes) {
            budget.violation_kind = ViolationKind::PaintLimit;
            budget.violation_count = budget.heavy_count;
        } else if (budget.backdrop_count > kMaxBackdropBoxes) {
            budget.violation_kind = ViolationKind::BackdropLimit;
            budget.violation_count = budget.backdrop_count;
        } else {
            return;
        }
    }
    host.set_paint_limited();
    host.queue_event(limit_event(budget.violation_kind, budget.violation_count));
    // The clean-up runs once per state, while the rebuild below follows each check that gets this
    // far.
    if (!state.budget_cleanup_done) {
        state.budget_cleanup_done = true;
        host.clean_up_after_violation();
    }
    // Reads the clock again, since `now` was taken before the walk and the clean-up.
    host.rebuild_after_violation(host.now_seconds());
}

void set_budget_policy(BudgetState& state, BudgetHost& host, bool enforce, bool reports) {
    state.budget_reports = reports;
    // No total can be -1, so the next check that gets as far as reporting sends the current
    // numbers even if they have not changed.
    state.reported_heavy = -1;
    state.reported_backdrop = -1;
    // While the budget was off, check_budgets() returned at once and the entries may be out of
    // date. Switching it on therefore asks for both a recount and a resync; a repeated call with
    // `enforce` set does not.
    if (enforce && !state.budget_enabled) {
        state.recount_requested = true;
        state.resync_animations = true;
    }
    state.budget_enabled = enforce;
    check_budgets(state, host);
}

}  // namespace paint
