/*
 * Sets up a Renderer whose services are lambdas that mostly count calls or note arguments instead
 * of doing the work, so a test can see what the renderer asked for. SetUp fills the services
 * first, then builds the renderer over them, turns layers on and reports the viewport once. The
 * services stay shared with the renderer, so a test may replace one later. Messages then go in
 * through send(), and the text helpers turn the replies into JSON lines to search.
 */
#pragma once
// A renderer over recording services and a clock the test moves.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "widget/renderer/renderer.h"

namespace renderer::testing {

struct Calls {
    int full_builds = 0;
    // One entry for each full build in call order, so its size equals full_builds.
    std::vector<bool> incremental;
    int ua_rebuilds = 0;
    int sends = 0;
    int layer_builds = 0;
    int notes = 0;
    int budget_checks = 0;
    std::vector<std::pair<bool, bool>> policies;
    std::vector<double> anim_offsets;
    std::vector<int64_t> heavy_boxes;
    std::vector<std::string> gesture_settings;
};

struct RendererFixture : ::testing::Test {
    // In milliseconds. Time stands still until a test changes this.
    double clock_ms = 10000;
    // The page text the renderer reports to the widget's intake.
    std::atomic<uint64_t> held_text{0};
    Calls calls;
    std::shared_ptr<Services> services = std::make_shared<Services>();
    // What the layer code computes for a node on the fast path.
    std::map<int64_t, Composited> composited;
    // Declared after the members that its clock, services and held_text pointer refer to, so it is
    // destroyed before them.
    std::unique_ptr<Renderer> r;

    void SetUp() override {
        calls = Calls{};
        composited.clear();
        clock_ms = 10000;
        services->full_build = [this](Renderer&, bool incremental) {
            ++calls.full_builds;
            calls.incremental.push_back(incremental);
        };
        services->rebuild_ua_sheet = [this](Renderer&) { ++calls.ua_rebuilds; };
        services->send_updates = [this](Renderer&, glue::Outgoing&,
                                        const std::optional<glue::ClaimAnswer>&) { ++calls.sends; };
        // Leaves the same value in both places, so the signature and the plan hash agree after a
        // build and a test can tell that one ran.
        services->build_layer_tree = [this](Renderer& rr, double) {
            ++calls.layer_builds;
            rr.layers.layer_signature = 99;
            rr.layer_page.plan_hash = 99;
        };
        services->note_batch = [this](Renderer&, const json::JsonValue::Array&) { ++calls.notes; };
        services->check_budgets = [this](Renderer&) { ++calls.budget_checks; };
        services->set_policy = [this](Renderer&, bool strict, bool reports) {
            calls.policies.emplace_back(strict, reports);
        };
        services->apply_anim_commands = [this](Renderer&, const json::JsonValue&, double offset) {
            calls.anim_offsets.push_back(offset);
        };
        // An id that the test has not put in composited has no transform.
        services->composited_transform = [this](Renderer&,
                                                int64_t id) -> std::optional<Composited> {
            auto it = composited.find(id);
            if (it == composited.end()) return std::nullopt;
            return it->second;
        };
        services->update_heavy_box = [this](Renderer&, int64_t id, float) {
            calls.heavy_boxes.push_back(id);
        };
        services->apply_gesture_settings = [this](Renderer&, const json::JsonValue& m) {
            calls.gesture_settings.emplace_back(m.get("type")->as_string());
        };
        glue::RendererSetup setup;
        setup.clock = [this] { return clock_ms; };
        setup.held_text = &held_text;
        r = std::make_unique<Renderer>(std::move(setup), services);
        r->layers.layers_enabled = true;
        // Open reports the first size.
        glue::Outgoing first;
        // The opening report lands in a local that is dropped, so tests don't find it among their
        // own messages.
        r->report_viewport(first);
    }

    // A waiting report that the epilogue hands on.
    void mark() {
        json::JsonValue m = json::JsonValue::make_object();
        m.insert_str("type", "mark");
        r->pending_reports.push_back(std::move(m));
    }

    glue::Outgoing send(std::string_view text) {
        std::optional<json::JsonValue> v = json::parse(text);
        EXPECT_TRUE(v.has_value()) << text;
        // EXPECT is used above because ASSERT needs a function returning void. After bad JSON the
        // test runs on with an empty reply.
        if (!v) return {};
        return r->handle_message(*v);
    }

    // Gives the node a layer of its own: content 100 x 100 at the origin,
    // clipped to (0, 0, 200, 200), produced at scale 1.
    void give_layer(int64_t id, float production_scale = 1) {
        LayerRecord layer;
        layer.own_layer = true;
        layer.production_scale = production_scale;
        layer.content = Rect{0, 0, 100, 100};
        layer.clip = Rect{0, 0, 200, 200};
        r->layers.records[id] = layer;
        // A second call for the same id replaces the record but appends another item.
        r->layers.items.push_back(CompositorItem{id, {}, 1, 0});
    }
};

inline std::string to_text(const json::JsonValue& v) {
    std::string out;
    json::write(v, out);
    return out;
}

// One line per message in queue order; no messages give an empty string.
inline std::string texts(const glue::Outgoing& out) {
    std::string all;
    for (const json::JsonValue& m : out.messages) all += to_text(m) + "\n";
    return all;
}

}  // namespace renderer::testing
