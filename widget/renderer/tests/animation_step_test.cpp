/*
 * Tests the animation step from the query for animated elements, through sampling, to the style
 * patches and events that leave it. AnimationStep replaces the patch service with a recorder and
 * steps a hand-driven clock, so a test loads a page, moves clock_ms, runs the step and reads the
 * last patch. LaidOutStep keeps the real layout services instead and checks the width of the
 * resulting box. Times on the clock are in milliseconds, while the step's functions take seconds.
 */
#include "widget/renderer/animation_step.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "widget/document/tests/scripted_client.h"
#include "widget/renderer/layer_services.h"
#include "widget/renderer/layout_driving.h"
#include "widget/renderer/tests/query_fixture.h"

namespace renderer {
namespace {

using testing::QueryFixture;
using testing::to_text;

// A rule that moves the width from 10px to 110px and one that fades.
constexpr std::string_view kRules =
    "@keyframes grow{from{width:10px}to{width:110px}} @keyframes "
    "fade{from{opacity:0}to{opacity:1}}";

// Ends with a comma, so another op has to follow. The CSS goes into the JSON string as it is and
// must not hold characters that need escaping, such as double quotes.
std::string style_ops(std::string_view css) {
    return std::string(R"({"op":"el","id":9,"tag":"style"},{"op":"ins","id":9,"parent":1000},)") +
           R"({"op":"css","id":9,"text":")" + std::string(css) + R"("},)";
}

// Two ops, create and insert, without a trailing comma: callers join several with ",". An empty
// style leaves the attribute out altogether.
std::string div(int64_t id, std::string_view style, int64_t parent = 1000) {
    std::string s = R"({"op":"el","id":)" + std::to_string(id) + R"(,"tag":"div")";
    if (!style.empty()) s += R"(,"attrs":[["style",")" + std::string(style) + R"("]])";
    return s + R"(},{"op":"ins","id":)" + std::to_string(id) + R"(,"parent":)" +
           std::to_string(parent) + "}";
}

struct AnimationStep : QueryFixture {
    // What reached the layout document's patch, step by step.
    std::vector<AnimatedStyles> patches;

    void SetUp() override {
        QueryFixture::SetUp();
        services->apply_anim_commands = nullptr;
        install_animation_services(*services);
        // Set after the services are installed so that the recorder is the one in place. The
        // patches are only stored and do not reach a layout.
        services->apply_animated_styles = [this](Renderer&, const AnimatedStyles& values) {
            patches.push_back(values);
        };
    }

    // Loads the page as the layout driver does (one more layout run) and
    // forgets what the load's own steps left.
    void page(std::string_view ops) {
        load(ops);
        // The query's cache depends on the state of the document, so a page loaded without a new
        // layout run could be answered from the old one.
        ++r->layout.layout_count;
        // Whatever a test finds here afterwards comes from its own steps.
        patches.clear();
        r->pending_reports.clear();
        calls = testing::Calls{};
    }

    // The value of a property in the last patch, empty when absent.
    std::string patched(int64_t node, std::string_view property) const {
        // Looks at the last patch only. An empty result can mean no patch, no entry for the node
        // or no such property.
        if (patches.empty()) return {};
        const auto it = patches.back().find(node);
        if (it == patches.back().end()) return {};
        for (const auto& [name, value] : it->second)
            if (name == property) return value;
        return {};
    }

    // The event messages waiting for the widget engine, as text.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const json::JsonValue& m : r->pending_reports) out.push_back(to_text(m));
        return out;
    }

    ElementQueryAnswer ask(std::vector<std::string> names, std::vector<std::string> triggers,
                           std::vector<int64_t> ids = {}) {
        return query_animated_elements(*r, names, triggers, ids);
    }
};

// --- the animated-element query

TEST_F(AnimationStep, QueryWithoutDocumentIsEmptyAndLeavesTheCache) {
    // Node 1 is listed by id, yet without a document even a listed node gives no entry.
    const ElementQueryAnswer a = ask({"animation"}, {"animation"}, {1});
    EXPECT_TRUE(a.declarations.empty());
    EXPECT_EQ(a.generation, 0u);
    EXPECT_TRUE(r->anim_step.cache.entries.empty());
    // The question was not counted either, so the first real one starts from an untouched cache.
    EXPECT_EQ(r->anim_step.query_generation, 0u);
}

TEST_F(AnimationStep, QueryFindsTriggeredAndListedElements) {
    // Node 3 animates inside the hidden node 2. Nodes 4 and 6 both declare only a width, but only
    // 4 is listed by id below.
    page(style_ops(kRules) + div(1, "animation:grow 1s linear;opacity:0.5") + "," +
         div(2, "display:none") + "," + div(3, "animation:grow 1s", 2) + "," + div(4, "width:5px") +
         "," + div(5, "filter:blur(2px)") + "," + div(6, "width:7px"));
    const ElementQueryAnswer a =
        ask({"animation", "filter", "opacity", "width"}, animation_trigger_properties(), {4});
    EXPECT_GT(a.generation, 0u);
    // Triggered by its animation; every requested name it declares.
    ASSERT_TRUE(a.declarations.contains(1));
    EXPECT_EQ(a.declarations.at(1).at("animation"), "grow 1s linear");
    EXPECT_EQ(a.declarations.at(1).at("opacity"), "0.5");
    // A hidden subtree is left out even where it animates.
    EXPECT_FALSE(a.declarations.contains(2));
    EXPECT_FALSE(a.declarations.contains(3));
    // Listed by id: in the answer with what it declares of the names.
    ASSERT_TRUE(a.declarations.contains(4));
    EXPECT_EQ(a.declarations.at(4).at("width"), "5px");
    // A filter triggers; a width alone does not.
    ASSERT_TRUE(a.declarations.contains(5));
    EXPECT_EQ(a.declarations.at(5).at("filter"), "blur(2px)");
    EXPECT_FALSE(a.declarations.contains(6));

    // Listed by id without any requested name: an empty map.
    const ElementQueryAnswer b = ask({"animation"}, {}, {6});
    ASSERT_TRUE(b.declarations.contains(6));
    EXPECT_TRUE(b.declarations.at(6).empty());
    // With no trigger properties, node 1's animation does not bring it in; only listed ids count.
    EXPECT_FALSE(b.declarations.contains(1));
}

TEST_F(AnimationStep, QueryAnswersFromItsCacheUntilTheDocumentChanges) {
    page(div(1, "animation:grow 1s") + "," + div(2, "transition:opacity 1s"));
    const std::vector<std::string> names{"animation", "transition"};
    const ElementQueryAnswer first = ask(names, names);
    const ElementQueryAnswer again = ask(names, names);
    // An equal generation means the stored answer came back, as a new answer raises the number.
    EXPECT_EQ(again.generation, first.generation);
    EXPECT_EQ(again.declarations, first.declarations);
    EXPECT_EQ(r->anim_step.query_generation, first.generation);

    // The same names in another order are another question.
    const ElementQueryAnswer swapped = ask({"transition", "animation"}, names);
    // Order is part of the question, so this one is computed anew though its declarations are
    // equal.
    EXPECT_EQ(swapped.generation, first.generation + 1);
    EXPECT_EQ(swapped.declarations, first.declarations);

    // Four newer questions push the first one out.
    for (int64_t id = 1; id <= 3; ++id) ask(names, names, {id});
    // Two questions were held and the three listing ids 1 to 3 make five, one more than fits.
    EXPECT_EQ(r->anim_step.cache.entries.size(), kAnimatedElementCacheSize);
    // Asked before the evicted question, whose new answer would take up a place and could push
    // this one out.
    EXPECT_EQ(ask({"transition", "animation"}, names).generation,
              swapped.generation);  // still cached
    // A higher generation shows that the first question had to be computed again.
    EXPECT_GT(ask(names, names).generation, swapped.generation);

    // A new document state misses.
    const uint64_t before = ask(names, names).generation;
    page(div(3, "animation:fade 2s"));
    const ElementQueryAnswer fresh = ask(names, names);
    // The names and triggers are the same as before, so only the new page can explain the miss.
    EXPECT_GT(fresh.generation, before);
    EXPECT_EQ(fresh.declarations.at(3).at("animation"), "fade 2s");
}

// --- the frame need and the running heavy animations

TEST_F(AnimationStep, CompositorAnimatedElementsKeepNoFramesComing) {
    animations::TransitionRecord t;
    t.duration = 0.1;  // run out long ago: still counts until it is retired
    r->animations.transitions[5]["opacity"] = t;
    // A layer with samples for node 5 marks it as animated on the compositor side.
    layers::Layer track;
    track.samples.push_back(layers::LayerSample{});
    r->layer_page.tree.layers[5] = track;
    EXPECT_EQ(compositor_animated_elements(r->layer_page), (std::set<int64_t>{5}));
    // Node 5's transition is the only one, and the compositor carries it, so the renderer need not
    // ask for frames.
    EXPECT_FALSE(wants_frame(*r, 100));
    EXPECT_FALSE(services->animations_active(*r, 100));

    // A hot node's static layer is no animation of the client's.
    r->layer_page.tree.layers[5].hot_node = 1;
    EXPECT_TRUE(compositor_animated_elements(r->layer_page).empty());
    // The transition on node 5 has not changed; it counts again because its layer no longer does.
    EXPECT_TRUE(wants_frame(*r, 100));
    r->layer_page.tree.layers.erase(5);
    r->animations.transitions.clear();
    r->animations.transitions[6]["opacity"] = t;
    // Node 6 has a transition but no layer at all, so frames are needed for it.
    EXPECT_TRUE(wants_frame(*r, 100));
}

TEST_F(AnimationStep, HeavyAnimationsReachThePaintSideWithTheirSignature) {
    page(style_ops(kRules) + div(1, "animation:fade 2s infinite") + "," +
         div(2, "animation:grow 2s infinite"));
    // The step has to run first: it creates the animation records that the list is made from.
    run_animation_step(*r);
    const double now = r->now_seconds() + 0.5;
    // The stale entry shows that the list is replaced rather than added to.
    std::vector<paint::HeavyAnimation> list{paint::HeavyAnimation{99, 0, "stale", 0, 't'}};
    const uint64_t signature = running_heavy_animations(*r, now, &list);
    ASSERT_EQ(list.size(), 1u);  // the width animation is light
    EXPECT_EQ(list[0].node, 1);
    EXPECT_EQ(list[0].name, "fade");
    EXPECT_EQ(list[0].kind, 'a');
    // Without a list the signature is still computed, and to the same value.
    EXPECT_EQ(running_heavy_animations(*r, now, nullptr), signature);
    EXPECT_NE(signature, 0u);

    // The paint budget marks the animated box through the renderer's host.
    RendererBudgetHost host(*r);
    paint::sync_animated_boxes(r->budget, host, now);
    // The name joins the kind 'a' and the animation name "fade" from the list above.
    EXPECT_EQ(r->budget.animated_boxes, (std::vector<paint::AnimatedBox>{{4, "a:fade", 0}}));
    EXPECT_EQ(r->budget.animation_signature, signature);
}

// --- the step

TEST_F(AnimationStep, SampledValuesAndEventsLeaveEachStep) {
    page(style_ops(kRules) + div(1, "animation:grow 1s linear"));
    r->events.listened_types.insert("animationend");
    run_animation_step(*r);
    // No time has passed since the start, so this is the from value.
    EXPECT_EQ(patched(1, "width"), "10px");
    const std::vector<std::string> started = events();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NE(started[0].find(R"("type":"animationstart","targetId":1,"animationName":"grow")"),
              std::string::npos)
        << started[0];
    // One step makes one layer build and one budget check.
    EXPECT_EQ(calls.layer_builds, 1);
    EXPECT_EQ(calls.budget_checks, 1);

    // Cleared so that each count below covers a single step.
    r->pending_reports.clear();
    clock_ms += 500;
    run_animation_step(*r);
    // Halfway through the second: 10 + 0.5 * 100 = 60.
    EXPECT_EQ(patched(1, "width"), "60px");
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(wants_frame(*r, r->now_seconds()));

    // 1100 ms in all, past the 1000 ms duration.
    clock_ms += 600;
    run_animation_step(*r);
    // The ended animation no longer supplies a width, so the property is missing from the patch.
    EXPECT_EQ(patched(1, "width"), "");
    const std::vector<std::string> ended = events();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_NE(ended[0].find("animationend"), std::string::npos) << ended[0];
    EXPECT_FALSE(wants_frame(*r, r->now_seconds()));
}

TEST_F(AnimationStep, NoStepWhileBusyOrStopped) {
    page(style_ops(kRules) + div(1, "animation:grow 1s linear"));
    struct Case {
        const char* what;
        std::function<void(Renderer&)> set;
    };
    const Case cases[] = {
        {"busy", [](Renderer& rr) { rr.anim_step.busy = true; }},
        {"paint-limited", [](Renderer& rr) { rr.paint_limited = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(*r);
        run_animation_step(*r);
        // Nothing may leave a blocked step: no patch, no animation record, no event and no budget
        // check.
        EXPECT_TRUE(patches.empty());
        EXPECT_TRUE(r->animations.css_animations.empty());
        EXPECT_TRUE(r->pending_reports.empty());
        EXPECT_EQ(calls.budget_checks, 0);
        // Both flags are reset whichever case set one, so the cases do not affect each other.
        r->anim_step.busy = false;
        r->paint_limited = false;
    }
    // The same page works once the flags are down, so it was they that held the step back. The
    // step must also leave busy false or the next one would not run.
    run_animation_step(*r);
    EXPECT_EQ(patched(1, "width"), "10px");
    EXPECT_FALSE(r->anim_step.busy);

    // A fatal stop ends the steps for good: no sampling, no events, no
    // budget check.
    r->pending_reports.clear();
    r->shadow.stop_fatal("detail", "Stopped", r->tree_services());
    // The step above has already left patches and checks, so the comparison is with these counts,
    // not with zero.
    const size_t patched_before = patches.size();
    const int checks_before = calls.budget_checks;
    // Far enough to pass the animation's end, where a running step would have an event to send.
    clock_ms += 2000;
    run_animation_step(*r);
    EXPECT_EQ(patches.size(), patched_before);
    EXPECT_EQ(calls.budget_checks, checks_before);
    EXPECT_TRUE(r->animations.events.empty());
}

TEST_F(AnimationStep, StyleTextsAndTheSchemeRebuildTheRules) {
    page(style_ops("@keyframes c{to{color:light-dark(red, blue)}}") + div(1, ""));
    run_animation_step(*r);
    // The first declaration of the last keyframe of rule c, or an empty string when the rule is
    // missing.
    const auto last_color = [&] {
        const std::vector<animations::CssKeyframe>* frames = r->animations.keyframes("c");
        return frames && !frames->empty() ? frames->back().declarations.at(0).second
                                          : std::string();
    };
    EXPECT_EQ(last_color(), "red");
    // The signature starts with the colour scheme, so switching it alone changes the signature and
    // rebuilds the rules.
    EXPECT_EQ(r->anim_step.style_signature.front(), 'l');

    r->shadow.set_color_scheme(true);
    run_animation_step(*r);
    EXPECT_EQ(last_color(), "blue");
    EXPECT_EQ(r->anim_step.style_signature.front(), 'd');

    // Any edit of a style text, even outside the rules, empties the
    // paint-class cache with the rebuild.
    r->animations.paint_classes["c"] = animations::PaintClass{1, 0};
    // A step without any edit must keep the entry; otherwise its loss below would prove nothing.
    run_animation_step(*r);
    EXPECT_TRUE(r->animations.paint_classes.contains("c"));
    // Changes the keyframe and also adds a rule outside it.
    send(
        R"({"type":"ops","ops":[{"op":"css","id":9,"text":"@keyframes c{to{color:green}} p{margin:0}"}]})");
    run_animation_step(*r);
    EXPECT_FALSE(r->animations.paint_classes.contains("c"));
    EXPECT_EQ(last_color(), "green");
}

TEST_F(AnimationStep, TheStylePassRunsOnlyOnANewAnswer) {
    page(style_ops(kRules) + div(1, "animation:grow 1s linear"));
    run_animation_step(*r);
    ASSERT_EQ(r->animations.css_animations.size(), 1u);
    // Nothing changed: the pass does not run and so brings nothing back.
    r->animations.css_animations.clear();
    // The document is the same, so the query gives the answer already applied.
    run_animation_step(*r);
    EXPECT_TRUE(r->animations.css_animations.empty());
    // A new document answer runs it again.
    page(div(2, ""));
    run_animation_step(*r);
    EXPECT_EQ(r->animations.css_animations.size(), 1u);
}

TEST_F(AnimationStep, ScriptAnimationsFromTheAnimMessage) {
    page(div(1, "width:40px;animation-duration:3s") + "," + div(2, ""));
    // startTime equals the clock, so animation 7 is at its very beginning when the message
    // arrives. Animation 8 targets node 77, which the page does not have.
    const std::string anim =
        R"({"type":"anim","now":)" + std::to_string(clock_ms) +
        R"(,"anims":[{"aid":7,"target":1,"startTime":)" + std::to_string(clock_ms) +
        R"(,"timing":{"duration":1000},"keyframes":[{"offset":0,"values":{"opacity":"0",)"
        R"("width":"0px"}},{"offset":1,"values":{"opacity":"1","width":"100px"}}]},)"
        R"({"aid":8,"target":77,"startTime":0,"timing":{"duration":1000},"keyframes":[]}]})";
    send(anim);
    // The animation of a node that is not in the shadow document is gone,
    // without an event.
    EXPECT_FALSE(r->animations.script_animations.contains(8));
    ASSERT_TRUE(r->animations.script_animations.contains(7));
    // No step was called here: handling the message has already produced a patch.
    EXPECT_EQ(patched(1, "opacity"), "0");
    // The target's declared texts of the animated properties are kept.
    ASSERT_TRUE(r->animations.script_animated_values.contains(1));
    // This is the 40px from the node's own style, not the 0px being animated.
    EXPECT_EQ(r->animations.script_animated_values.at(1).at("width"), "40px");
    // A duration without an animation name starts no CSS animation.
    EXPECT_TRUE(r->animations.css_animations.empty());

    clock_ms += 250;
    run_animation_step(*r);
    // A quarter of 1000 ms has gone by, giving 0.25 of the way from 0 to 1 and from 0px to 100px.
    EXPECT_EQ(patched(1, "opacity"), "0.25");
    EXPECT_EQ(patched(1, "width"), "25px");
    EXPECT_TRUE(wants_frame(*r, r->now_seconds()));
}

TEST_F(AnimationStep, WithoutDocumentTheStylePassRunsEveryStep) {
    for (int round = 0; round < 2; ++round) {
        // A record that no element declares, which only the style pass would remove. The second
        // round shows that the pass is not skipped as it is for an unchanged document.
        r->animations.css_animations[5].push_back(animations::CssAnimationRecord{});
        run_animation_step(*r);
        EXPECT_TRUE(r->animations.css_animations.empty()) << round;
    }
    // With no answer to apply, the applied generation stays at its start value.
    EXPECT_EQ(r->anim_step.last_applied_generation, 0u);
}

TEST_F(AnimationStep, InputRunsTheStep) {
    install_input_services(*services);
    page(div(1, "width:40px;height:40px"));
    send(R"({"type":"anim","now":)" + std::to_string(clock_ms) +
         R"(,"anims":[{"aid":3,"target":1,"startTime":)" + std::to_string(clock_ms) +
         R"(,"timing":{"duration":1000},"keyframes":[{"offset":0,"values":{"opacity":"0"}},)"
         R"({"offset":1,"values":{"opacity":"1"}}]}]})");
    // The clock has not moved since startTime, so the value is that of the first keyframe.
    EXPECT_EQ(patched(1, "opacity"), "0");
    glue::Outgoing out;
    clock_ms += 500;
    remote::PointerInput move;
    move.phase = 1;
    move.x = 5;
    move.y = 5;
    // No test code calls the step here; the pointer move itself has to bring the value to 500 of
    // 1000 ms.
    r->dispatch_input(move, out);
    EXPECT_EQ(patched(1, "opacity"), "0.5");
    clock_ms += 250;
    // The hover update does so as well, at 750 ms.
    r->update_hover(6, 6, 0, 0, out);
    EXPECT_EQ(patched(1, "opacity"), "0.75");
}

// --- the step on a renderer whose layout driver lays the page out

struct LaidOutStep : ::testing::Test {
    std::shared_ptr<document::ScriptedClient> client = std::make_shared<document::ScriptedClient>();
    std::shared_ptr<Services> services = std::make_shared<Services>();
    std::unique_ptr<Renderer> r;
    double clock_ms = 5000;

    void SetUp() override {
        // Both sets of real services are installed, so sampled values go on to the layout instead
        // of into a recorder.
        install_layout_services(*services);
        install_animation_services(*services);
        glue::RendererSetup setup;
        setup.width = 320;
        // Reads the fixture's member on each call, so a test moves the renderer's time by changing
        // clock_ms.
        setup.clock = [this] { return clock_ms; };
        setup.channel = std::make_shared<remote::RemoteChannel>(remote::RemoteCaps{}, client);
        r = std::make_unique<Renderer>(std::move(setup), services);
        r->rebuild_ua_sheet();
        std::optional<json::JsonValue> ops = json::parse(R"([{"op":"el","id":1000,"adopt":"body"},
            {"op":"el","id":9,"tag":"style"},{"op":"ins","id":9,"parent":1000},
            {"op":"css","id":9,"text":"@keyframes grow{from{width:20px}to{width:120px}}"},
            {"op":"el","id":1,"tag":"div"},{"op":"ins","id":1,"parent":1000},
            {"op":"style","id":1,"name":"height","value":"40px"},
            {"op":"style","id":1,"name":"animation","value":"grow 2s linear"}])");
        shadow::OutgoingMessages out;
        ASSERT_TRUE(r->shadow.apply_ops_message(*ops, r->tree_services(), out));
        // The page has to be laid out before the step, since width_of looks up the node's box in
        // that layout.
        full_build(*r, true);
        ASSERT_TRUE(r->layout.loaded());
    }

    float width_of(int64_t id) {
        const vireolay::Document& d = *r->layout.document();
        for (const vireolay::RenderItemId item :
             d.at(r->layout.state.node_map.at(id)).render_items) {
            // The first live item gives the width; having none fails the test.
            if (!vireolay::render_arena::is_live(d.render, item)) continue;
            return vireolay::render_arena::get(d.render, item).size.width;
        }
        ADD_FAILURE() << "no box for node " << id;
        return 0;
    }
};

TEST_F(LaidOutStep, TheSampledWidthReachesTheLaidOutBox) {
    run_animation_step(*r);
    EXPECT_EQ(width_of(1), 20.0f);
    clock_ms += 1000;
    run_animation_step(*r);
    // Halfway through 2 s: 20 + 0.5 * 100 = 70.
    EXPECT_EQ(width_of(1), 70.0f);
    // The frame's own animation stages give the same value at its time.
    clock_ms += 500;
    AnimatedStyles values;
    // The stages are called by hand in the frame's order: sampling fills the values, interpolation
    // may adjust them, and only then are they applied.
    ASSERT_TRUE(services->sample_animations(*r, clock_ms / 1000, values));
    services->interpolate_frame(*r, clock_ms / 1000, values);
    services->apply_animated_styles(*r, values);
    // 1500 of 2000 ms gives 20 + 0.75 * 100 = 95.
    EXPECT_EQ(width_of(1), 95.0f);
}

}  // namespace
}  // namespace renderer
