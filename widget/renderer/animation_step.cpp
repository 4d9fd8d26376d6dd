// The renderer animation step, the animated-element query, the frame need
// and the running heavy animations.
#include "widget/renderer/animation_step.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "platform/system/fatal.h"
#include "vireolay/cascade/cascade.h"
#include "widget/animations/events.h"
#include "widget/animations/script_animations.h"
#include "widget/animations/transitions.h"
#include "widget/css/css.h"
#include "widget/renderer/element_query.h"
#include "widget/renderer/renderer.h"

namespace renderer {
namespace {

constexpr uint8_t kLastElementKind = 22;  // kinds above are no element boxes
constexpr uint32_t kDisplayNone = 0;

// Folds one value into a running hash. The old hash feeds into each step, so the order of the
// values matters as well as the values themselves.
uint64_t mix_into(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
    return h ^ (h >> 33);
}

// The closing flag is optional; a null pointer counts as not closing. It is loaded on each call,
// so a change is noticed at the start of the next step.
bool stopped(const Renderer& r) {
    const bool closing = r.layout.closing != nullptr && r.layout.closing->load();
    return r.shadow.frozen() || r.shadow.stopped() || r.shadow.fatal() || r.paint_limited ||
           closing;
}

const std::vector<std::string>& watched_properties() {
    static const std::vector<std::string> names(animations::kAnimationProperties.begin(),
                                                animations::kAnimationProperties.end());
    return names;
}

// Walks the document with an explicit stack and reads the named properties of two groups: elements
// listed in ids, and elements with text for at least one trigger. Property texts come from the
// cascade, and empty ones are left out.
ElementDeclarations walk_document(Renderer& r, vireolay::Document& doc,
                                  const std::vector<std::string>& names,
                                  const std::vector<std::string>& triggers,
                                  const std::vector<int64_t>& ids) {
    ElementDeclarations answer;
    if (!doc.root) return answer;
    vireolay::StringTable& table = *r.layout.names;
    std::vector<vireolay::ElementId> stack{*doc.root};
    while (!stack.empty()) {
        const vireolay::ElementId index = stack.back();
        stack.pop_back();
        if (index >= doc.elements.size())
            platform::fatal_stop(
                "renderer::query_animated_elements: element index past the document");
        const vireolay::Element& e = doc.elements[index];
        // Skipping here also leaves out the whole subtree, because the children are pushed at the
        // end of the loop body.
        if (e.style->display == kDisplayNone) continue;
        const auto attribute = e.attributes.find(std::string(kNodeIdAttribute));
        if (static_cast<uint8_t>(e.kind) <= kLastElementKind && attribute != e.attributes.end()) {
            std::string_view text = attribute->second;
            // The id ends at the first NUL if there is one; otherwise find returns npos and the
            // whole text is kept.
            text = text.substr(0, text.find('\0'));
            const int64_t id = parse_html_integer(text);
            const bool listed = std::find(ids.begin(), ids.end(), id) != ids.end();
            bool triggered = false;
            for (size_t t = 0; !listed && !triggered && t < triggers.size(); ++t)
                triggered =
                    !vireolay::cascade::property_text(doc, table, index, triggers[t]).empty();
            if (listed || triggered) {
                animations::ValueMap texts;
                for (const std::string& name : names) {
                    std::string value = vireolay::cascade::property_text(doc, table, index, name);
                    if (!value.empty()) texts[name] = std::move(value);
                }
                // A listed element gets an entry even when none of the names has a value, so the
                // caller can see it was found. A triggered one needs at least one value. If an id
                // occurs twice, the later element in document order replaces the earlier.
                if (listed || !texts.empty()) answer[id] = std::move(texts);
            }
        }
        // Pushing the children last to first makes the stack pop them first to last, which keeps
        // the walk in document order.
        for (auto child = e.children.rbegin(); child != e.children.rend(); ++child)
            stack.push_back(*child);
    }
    return answer;
}

// What the frame's layer map tells the sampler: 1 for a background layer,
// 0 for a layer whose motion track the client plays, none otherwise.
std::optional<uint8_t> layer_animation(const layers::Layer& layer) {
    if (layer.background != 0) return 1;
    // Tested before the samples, so a hot or canvas layer gives none even when it has a motion
    // track. A background was already settled above and wins over both.
    if (layer.hot_node != 0 || layer.hot_svg != 0 || layer.canvas != 0) return std::nullopt;
    if (!layer.samples.empty()) return 0;
    return std::nullopt;
}

// The lambda captures nothing and gets the page back through the context pointer. The lookup only
// borrows the page, which must outlive it.
animations::LayerLookup layer_lookup(const layers::PageState& page) {
    animations::LayerLookup lookup;
    lookup.context = &page;
    lookup.compositor_animation = [](const void* context,
                                     int64_t element) -> std::optional<uint8_t> {
        const auto& layers = static_cast<const layers::PageState*>(context)->tree.layers;
        const auto it = layers.find(element);
        if (it == layers.end()) return std::nullopt;
        return layer_animation(it->second);
    };
    return lookup;
}

AnimatedStyles to_patch(animations::AnimatedStyles sampled) {
    AnimatedStyles out;
    for (auto& [element, values] : sampled) out.emplace(element, std::move(values.pairs));
    return out;
}

void rebuild_keyframes(Renderer& r, const std::vector<uint32_t>& style_elements) {
    const bool dark = r.shadow.dark();
    std::vector<std::string> texts;
    texts.reserve(style_elements.size());
    for (const uint32_t index : style_elements)
        texts.push_back(css::resolve_light_dark(
            shadow::rewrite_color_scheme_media(r.shadow.live_node(index).text, dark), dark));
    // The views point into texts, so they are made once that vector is complete, and texts must
    // stay alive until the rebuild returns.
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    r.animations.rebuild_keyframes_rules(views);
}

bool is_animation_family(std::string_view name) {
    return name.starts_with("animation") || name.starts_with("transition");
}

}  // namespace

const std::vector<std::string>& animation_trigger_properties() {
    static const std::vector<std::string> names{
        "animation",       "animation-name", "transition", "transition-property",
        "backdrop-filter", "filter",         "box-shadow"};
    return names;
}

// Stands for the state of the document that query answers depend on. A change in its identity,
// address, layout or generation counters gives a new stamp and so makes cached answers miss;
// without a document it is 0.
uint64_t document_stamp(Renderer& r) {
    const vireolay::Document* doc = r.layout.document();
    if (doc == nullptr) return 0;
    uint64_t h = mix_into(0, r.layout.state.document_id);
    h = mix_into(h, reinterpret_cast<uintptr_t>(doc));
    h = mix_into(h, r.layout.layout_count);
    h = mix_into(h, r.layout.document_layout_generation);
    h = mix_into(h, doc->generation);
    h = mix_into(h, doc->sheet_generation);
    return mix_into(h, doc->style_generation);
}

// Answers from a small cache ordered by latest use, or walks the document. Each walk gets a new
// generation and a hit returns the stored one, so equal generations mean the same answer and the
// caller can skip work.
ElementQueryAnswer query_animated_elements(Renderer& r, const std::vector<std::string>& names,
                                           const std::vector<std::string>& triggers,
                                           const std::vector<int64_t>& ids) {
    if (!r.layout.loaded()) return {};
    AnimationStepState& st = r.anim_step;
    std::vector<AnimatedElementCacheEntry>& entries = st.cache.entries;
    const uint64_t stamp = document_stamp(r);
    for (size_t i = 0; i < entries.size(); ++i) {
        const AnimatedElementCacheEntry& e = entries[i];
        if (e.document_stamp != stamp || e.names != names || e.triggers != triggers || e.ids != ids)
            continue;
        // Moves the hit to the front and shifts the ones before it back: with A, B, C and a hit on
        // C the order becomes C, A, B. The reference e then names another entry, which is why the
        // result is read from front().
        std::rotate(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(i),
                    entries.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return {entries.front().answer, entries.front().generation};
    }
    ElementDeclarations answer = walk_document(r, *r.layout.document(), names, triggers, ids);
    // Wrapping round would reach 0, which run_animation_step treats as no usable generation, and
    // would then reuse old numbers.
    if (st.query_generation == std::numeric_limits<uint64_t>::max())
        platform::fatal_stop("renderer::query_animated_elements: query generation overflow");
    const uint64_t generation = ++st.query_generation;
    // Drops the least recently used entry from the back, leaving room for the insert, so the cache
    // stays within its size.
    if (entries.size() >= kAnimatedElementCacheSize) entries.resize(kAnimatedElementCacheSize - 1);
    entries.insert(entries.begin(),
                   AnimatedElementCacheEntry{stamp, answer, generation, names, triggers, ids});
    return {std::move(answer), generation};
}

std::set<int64_t> compositor_animated_elements(const layers::PageState& page) {
    std::set<int64_t> out;
    // Tests whether there is a value, not what it is: a layer with a client-played track answers 0
    // and still belongs in the set.
    for (const auto& [element, layer] : page.tree.layers)
        if (layer_animation(layer)) out.insert(element);
    return out;
}

bool wants_frame(Renderer& r, double now_seconds) {
    return r.animations.needs_frame(compositor_animated_elements(r.layer_page), now_seconds);
}

uint64_t running_heavy_animations(Renderer& r, double now_seconds,
                                  std::vector<paint::HeavyAnimation>* list) {
    // Without a list, only the signature is computed. Otherwise the list is cleared and refilled
    // from the same call that gives the signature, so the two describe the same moment.
    if (list == nullptr) return r.animations.running_signature(nullptr, now_seconds);
    std::vector<animations::RunningAnimation> running;
    const uint64_t signature = r.animations.running_signature(&running, now_seconds);
    list->clear();
    list->reserve(running.size());
    for (animations::RunningAnimation& a : running)
        list->push_back(paint::HeavyAnimation{a.element, a.animation_id, std::move(a.name),
                                              a.backdrop, static_cast<char>(a.kind)});
    return signature;
}

void finish_input_events(Renderer& r) {
    if (r.services().parse_animation_properties) r.services().parse_animation_properties(r);
}

void flush_animation_events(Renderer& r) {
    animations::flush_animation_events(r.animations, r.shadow.fatal() ? 1 : 0,
                                       r.events.listened_types.contains("animationiteration"),
                                       r.pending_reports);
}

void forget_document_answers(Renderer& r) {
    r.anim_step.cache.entries.clear();
}

// Runs one full step: keyframes, script targets, declarations, layers, sampling, events and the
// style patch. The order matters, since each stage reads what earlier ones left in the renderer.
void run_animation_step(Renderer& r) {
    AnimationStepState& st = r.anim_step;
    // The busy flag turns away a nested call, which a service run from inside the step could
    // otherwise cause.
    if (st.busy || stopped(r)) return;
    st.busy = true;
    const double now_ms = r.now_ms();

    // The first letter records the colour scheme, so a switch between dark and light rebuilds the
    // keyframes even when the style texts are unchanged.
    std::string signature(1, r.shadow.dark() ? 'd' : 'l');
    std::vector<uint32_t> style_elements;
    collect_style_texts(r.shadow, 0, {}, style_elements, signature);
    if (signature != st.style_signature) {
        st.style_signature = std::move(signature);
        rebuild_keyframes(r, style_elements);
    }

    // Animations whose target has left the shadow tree go first, so their ids are not collected as
    // query targets below.
    std::erase_if(r.animations.script_animations,
                  [&](const auto& entry) { return !r.shadow.contains(entry.second.target); });

    const double now = now_ms / 1000.0;
    ElementQueryAnswer first =
        query_animated_elements(r, watched_properties(), animation_trigger_properties(), {});
    ElementDeclarations& declarations = first.declarations;

    std::vector<int64_t> targets;
    std::vector<std::string> animated_names;
    for (const auto& [id, record] : r.animations.script_animations) {
        if (std::find(targets.begin(), targets.end(), record.target) == targets.end())
            targets.push_back(record.target);
        for (const std::string& name : record.property_names)
            if (std::find(animated_names.begin(), animated_names.end(), name) ==
                animated_names.end())
                animated_names.push_back(name);
    }

    if (!targets.empty()) {
        // Forgets the applied generation so that the first step after the script animations end
        // applies the styles again. If generation 7 is still cached then, it differs from 0 and
        // the script values are cleared, not left behind.
        st.last_applied_generation = 0;
        r.animations.script_animated_values.clear();
        ElementQueryAnswer second = query_animated_elements(r, animated_names, {}, targets);
        for (auto& [element, texts] : second.declarations) {
            animations::ValueMap& into = declarations[element];
            // try_emplace keeps a value the first query already found. Names starting with
            // "animation" or "transition" are not added to the declarations, though they stay in
            // script_animated_values.
            for (const auto& [name, text] : texts)
                if (!is_animation_family(name)) into.try_emplace(name, text);
            r.animations.script_animated_values[element] = std::move(texts);
        }
        r.animations.apply_styles(declarations, now);
    } else {
        // With no script animations, an answer already applied is skipped. Generation 0 marks an
        // answer without a loaded document and is applied each time.
        if (first.generation == 0 || first.generation != st.last_applied_generation) {
            r.animations.script_animated_values.clear();
            r.animations.apply_styles(declarations, now);
        }
        st.last_applied_generation = first.generation;
    }

    st.declarations = declarations;
    const Services& s = r.services();
    // The layer stage runs before sampling because the sampler asks r.layer_page which elements
    // have a layer animation.
    if (s.build_layer_tree) s.build_layer_tree(r, now);
    AnimatedStyles values = to_patch(r.animations.sample_styles(now, layer_lookup(r.layer_page)));
    // Events are flushed after sampling and before the patch reaches the document.
    flush_animation_events(r);
    if (s.apply_animated_styles) s.apply_animated_styles(r, values);
    // Cleared before the budget check, so a step started from there is not refused as nested.
    st.busy = false;
    if (s.check_budgets) s.check_budgets(r);
}

// Fills only the slots that are still empty, so a service installed earlier is kept and calling
// this again changes nothing.
void install_animation_services(Services& s) {
    if (!s.animations_active)
        s.animations_active = [](Renderer& r, double now) { return wants_frame(r, now); };
    if (!s.apply_anim_commands)
        s.apply_anim_commands = [](Renderer& r, const json::JsonValue& message, double offset_ms) {
            animations::sync_script_animations(r.animations, message, offset_ms);
        };
    if (!s.parse_animation_properties)
        s.parse_animation_properties = [](Renderer& r) { run_animation_step(r); };
    // The frame's animation stages: whether anything still animates, the
    // values of every animated element at the frame time, their events and
    // the patch of the layout document.
    if (!s.sample_animations)
        s.sample_animations = [](Renderer& r, double now, AnimatedStyles&) {
            // Only reports whether another frame is needed and leaves the values untouched;
            // interpolate_frame fills them.
            return wants_frame(r, now);
        };
    if (!s.interpolate_frame)
        s.interpolate_frame = [](Renderer& r, double now, AnimatedStyles& values) {
            // Replaces the whole list of pairs for each sampled element and keeps entries for
            // elements the sampler did not return.
            for (auto& [element, pairs] :
                 to_patch(r.animations.sample_styles(now, layer_lookup(r.layer_page))))
                values[element] = std::move(pairs);
        };
    if (!s.raise_animation_events)
        s.raise_animation_events = [](Renderer& r, glue::Outgoing& out) {
            // Works like the flush within a step, but the messages go to the frame's outgoing list
            // and not to pending_reports.
            animations::flush_animation_events(
                r.animations, r.shadow.fatal() ? 1 : 0,
                r.events.listened_types.contains("animationiteration"), out.messages);
        };
}

}  // namespace renderer
