#pragma once
// The paint budget: a running count of the page's heavy boxes (blurred
// shadows, filters, backdrop filters, transparency, or a heavy animation
// running on them) and of its backdrop boxes. The first time either count
// passes its limit (more than 16 heavy boxes, more than 2 backdrop boxes)
// the widget's paint effects stop for good: the sandbox is told once and
// the layer tree is dropped. Count changes can be reported as they happen.
//
// The document, the animation state and the renderer are reached through
// `BudgetHost`. Renderer task only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sandbox/json/json.h"

namespace paint {

// A box of the budget: node id x 4, plus 1 for its ::before box and 2 for
// its ::after box.
using BoxKey = uint64_t;

struct AnimationMark {
    std::string text;  // "a:" name, "t:" property or "w:" id
    int32_t count = 1;
    uint8_t backdrop = 0;
};

inline constexpr uint8_t kUnexamined = 2;

struct BudgetEntry {
    std::vector<AnimationMark> marks;
    uint32_t generation = 0;
    uint8_t own_heavy = kUnexamined;  // 1 heavy, 0 not, 2 not examined yet
    uint8_t own_backdrop = 0;
};

enum class ViolationKind : uint8_t { PaintLimit = 0, BackdropLimit = 1, None = 2 };

struct PaintBudget {
    int32_t violation_count = 0;
    ViolationKind violation_kind = ViolationKind::None;
    std::unordered_map<BoxKey, BudgetEntry> entries;
    int32_t heavy_count = 0;
    int32_t backdrop_count = 0;
    uint32_t generation = 0;
};

struct AnimatedBox {
    BoxKey key = 0;
    std::string text;
    uint8_t backdrop = 0;
    friend bool operator==(const AnimatedBox&, const AnimatedBox&) = default;
};

// The budget's fields of the renderer's page state.
struct BudgetState {
    PaintBudget budget;
    bool budget_enabled = false;
    bool budget_reports = false;
    bool recount_requested = false;
    bool resync_animations = false;
    int32_t reported_heavy = -1;
    int32_t reported_backdrop = -1;
    uint64_t animation_signature = 0;
    std::vector<AnimatedBox> animated_boxes;
    bool budget_cleanup_done = false;
};

inline constexpr int32_t kMaxHeavyBoxes = 16;
inline constexpr int32_t kMaxBackdropBoxes = 2;

struct PaintFacts {
    float opacity = 1;
    uint8_t backdrop = 0;
    uint8_t filter = 0;
    uint8_t blurred_shadow = 0;
    uint8_t exempt_button = 0;
};

// The blur length of one box-shadow entry as stored.
struct ShadowBlur {
    enum class Form : uint8_t { Keyword, Calc, Number } form = Form::Number;
    double value = 0;  // a calc() blur evaluated against 0; the number as written
};

// What the facts of one element are made from.
struct ElementPaintInputs {
    uint8_t kind = 0;  // 22 or less an element
    bool button = false;
    bool disabled_attribute = false;
    bool active = false;
    float opacity = 1;
    bool has_filter = false;
    bool has_backdrop_filter = false;
    std::vector<ShadowBlur> shadow_blurs;  // in list order
};

PaintFacts element_paint_facts(const ElementPaintInputs& element);

// One heavy animation running at a time.
struct HeavyAnimation {
    int64_t node = 0;
    int64_t id = 0;    // a script animation's id
    std::string name;  // a CSS animation's name, or the transitioned property
    uint8_t backdrop = 0;
    char kind = 'a';  // 'a' CSS animation, 't' transition, 'w' script animation
};

// The laid-out document as the budget walks it.
enum class PseudoBox : uint8_t { None, Before, After };

class BudgetHost {
  public:
    virtual ~BudgetHost() = default;
    // The shadow document is stopped, has a stop recorded or is paint-limited.
    virtual bool halted() const = 0;
    virtual double now_seconds() const = 0;
    // The signature of the heavy animations running at `now`; with a list,
    // the list is refilled with them.
    virtual uint64_t heavy_animations(double now, std::vector<HeavyAnimation>* list) = 0;

    // The document's root element; none without a document or a root.
    virtual std::optional<uint32_t> root_element() const = 0;
    virtual uint8_t kind(uint32_t element) const = 0;
    virtual PseudoBox pseudo(uint32_t element) const = 0;
    virtual bool display_none(uint32_t element) const = 0;
    // The node id in the element's "data-mwid" attribute; 0 for none.
    virtual int64_t node_id(uint32_t element) const = 0;
    virtual std::vector<uint32_t> children(uint32_t element) const = 0;
    virtual ElementPaintInputs paint_inputs(uint32_t element) const = 0;
    // The opacity of the node's one-sample hot-node layer, if it has one.
    virtual std::optional<float> hot_layer_opacity(int64_t node) const = 0;

    virtual void queue_event(json::JsonValue event) = 0;
    virtual void set_paint_limited() = 0;
    // Empties the container's group cache and moves the document's paint
    // epoch on (never to 0), once per page.
    virtual void clean_up_after_violation() = 0;
    // Rebuilds (and so drops) the layer tree and makes the next frame a
    // full repaint with nothing to compare with.
    virtual void rebuild_after_violation(double now) = 0;
};

// Stamps and sets the box's own flags and updates the counts.
void set_box_flags(PaintBudget& budget, BoxKey key, bool heavy, bool backdrop);

// Brings the animation marks up to date; true when a heavy animation that
// was marked before no longer runs.
bool sync_animated_boxes(BudgetState& state, BudgetHost& host, double now);

void check_budgets(BudgetState& state, BudgetHost& host);

// The budget switch: "compat" turns enforcement off.
void set_budget_policy(BudgetState& state, BudgetHost& host, bool enforce, bool reports);

// The heavy and backdrop flags of an element's own box with these facts;
// `layer_opacity` stands in for the element's opacity when given.
std::pair<bool, bool> element_box_flags(const PaintFacts& facts,
                                        std::optional<float> layer_opacity);

// The epoch after `epoch`, skipping 0.
uint32_t next_paint_epoch(uint32_t epoch);

}  // namespace paint
