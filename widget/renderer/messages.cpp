// The widget engine's JSON messages: operation batches with the
// compositor-only fast path and auto-promotion, animation commands, queries,
// theme, policy, listener and gesture settings, surface and safe areas.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/system/fatal.h"
#include "widget/renderer/layer_build.h"
#include "widget/renderer/renderer.h"

namespace renderer {

using json::JsonValue;

namespace {

// Answers null for a value that is not an object, so that handlers can probe a message of any
// shape and test only the pointer.
const JsonValue* member(const JsonValue& v, std::string_view key) {
    return v.is_object() ? v.get(key) : nullptr;
}

// The missing case refers to a function-local static, so the reference stays valid after the
// return; a found member lives only as long as the message itself.
const JsonValue& member_or_null(const JsonValue& v, std::string_view key) {
    static const JsonValue null;
    const JsonValue* m = member(v, key);
    return m ? *m : null;
}

// ASCII case is ignored: "Opacity" and "SCALE" both match.
bool is_compositor_property(std::string_view name) {
    static constexpr std::string_view kNames[] = {"opacity", "transform", "translate", "rotate",
                                                  "scale"};
    // The bounds are the lengths of "scale" (5) and of "transform" and "translate" (9). The upper
    // one also keeps the copy below inside `lower`, so a longer name in the list needs both the
    // bound and the buffer enlarged.
    if (name.size() < 5 || name.size() > 9) return false;
    char lower[9];
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    std::string_view folded(lower, name.size());
    return std::find(std::begin(kNames), std::end(kNames), folded) != std::end(kNames);
}

// The node id of an operation that would qualify for the fast path by its
// kind, name and value.
std::optional<int64_t> compositor_op_id(const JsonValue& op) {
    const JsonValue* kind = member(op, "op");
    if (!kind || !kind->is_string() || kind->as_string() != "style") return std::nullopt;
    // An absent flag and a plain false both qualify; true, or a value that is not a boolean, sends
    // the operation down the full path.
    const JsonValue* important = member(op, "important");
    if (important && !(important->is_bool() && !important->as_bool())) return std::nullopt;
    const JsonValue* value = member(op, "value");
    // An empty value or one over 256 bytes does not qualify, whatever the property.
    if (!value || !value->is_string() || value->as_string().empty() ||
        value->as_string().size() > 256)
        return std::nullopt;
    const JsonValue* name = member(op, "name");
    if (!name || !name->is_string() || !is_compositor_property(name->as_string()))
        return std::nullopt;
    const JsonValue* id = member(op, "id");
    if (!id || !id->is_number()) return std::nullopt;
    // Fractions are cut toward zero, so 7.9 names node 7. NaN and numbers outside the 32-bit range
    // give id 0, not "no id": the operation still counts as a compositor one and the lookup is
    // then made for node 0.
    double d = std::trunc(id->as_number());
    if (std::isnan(d) || d < std::numeric_limits<int32_t>::min() ||
        d > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int64_t>(d);
}

// Keeps the order of first appearance. Two operations on one node, say its opacity and its
// transform, thus lead to a single layer write.
void push_unique(std::vector<int64_t>& ids, int64_t id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// Maps the four corners and takes their extremes, so a rotated box gets its upright enclosing
// rectangle. The matrix is stored by columns, with the translation in m[4] and m[5]: scale 2 and
// translation 10 turn the x range 0..5 into 10..20.
Rect bounds_under(const Transform& t, const Rect& r) {
    const float* m = t.m;
    const float xs[2] = {r.x, r.x + r.width};
    const float ys[2] = {r.y, r.y + r.height};
    // Starting from the infinities lets the first corner set every side.
    float left = std::numeric_limits<float>::infinity(), top = left;
    float right = -left, bottom = -left;
    for (float x : xs)
        for (float y : ys) {
            float px = m[0] * x + m[2] * y + m[4];
            float py = m[1] * x + m[3] * y + m[5];
            left = std::min(left, px);
            right = std::max(right, px);
            top = std::min(top, py);
            bottom = std::max(bottom, py);
        }
    return Rect{left, top, right - left, bottom - top};
}

// Rectangles that do not overlap give a negative width or height: x ranges 0..10 and 20..30 give
// left 20, right 10 and width -10. The caller must test both sizes before it uses the result as a
// box.
Rect intersect(const Rect& a, const Rect& b) {
    float left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    float right = std::min(a.x + a.width, b.x + b.width);
    float bottom = std::min(a.y + a.height, b.y + b.height);
    return Rect{left, top, right - left, bottom - top};
}

// The tolerance absorbs float rounding, so a box that lies exactly on the clip edge is not
// refused.
bool fits(const Rect& box, const Rect& clip) {
    constexpr float kTolerance = 0.01f;
    return box.x >= clip.x - kTolerance && box.y >= clip.y - kTolerance &&
           box.x + box.width <= clip.x + clip.width + kTolerance &&
           box.y + box.height <= clip.y + clip.height + kTolerance;
}

bool is_size_report(const JsonValue& v) {
    const JsonValue* type = member(v, "type");
    return type && type->is_string() && type->as_string() == "size";
}

}  // namespace

// All or nothing: one operation that does not qualify, or one node without a layer of its own,
// refuses the whole batch. A mixed batch therefore takes the full path in one piece and is not
// split.
std::optional<std::vector<int64_t>> compositor_batch_ids(const JsonValue::Array& ops,
                                                         const LayerState& layers) {
    if (ops.empty() || layers.records.empty()) return std::nullopt;
    std::vector<int64_t> ids;
    for (const JsonValue& op : ops) {
        std::optional<int64_t> id = compositor_op_id(op);
        if (!id) return std::nullopt;
        auto record = layers.records.find(*id);
        if (record == layers.records.end() || !record->second.own_layer) return std::nullopt;
        push_unique(ids, *id);
    }
    return ids;
}

// Without a channel there is nothing that can fail, and the answer is false.
bool Renderer::channel_failed() const {
    return channel && channel->failed();
}

// The callbacks are captureless lambdas that get the renderer back through `context`. The view
// holds a raw pointer to this renderer and must not be used after it is gone.
events::LayoutView Renderer::layout_view() {
    events::LayoutView view;
    view.context = this;
    view.image_size = [](void* context,
                         std::string_view source) -> std::optional<shadow::DecodedImage> {
        Renderer& r = *static_cast<Renderer*>(context);
        if (!r.services_->image_size) return std::nullopt;
        return r.services_->image_size(r, source);
    };
    view.box_size = [](void* context, int64_t node_id) -> std::optional<events::Size> {
        Renderer& r = *static_cast<Renderer*>(context);
        if (!r.services_->box_size) return std::nullopt;
        return r.services_->box_size(r, node_id);
    };
    view.take_violations = [](void* context) {
        return static_cast<Renderer*>(context)->layout.container.take_image_diagnostics();
    };
    view.take_queued_messages = [](void* context) {
        // Taking the reports leaves the queue empty, so that a queued report is handed out once.
        return std::exchange(static_cast<Renderer*>(context)->pending_reports, {});
    };
    return view;
}

// Appends the resize and violation reports to `out` and, after them, the one "stopped" message
// when the tree has stopped.
void Renderer::report_resizes(glue::Outgoing& out) {
    events::report_resizes_and_violations(events, shadow, layout_view(), out.messages);
    // Messages still arrive after a stop and come through here again; the flag keeps "stopped"
    // from being sent a second time.
    if (!shadow.stopped() || stop_reported) return;
    // The stop follows the violation that caused it: the host ends the
    // widget's runtime on it. The frozen page reads nothing of the tree.
    stop_reported = true;
    JsonValue stopped = JsonValue::make_object();
    stopped.insert_str("type", "stopped");
    stopped.insert_str("reason", shadow.reason());
    out.messages.push_back(std::move(stopped));
    shadow.release_stopped_nodes(tree_services_);
    // Stored after the release of the nodes, so that the published figure is the one that holds
    // afterwards.
    report_held_text();
}

void Renderer::report_held_text() {
    if (held_text_ != nullptr) held_text_->store(shadow.held_text());
}

// Runs the same closing sequence as a message: step, reports, name limit, flag rule, updates. A
// tree that has already stopped gets an empty answer, so a repeated call does no work.
glue::Outgoing Renderer::stop_for_memory() {
    glue::Outgoing out;
    if (channel_failed() || shadow.stopped()) return out;
    auto [names_at_start, bytes_at_start] = open_name_step();
    const bool was_frozen = shadow.frozen();
    const bool was_limited = paint_limited;
    shadow.stop_fatal(renderer_memory_text(), kRendererMemoryTitle, tree_services_);
    // The frozen page replaces the document; the report follows it.
    end_step(false);
    report_resizes(out);
    check_name_limit(names_at_start, bytes_at_start);
    apply_flag_rule(was_frozen, was_limited);
    send_updates(out, std::nullopt);
    // A channel that failed during the step voids the answer: the messages collected so far are
    // dropped.
    if (channel_failed()) return glue::Outgoing{};
    return out;
}

// A frozen, paint-limited or stopped page reports no work even when a step is owed or events are
// queued. Otherwise an owed step or a queued event is enough, and the animations are asked last.
bool Renderer::has_pending_work() {
    if (shadow.frozen() || paint_limited || shadow.stopped()) return false;
    if (step_owed() || !queued_events.empty()) return true;
    return services_->animations_active && services_->animations_active(*this, now_seconds());
}

// Throttled means that the deadline is still ahead and the last input is more than 0.25 s old.
// With input at 10.0 and a deadline of 12.0, the answer is false at 10.2, true at 10.3 and false
// again from 12.0 on.
bool Renderer::is_throttled(double last_input) {
    if (!(now_seconds() < throttle_deadline)) return false;
    return now_seconds() - last_input > 0.25;
}

// Works in two passes: the first computes and checks every write, the second applies them. A false
// answer therefore leaves the layer records and items as they were, and the caller can still fall
// back to the full path.
bool Renderer::try_fast_update(const std::vector<int64_t>& ids) {
    struct Write {
        int64_t id;
        Composited value;
    };
    std::vector<Write> writes;
    writes.reserve(ids.size());
    for (int64_t id : ids) {
        auto record = layers.records.find(id);
        if (record == layers.records.end()) return false;
        std::optional<Composited> next;
        if (services_->composited_transform) next = services_->composited_transform(*this, id);
        if (!next) return false;
        const float* m = next->transform.m;
        const LayerRecord& layer = record->second;
        // The square root of the determinant's magnitude is the mean scale over both axes: a scale
        // of 2 by 0.5 counts as 1, and a mirrored layer counts like an unmirrored one. A layer may
        // not grow past its `production_scale`; the negated comparison also refuses NaN.
        double scale = std::sqrt(std::fabs(double(m[0]) * m[3] - double(m[1]) * m[2]));
        if (!(scale <= double(layer.production_scale) + 0.001)) return false;
        Rect box = bounds_under(next->transform, layer.content);
        if (layer.content_clip) box = intersect(box, *layer.content_clip);
        // A box left empty by the transform or the content clip shows nothing and need not lie
        // inside the layer's clip.
        if (box.width > 0 && box.height > 0 && !fits(box, layer.clip)) return false;
        writes.push_back(Write{id, *next});
    }
    // The first pass found a record for each of these ids, which `at` relies on.
    for (const Write& w : writes) {
        LayerRecord& layer = layers.records.at(w.id);
        if (layers.revision == std::numeric_limits<uint64_t>::max())
            platform::fatal_stop(
                "renderer::Renderer::try_fast_update: the revision counter overflowed");
        // The record and its items share one revision, and each write takes the next: from
        // revision 7, two writes give 8 and 9, and `update_revision` becomes 9.
        uint64_t revision = ++layers.revision;
        layer.transform = w.value.transform;
        layer.opacity = w.value.opacity;
        layer.revision = revision;
        // The walk goes on after a match, because the record and every item of the node must carry
        // the same transform and opacity.
        for (CompositorItem& item : layers.items)
            if (item.node_id == w.id) {
                item.transform = w.value.transform;
                item.opacity = w.value.opacity;
                item.revision = revision;
            }
    }
    if (!writes.empty()) {
        layers.update_revision = layers.revision;
        layers.frame_changed = true;
        update_layer_motion(*this, ids);
        needs_paint = true;
    }
    return true;
}

// Runs after the writes, since it reads the opacity they put into the records. The budgets come
// last, so that they are checked with the heavy boxes updated.
void Renderer::after_fast_update(const std::vector<int64_t>& ids) {
    if (!strict_policy || paint_limited) return;
    if (services_->update_heavy_box)
        for (int64_t id : ids) {
            auto record = layers.records.find(id);
            if (record != layers.records.end())
                services_->update_heavy_box(*this, id, record->second.opacity);
        }
    if (services_->check_budgets) services_->check_budgets(*this);
}

// Gives a node a layer of its own once compositor operations reach it in three batches close to
// each other. Setting the layer signature to 0 is the request for a new layer tree, which
// `handle_ops` answers at its end.
void Renderer::track_promotions(const JsonValue::Array& ops, double now) {
    if (layers.promotion_batch == std::numeric_limits<uint64_t>::max())
        platform::fatal_stop("renderer::Renderer::track_promotions: the batch counter overflowed");
    const uint64_t batch = ++layers.promotion_batch;
    std::vector<int64_t> ids;
    for (const JsonValue& op : ops)
        if (std::optional<int64_t> id = compositor_op_id(op)) ids.push_back(*id);
    // `ids` keeps duplicates, so this counts qualifying operations and not nodes. A batch over the
    // limit withdraws the promotion of the nodes it touches and leaves their streaks alone.
    if (ids.size() > kMaxPromoted) {
        bool removed = false;
        for (int64_t id : ids) removed |= layers.promoted.erase(id) != 0;
        if (removed) layers.layer_signature = 0;
    } else {
        for (int64_t id : ids) {
            // A node seen for the first time starts with a streak of 1; an existing entry is left
            // unchanged by the call.
            auto [it, fresh] =
                layers.promotion_table.try_emplace(id, PromotionEntry{batch, now, 1});
            if (fresh) continue;
            PromotionEntry& e = it->second;
            // Further operations on the node in the same batch do not lengthen the streak.
            if (e.batch == batch) continue;
            // Close means fewer than 5 batches apart or at most 0.12 s apart. Batches 10, 12 and
            // 16 give streaks 1, 2 and 3, and the node is promoted; batches 10 and 15 with half a
            // second between them start again at 1.
            if (batch - e.batch < 5 || now - e.time <= 0.12) {
                ++e.streak;
                e.batch = batch;
                e.time = now;
                // While the promoted set is full the streak keeps growing, so the node can still
                // enter at a later close batch once there is room. Only an actual insertion asks
                // for new layers, not each further batch of a promoted node.
                if (e.streak >= 3 && layers.promoted.size() < kMaxPromoted &&
                    layers.promoted.insert(id).second)
                    layers.layer_signature = 0;
            } else {
                e = PromotionEntry{batch, now, 1};
            }
        }
    }
    // Pruning waits until the table is large, and an entry must be old both in batches (8) and in
    // time (1 s). Such an entry is past both limits for a streak and would start again at 1
    // anyway, so dropping it loses nothing.
    if (layers.promotion_table.size() > kPromotionTablePrune)
        std::erase_if(layers.promotion_table, [&](const auto& entry) {
            return batch - entry.second.batch >= 8 && now - entry.second.time >= 1.0;
        });
}

// Rebuilt from nothing, so canvases that left the tree drop out. It has to follow the batch that
// changed the tree.
void Renderer::sync_canvas_list() {
    canvas_list.clear();
    for (const auto& [node_id, canvas] : shadow.canvases())
        canvas_list.push_back(CanvasEntry{canvas.handle, static_cast<uint32_t>(canvas.width),
                                          static_cast<uint32_t>(canvas.height)});
}

// For messages that need the current layout before they are handled: a step put off by an earlier
// batch is run now, and its viewport report goes out ahead of their own answer.
void Renderer::flush_owed_step(glue::Outgoing& out) {
    if (!step_owed()) return;
    end_step(true);
    report_viewport(out);
}

void Renderer::settle_decoded_images(glue::Outgoing& out) {
    if (events.image_waiters.empty()) return;
    // The client answers a raster's decoding at once: an image that has its
    // handle is done, also when its size is 0 x 0.
    std::vector<std::pair<uint32_t, events::Size>> done;
    {
        // The borrow ends with this block. The matches are collected first, so that neither it nor
        // the walk over the waiters is still open while the reports are made.
        auto registry = layout.container.images.borrow();
        for (const auto& [handle, ids] : events.image_waiters) {
            for (const auto& [source, entry] : *registry) {
                // Handle 0 stands for no image and matches no entry, even one whose own id is
                // still 0.
                if (entry.image_id != handle || handle == 0) continue;
                done.emplace_back(handle, events::Size{entry.width, entry.height});
                // Several sources can share a handle; the first one settles it, so the handle is
                // reported once.
                break;
            }
        }
    }
    for (const auto& [handle, size] : done)
        events::report_image_ready(events, shadow, handle, size, out.messages);
}

// Runs the step and sends a viewport report with the older size reports ahead of it. With size A
// and another report B waiting, C joining during the step and D the new report, A and D go out, in
// that order, while B and C stay queued.
void Renderer::settle_size_change(glue::Outgoing& out) {
    const size_t waiting = pending_reports.size();
    end_step(false);
    // Collected apart from `out`, to tell whether the step led to a viewport report at all. If
    // not, the waiting reports stay queued in their order.
    glue::Outgoing fresh;
    report_viewport(fresh);
    if (fresh.messages.empty()) return;
    // The size reports that were waiting go out ahead of the new ones;
    // every other report, and any that joined during the step, stays.
    std::vector<JsonValue> kept;
    kept.reserve(pending_reports.size());
    for (size_t i = 0; i < pending_reports.size(); ++i) {
        if (i < waiting && is_size_report(pending_reports[i]))
            out.messages.push_back(std::move(pending_reports[i]));
        else
            kept.push_back(std::move(pending_reports[i]));
    }
    pending_reports = std::move(kept);
    for (JsonValue& m : fresh.messages) out.messages.push_back(std::move(m));
}

// Applies a batch and chooses between the fast path, a step now and a step owed. False means that
// the batch was not applied, and the caller then skips the resize reports.
bool Renderer::handle_ops(const JsonValue& message, glue::Outgoing& out, bool was_limited) {
    if (was_limited || shadow.stopped()) return false;
    const JsonValue* ops = member(message, "ops");
    static const JsonValue::Array kNone;
    const JsonValue::Array& batch = ops && ops->is_array() ? ops->as_array() : kNone;
    const size_t n = batch.size();
    // An oversized batch is refused before the tree is touched; no part of it is applied.
    if (n > kMaxOps) {
        shadow::ShadowTree::push_violation(
            out.messages, "ops limit: " + std::to_string(n) + " operations in one batch");
        return false;
    }
    std::optional<std::vector<int64_t>> fast;
    // Decided before the batch is applied, against the layers as they now stand. `fast` stays
    // empty on a frozen, limited or stopped page.
    if (!shadow.frozen() && !paint_limited && !shadow.stopped())
        fast = compositor_batch_ids(batch, layers);
    // A batch over the limit is put off in any case. A smaller one is put off only when work is
    // pending or throttling is on, and the last input is more than 0.25 s old, so that the effect
    // of recent input shows at once.
    bool defer = n > kSyncOpsLimit;
    if (!defer && (has_pending_work() || is_throttled(last_input_time)))
        defer = now_seconds() - last_input_time > 0.25;
    // Cleared first, so that the flag read further down speaks of this batch alone.
    shadow.clear_layout_dirty();
    shadow.apply_batch(batch, tree_services_, out.messages);
    report_held_text();
    sync_canvas_list();
    events::report_image_loads(events, shadow, layout_view(), out.messages);
    settle_decoded_images(out);
    bool decided = false;
    if (!fast) {
        track_promotions(batch, now_seconds());
        if (services_->note_batch) services_->note_batch(*this, batch);
    } else if (try_fast_update(*fast)) {
        // The change is already in the layer records and items, so the mark the batch left must
        // not cause a layout step.
        shadow.clear_layout_dirty();
        fast_path_used = true;
        if (fast_update_count == std::numeric_limits<int32_t>::max())
            platform::fatal_stop(
                "renderer::Renderer::handle_ops: the fast-update counter overflowed");
        ++fast_update_count;
        after_fast_update(*fast);
        decided = true;
    } else {
        // The batch qualified but a write was refused, for example because a layer outgrew its
        // clip. The layers are built anew; promotion is not tracked, as these nodes have their own
        // layers already.
        layers.layer_signature = 0;
        if (services_->note_batch) services_->note_batch(*this, batch);
    }
    if (!decided) {
        if (shadow.layout_dirty() && defer) {
            // From here on a small batch settles the debt even if it changes no layout itself:
            // after a deferred large batch, the next small one without layout changes runs the
            // owed step.
            set_step_owed(true);
        } else if (shadow.layout_dirty() || (n <= kSyncOpsLimit && step_owed())) {
            end_step(true);
            report_viewport(out);
        }
    }
    // With a step still owed, the layers would be built from an outdated layout, so the request
    // waits with the signature left at 0.
    if (layers.layer_signature == 0 && layers.layers_enabled && !step_owed() &&
        services_->build_layer_tree)
        services_->build_layer_tree(*this, now_seconds());
    return true;
}

void Renderer::handle_anim(const JsonValue& message, glue::Outgoing& out) {
    flush_owed_step(out);
    // Tested after the flush, so that a freeze, limit or stop arising in that step is respected.
    if (shadow.frozen() || paint_limited || shadow.stopped()) return;
    const double clock_ms = now_ms();
    const JsonValue* now = member(message, "now");
    // Without a usable "now" the message counts as sent at this moment, and the offset passed on
    // is 0. With a clock of 5000 and a given time of 4990 the offset is 10 ms, which added to a
    // time of the sender gives the renderer's.
    const double given = now && now->is_number() ? now->as_number() : clock_ms;
    if (services_->apply_anim_commands)
        services_->apply_anim_commands(*this, message, clock_ms - given);
    layers.layer_marker_node_id = marker_node_id;
    if (services_->parse_animation_properties) services_->parse_animation_properties(*this);
    report_viewport(out);
}

void Renderer::handle_query(const JsonValue& message, glue::Outgoing& out) {
    // Fast updates changed the layers without a layout step, so the document may be behind the
    // tree; a step is owed and run before the query is answered.
    if (fast_path_used) set_step_owed(true);
    flush_owed_step(out);
    // Emptied first, so that data left from earlier cannot be attached to this answer.
    pending_binary.clear();
    JsonValue result = JsonValue::make_object();
    result.insert_str("type", "result");
    // The id is echoed so that the asker can match the answer; it is null when the message had
    // none. Each query gets a result, also when the answer is an error.
    result.insert("qid", member_or_null(message, "qid").clone());
    const JsonValue* query = member(message, "query");
    JsonValue answer;
    if (!query) {
        answer = JsonValue::make_object();
        answer.insert_str("error", "no query");
    } else if (services_->answer_query) {
        answer = services_->answer_query(*this, *query);
    } else {
        answer = JsonValue::make_object();
        answer.insert_str("error", "queries are not available");
    }
    result.insert("result", std::move(answer));
    if (!pending_binary.empty())
        result.insert_owned_str("binaryBase64", std::exchange(pending_binary, {}));
    out.messages.push_back(std::move(result));
}

void Renderer::handle_surface(const JsonValue& message, glue::Outgoing& out) {
    const JsonValue* surface = member(message, "surface");
    const bool profile = surface && surface->is_string() && surface->as_string() == "profile";
    const bool changed = shadow.set_surface(profile, member_or_null(message, "viewportHeight"));
    // Outside the profile surface the lower limit is 50 and the upper one stays as it is.
    double next_min = 50.0, next_max = max_height;
    if (profile) {
        // On the profile surface the viewport height raises the lower limit: 600 gives 600, while
        // 30 leaves it at 50. The upper limit is capped at 4000, so a configured 5000 counts as
        // 4000.
        if (shadow.viewport_height() > 50.0) next_min = shadow.viewport_height();
        next_max = profile_max_height ? std::min(*profile_max_height, 4000.0) : 4000.0;
    }
    const bool limits_changed = next_min != min_height || next_max != max_height;
    // Stored before the step below, so that the step finds the new limits. A change of limits
    // alone needs the step but not a new sheet.
    min_height = next_min;
    max_height = next_max;
    if (changed) {
        rebuild_ua_sheet();
        settle_size_change(out);
    } else if (limits_changed) {
        settle_size_change(out);
    }
}

// Opens the name step, handles one message by its type and closes with a fixed sequence: reports,
// name limit, flag rule, updates. The two flags are taken beforehand, so that the rule can compare
// the state before and after.
glue::Outgoing Renderer::handle_message(const JsonValue& message) {
    glue::Outgoing out;
    if (channel_failed()) return out;
    auto [names_at_start, bytes_at_start] = open_name_step();
    const bool was_frozen = shadow.frozen();
    const bool was_limited = paint_limited;
    const JsonValue* type_value = member(message, "type");
    std::string_view type;
    // The bounds are the lengths of "ops" (3) and "preventDefault" (14). Any other type stays
    // empty and matches no branch, yet the closing sequence still runs.
    if (type_value && type_value->is_string() && type_value->as_string().size() >= 3 &&
        type_value->as_string().size() <= 14)
        type = type_value->as_string();
    bool reports = true;
    if (type == "ops") {
        reports = handle_ops(message, out, was_limited);
    } else if (type == "anim") {
        handle_anim(message, out);
    } else if (type == "query") {
        handle_query(message, out);
    } else if (type == "theme") {
        // Noted even when the variables turn out unchanged; only a change pays for a new sheet and
        // a step.
        shadow.set_theme_given();
        if (shadow.build_theme_variables(member_or_null(message, "theme"))) {
            rebuild_ua_sheet();
            end_step(false);
            report_viewport(out);
        }
    } else if (type == "policy") {
        const JsonValue* policy = member(message, "policy");
        // Strict is the default: only the exact text "compat" turns it off, and a missing or
        // malformed policy turns it on. Paint reports, in contrast, need an explicit true.
        strict_policy = !(policy && policy->is_string() && policy->as_string() == "compat");
        const JsonValue* reports_value = member(message, "paintReports");
        paint_reports = reports_value && reports_value->is_bool() && reports_value->as_bool();
        if (services_->set_policy) services_->set_policy(*this, strict_policy, paint_reports);
        if (services_->check_budgets) services_->check_budgets(*this);
    } else if (type == "listen") {
        // The list replaces the former one and is not merged with it; a message without "types"
        // leaves no listened type.
        events.listened_types.clear();
        const JsonValue* types = member(message, "types");
        if (types && types->is_array())
            for (const JsonValue& t : types->as_array())
                if (t.is_string()) events.listened_types.emplace(t.as_string());
        if (services_->apply_gesture_settings) services_->apply_gesture_settings(*this, message);
        listener_snapshot = events.listened_types;
    } else if (type == "arbitrate" || type == "preventDefault") {
        if (services_->apply_gesture_settings) services_->apply_gesture_settings(*this, message);
    } else if (type == "surface") {
        handle_surface(message, out);
    } else if (type == "safeArea" || type == "deviceSafeArea") {
        const JsonValue& inset = member_or_null(message, "inset");
        bool changed = type == "safeArea" ? shadow.set_content_safe_area(inset)
                                          : shadow.set_device_safe_area(inset);
        if (changed) {
            // The sheet is rebuilt before the step, so that the step lays out with the new insets.
            rebuild_ua_sheet();
            settle_size_change(out);
        }
    }
    if (reports) report_resizes(out);
    check_name_limit(names_at_start, bytes_at_start);
    apply_flag_rule(was_frozen, was_limited);
    send_updates(out, std::nullopt);
    if (channel_failed()) return glue::Outgoing{};
    return out;
}

void Renderer::freeze_page(std::string_view reason, bool fatal) {
    if (channel_failed()) return;
    auto [names_at_start, bytes_at_start] = open_name_step();
    const bool was_frozen = shadow.frozen();
    const bool was_limited = paint_limited;
    shadow.freeze(reason, fatal, tree_services_);
    // The badge and the dimming are part of the document text: a new
    // layout draws them.
    if (!was_frozen && shadow.frozen()) end_step(false);
    check_name_limit(names_at_start, bytes_at_start);
    apply_flag_rule(was_frozen, was_limited);
    // This call has no answer to fill, so whatever the update step adds to the messages is
    // discarded here.
    glue::Outgoing none;
    send_updates(none, std::nullopt);
}

}  // namespace renderer
