// Operation batches: the script side's document changes applied to the tree.
#include <algorithm>
#include <cmath>
#include <limits>

#include "widget/css/css.h"
#include "platform/cstd/cstd.h"
#include "widget/shadow/shadow_tree.h"

namespace shadow {

namespace {

using json::JsonValue;

// Takes a batch of JSON operations and applies them one by one to the shadow tree. A batch is
// first checked for length, then run in order, except that a canvas drawing from a canvas further
// down the batch pulls that one forward. Each operation has its text charged against the
// document's limits before it is dispatched by kind to a create, insert, attribute, style,
// property, call or canvas step. The steps share the running text estimate, the layout_dirty_ and
// patchable_ flags and the canvas map, and refused changes are mostly reported as violations while
// the batch goes on.
constexpr uint64_t kDocumentEstimateCap = 67108864;  // 64 MiB
constexpr uint64_t kMaxOperationText = 16777216;     // 16 MiB
constexpr uint64_t kMaxDocumentText = 50331648;      // 48 MiB
// Bounds the recursion of apply_in_dependency_order; an operation at this depth runs without
// pulling its sources forward.
constexpr uint32_t kMaxPullDepth = 64;

// "id", "parent", "before" and the canvas source "n": a number strictly
// between -2147483649 and 2147483648, truncated toward zero; anything else
// names no node.
int64_t read_id(const JsonValue* value) {
    if (value == nullptr || !value->is_number()) return 0;
    const double x = value->as_number();
    // Written as a negated test so that NaN, which fails both comparisons, is rejected too. A
    // value such as 0.7 passes and truncates to 0, which again names no node.
    if (!(x > -2147483649.0 && x < 2147483648.0)) return 0;
    return static_cast<int64_t>(std::trunc(x));
}

// The view points into the operation, so it must not outlive the batch. A missing key, a value
// that is not a string and an empty string all look the same to the caller.
std::string_view read_text(const JsonValue& op, std::string_view key) {
    const JsonValue* v = op.get(key);
    return v != nullptr && v->is_string() ? std::string_view(v->as_string()) : std::string_view();
}

const JsonValue& empty_array() {
    // Static, because read_array hands out a reference that has to stay valid after the call.
    static const JsonValue empty = JsonValue::make_array();
    return empty;
}

const JsonValue& read_array(const JsonValue& op, std::string_view key) {
    const JsonValue* v = op.get(key);
    return v != nullptr && v->is_array() ? *v : empty_array();
}

bool starts_with_on(std::string_view name) {
    // Setting bit 0x20 folds ASCII case, so "onclick", "ONCLICK" and a bare "on" all match.
    return name.size() >= 2 && (name[0] | 0x20) == 'o' && (name[1] | 0x20) == 'n';
}

// Counts the bytes an operation may add, whatever its kind, without looking at what it replaces.
// With name "id" and value "main" the answer is 2 + 4 = 6. Values that are not strings count as
// nothing here; apply_prop charges for the one it turns into text.
uint64_t incoming_text(const JsonValue& op) {
    uint64_t count = 0;
    for (const std::string_view key : {"data", "text", "name", "value"}) {
        const JsonValue* v = op.get(key);
        if (v != nullptr && v->is_string()) count += v->as_string().size();
    }
    const JsonValue* attrs = op.get("attrs");
    if (attrs != nullptr && attrs->is_array()) {
        for (const JsonValue& pair : attrs->as_array()) {
            if (!pair.is_array() || pair.as_array().empty()) continue;
            const JsonValue::Array& items = pair.as_array();
            if (items[0].is_string()) count += items[0].as_string().size();
            if (items.size() > 1 && items[1].is_string()) count += items[1].as_string().size();
        }
    }
    return count;
}

// The stored text that operation `op` (of `kind`, on `node`) replaces:
// what the budget's count leaves out, as the operation takes its place.
uint64_t replaced_text(std::string_view kind, const ShadowNode& node, const JsonValue& op) {
    auto styles_bytes = [&] {
        uint64_t bytes = 0;
        for (const NameValue& s : node.styles) bytes += s.first.size() + s.second.size();
        return bytes;
    };
    if (kind == "data" || kind == "css") return node.text.size();
    const JsonValue* raw = op.get("name");
    const std::string_view name = raw != nullptr && raw->is_string() ? raw->as_string() : "";
    if (kind == "attr") {
        // Inline style lives in node.styles rather than among the attributes, and writing the
        // attribute replaces the whole list, so all of its bytes count.
        if (name == "style") return styles_bytes();
        const std::string* value = node.attribute(name);
        return value != nullptr ? name.size() + value->size() : 0;
    }
    if (kind == "style") {
        // Mirrors the way set_style_op stores names: custom properties keep their case, others are
        // lowercase.
        const std::string lower =
            name.starts_with("--") ? std::string(name) : css::ascii_lowercase(name);
        for (const NameValue& s : node.styles)
            if (s.first == lower) return s.first.size() + s.second.size();
    }
    return 0;
}

// Approximates the number of rules by counting opening braces, so a wrapping rule counts as well:
// "@media print{a{}b{}}" weighs 3.
uint32_t rule_weight(std::string_view text) {
    return static_cast<uint32_t>(std::count(text.begin(), text.end(), '{'));
}

// The range is tested before the cast, because converting an out-of-range double to an integer is
// undefined. NaN gives 0 and the infinities give the two ends.
int32_t saturate_i32(double x) {
    if (std::isnan(x)) return 0;
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(x);
}

// The position of the first "canvas" operation of each canvas id.
std::unordered_map<int64_t, size_t> first_canvas_ops(const JsonValue::Array& ops) {
    std::unordered_map<int64_t, size_t> first;
    for (size_t i = 0; i < ops.size(); ++i) {
        if (read_text(ops[i], "op") != "canvas") continue;
        // try_emplace leaves an existing entry alone, so the earliest position wins.
        first.try_emplace(read_id(ops[i].get("id")), i);
    }
    return first;
}

}  // namespace

// Answers whether the batch was run, not whether every operation took effect. An oversized batch
// is refused whole and reported; a value that is not an array is refused silently.
bool ShadowTree::apply_ops_message(const JsonValue& ops, RendererServices& services,
                                   OutgoingMessages& out) {
    const size_t count = ops.is_array() ? ops.as_array().size() : 0;
    if (count > kMaxBatchOperations) {
        push_violation(out, "ops limit: " + std::to_string(count) + " operations in one batch");
        return false;
    }
    if (!ops.is_array()) return false;
    apply_batch(ops.as_array(), services, out);
    return true;
}

void ShadowTree::apply_batch(const JsonValue::Array& ops, RendererServices& services,
                             OutgoingMessages& out) {
    const std::unordered_map<int64_t, size_t> first = first_canvas_ops(ops);
    // With fewer than two canvas ids no canvas can wait for another, so the plain order is enough
    // and the bookkeeping is skipped.
    if (first.size() < 2) {
        for (const JsonValue& op : ops) apply_op(op, services, out);
        return;
    }
    std::vector<uint8_t> visited(ops.size(), 0);
    for (size_t i = 0; i < ops.size(); ++i) {
        apply_in_dependency_order(ops, i, 0, first, visited, services, out);
    }
}

// Runs the operation at position after the later ones it draws from. Take canvas 5 drawing from
// canvas 7, then an "attr" on 7, then the first "canvas" on 7: from position 0 the source is found
// at position 2, so the order becomes 1, 2, 0. Pulls go only to higher positions, so two canvases
// that draw from each other still end.
void ShadowTree::apply_in_dependency_order(const JsonValue::Array& ops, size_t position,
                                           uint32_t depth,
                                           const std::unordered_map<int64_t, size_t>& first,
                                           std::vector<uint8_t>& visited,
                                           RendererServices& services, OutgoingMessages& out) {
    if (visited[position]) return;
    // Marked before anything is pulled, and checked on entry, so that an operation run early is
    // not run again when the batch loop reaches its place.
    visited[position] = 1;
    const JsonValue& op = ops[position];
    const JsonValue* commands = op.get("cmds");
    if (depth < kMaxPullDepth && read_text(op, "op") == "canvas" && commands != nullptr &&
        commands->is_array()) {
        for (const JsonValue& command : commands->as_array()) {
            // A command is an array with the method name at position 1 and its first argument at
            // position 2; for drawImage that argument names the source canvas in "n".
            if (!command.is_array() || command.as_array().size() < 3) continue;
            const JsonValue::Array& parts = command.as_array();
            if (!parts[1].is_string() || parts[1].as_string() != "drawImage") continue;
            const JsonValue* source = parts[2].get("n");
            if (!parts[2].is_object() || source == nullptr || !source->is_number()) continue;
            const int64_t source_id = read_id(source);
            const auto it = first.find(source_id);
            // Only the first "canvas" operation of the source counts. If it stands earlier in the
            // batch, it needs no pulling.
            if (it == first.end() || it->second <= position || visited[it->second]) continue;
            const size_t end = it->second;
            for (size_t j = position + 1; j < end; ++j) {
                if (visited[j] || read_id(ops[j].get("id")) != source_id) continue;
                const std::string_view kind = read_text(ops[j], "op");
                // These two kinds create the source element and set its width and height, which
                // ensure_canvas reads when it makes the canvas. Other operations on the source
                // keep their place.
                if (kind == "attr" || kind == "el") {
                    apply_in_dependency_order(ops, j, depth + 1, first, visited, services, out);
                }
            }
            apply_in_dependency_order(ops, end, depth + 1, first, visited, services, out);
        }
    }
    apply_op(op, services, out);
}

void ShadowTree::apply_op(const JsonValue& op, RendererServices& services, OutgoingMessages& out) {
    const std::string_view kind = read_text(op, "op");
    const int64_t id = read_id(op.get("id"));
    // Once the tree has stopped, the rest of a batch has no effect.
    if (stopped_) return;

    const uint64_t incoming = incoming_text(op);
    // text_total_ is an estimate that grows with each operation and does not shrink when text is
    // replaced or removed. The guard keeps the unsigned subtraction from wrapping once the
    // estimate has passed the cap.
    const uint64_t room =
        text_total_ < kDocumentEstimateCap ? kDocumentEstimateCap - text_total_ : 0;
    if (incoming > room) {
        // The estimate may be far above the real size, so the text is counted again before giving
        // up. An operation that passes brings at most 16 MiB on top of at most 48 MiB, so the sum
        // stays within the 64 MiB cap.
        text_total_ = recount_text();
        if (incoming > kMaxOperationText || text_total_ > kMaxDocumentText) {
            stop_fatal("tree limit: " + std::to_string(text_total_) +
                           " bytes of text, attributes and styles, " + std::to_string(incoming) +
                           " more in one op",
                       "Document limit exceeded", services);
            return;
        }
    }
    text_total_ += incoming;
    // A full recount walks stored text, so it is made only when the estimate is over the limit and
    // has grown by more than an eighth of it since the last count. With a limit of 800 that means
    // more than 100 new bytes. The min keeps the difference from wrapping, and a limit of 0 turns
    // the budget off.
    if (text_budget_.limit != 0 && text_total_ > text_budget_.limit &&
        text_total_ - std::min(text_total_, counted_text_) > text_budget_.limit / 8) {
        const Found target = find(id);
        const uint64_t replaced =
            id != 0 && target.found ? replaced_text(kind, live_node(target.index), op) : 0;
        // The operation has not run yet, so the recount still holds the text it replaces. Swapping
        // 600 bytes for 600 others gives 600 + 600 - 600 = 600, not 1200. The min means a shorter
        // replacement is counted at the old size: 600 + 10 - 10 = 600.
        text_total_ = recount_text() + incoming - std::min(incoming, replaced);
        counted_text_ = text_total_;
        if (text_total_ > text_budget_.limit) {
            stop_fatal(text_budget_.detail, text_budget_.title, services);
            return;
        }
    }

    // Calls and canvas operations mark the layout themselves when they need to, and scroll offsets
    // do not touch it. The flag is set before the operation is checked, so one that turns out to
    // do nothing still sets it.
    if (kind != "canvas" && kind != "call") {
        const std::string_view prop = kind == "prop" ? read_text(op, "name") : std::string_view();
        if (prop != "scrollTop" && prop != "scrollLeft") layout_dirty_ = true;
    }

    // Creation comes before the lookup below, since a new id is not in the tree yet.
    if (kind == "el" || kind == "text" || kind == "comment") {
        if (id == 0) return;
        const std::string_view adopt_name =
            kind == "el" ? read_text(op, "adopt") : std::string_view();
        if (!adopt_name.empty()) {
            adopt(id, adopt_name, op, services);
        } else {
            create_node(kind, id, op, services, out);
        }
        return;
    }
    static constexpr std::string_view kKinds[] = {"ins",  "rm",  "attr", "rattr", "style",
                                                  "data", "css", "prop", "call",  "canvas"};
    // Filtering unknown kinds here lets the last else below stand for "canvas" alone.
    if (std::find(std::begin(kKinds), std::end(kKinds), kind) == std::end(kKinds)) return;
    const Found found = find(id);
    if (id == 0 || !found.found) return;
    const uint32_t index = found.index;

    if (kind == "ins") {
        insert(index, op, out);
    } else if (kind == "rm") {
        // Indexes 0, 1 and 2 are the html, head and body slots; they can be neither removed nor
        // moved.
        if (index <= 2) return;
        // Noted while the node is still linked, because its parent is needed for the note.
        note_text_change(live_node(index).parent, index);
        unlink(index);
        free_subtree(index, services);
    } else if (kind == "attr") {
        set_attribute_op(index, op, services, out);
    } else if (kind == "rattr") {
        // Only a change to an attached node clears patchable_; work on a detached subtree leaves
        // it as it is.
        if (is_attached(index)) patchable_ = false;
        const std::string_view name = read_text(op, "name");
        // The declarations are held apart from the attribute list, so they need clearing of their
        // own.
        if (name == "style") live_node_mut(index).styles.clear();
        live_node_mut(index).remove_attribute(name);
    } else if (kind == "style") {
        set_style_op(index, op, out);
    } else if (kind == "data") {
        ShadowNode& node = live_node_mut(index);
        if (node.kind == NodeKind::Element) return;
        const std::string_view data = read_text(op, "data");
        // Text nodes are charged with the old and the new text, and a refusal keeps the old one.
        // Comments are not charged here.
        if (node.kind == NodeKind::Text && !charge_text(node.text, data)) {
            push_violation(out, "text limit");
            return;
        }
        note_text_change(node.parent, index);
        live_node_mut(index).text.assign(data);
    } else if (kind == "css") {
        if (is_attached(index)) patchable_ = false;
        ShadowNode& node = live_node_mut(index);
        if (node.kind != NodeKind::Element || node.tag != "style") return;
        const std::string_view text = read_text(op, "text");
        // The sheet's old weight is taken out before the new one goes in: with 100 rules in total,
        // replacing a sheet of 10 by one of 5 gives 95.
        const uint32_t total = style_rule_count_ - rule_weight(node.text) + rule_weight(text);
        // The second condition lets a sheet be replaced by one of equal or lower weight even when
        // the total is already over the limit.
        if (total > kMaxStyleRules && total > style_rule_count_) {
            push_violation(out, "stylesheet limit");
            return;
        }
        style_rule_count_ = total;
        node.text.assign(text);
    } else if (kind == "prop") {
        apply_prop(index, op, services, out);
    } else if (kind == "call") {
        apply_call(index, op, services, out);
    } else {
        apply_canvas(index, op, services);
    }
}

// Makes a node that has no parent until an "ins" operation places it. An id already in use, or a
// full id table, ends the call without a violation.
void ShadowTree::create_node(std::string_view kind, int64_t id, const JsonValue& op,
                             RendererServices& services, OutgoingMessages& out) {
    if (find(id).found || ids_.size() >= kMaxCreatedNodes) return;
    ShadowNode node;
    if (kind == "text") {
        const std::string_view data = read_text(op, "data");
        if (!charge_text({}, data)) {
            push_violation(out, "text limit");
            return;
        }
        node.kind = NodeKind::Text;
        node.text.assign(data);
        insert_node(id, std::move(node), services);
        return;
    }
    if (kind == "comment") {
        node.kind = NodeKind::Comment;
        node.text.assign(read_text(op, "data"));
        insert_node(id, std::move(node), services);
        return;
    }
    const std::string_view tag = read_text(op, "tag");
    if (!css::is_valid_tag_name(tag)) {
        push_violation(out, "element name");
        return;
    }
    node.tag = css::ascii_lowercase(tag);
    node.svg = read_text(op, "ns") == "svg";
    // Worked out now because node is moved into the tree before the answer is used.
    const bool image = node.tag == "img" && !node.svg;
    std::optional<std::string> style;
    for (const JsonValue& pair : read_array(op, "attrs").as_array()) {
        if (!pair.is_array() || pair.as_array().size() < 2) continue;
        const JsonValue::Array& items = pair.as_array();
        if (!items[0].is_string() || !items[1].is_string()) continue;
        std::string_view name = items[0].as_string();
        // Such names are skipped silently here, while set_attribute_op reports them as a
        // violation.
        if (starts_with_on(name)) continue;
        if (name == "style") {
            // Held back until the node has an index, which set_inline_style needs. If the list
            // repeats the name, the last value wins.
            style = items[1].as_string();
            continue;
        }
        // Pairs past the limit are dropped, and the element is still created.
        if (node.attributes.size() < kMaxAttributes) {
            node.attributes.emplace_back(name, items[1].as_string());
        }
    }
    const uint32_t index = insert_node(id, std::move(node), services);
    if (style) set_inline_style(index, *style);
    if (image) images_.push_back(id);
}

// Ties a script id to one of the three fixed root slots in place of creating an element.
void ShadowTree::adopt(int64_t id, std::string_view adopt_name, const JsonValue& op,
                       RendererServices& services) {
    uint32_t slot;
    if (adopt_name == "html") {
        slot = 0;
    } else if (adopt_name == "head") {
        slot = 1;
    } else if (adopt_name == "body") {
        slot = 2;
    } else {
        return;
    }
    const Found found = find(id);
    // An id that already names another node is left alone; adopting the same slot again under its
    // own id goes through.
    if (found.found && found.index != slot) return;
    patchable_ = false;
    adopt_root(id, slot, read_array(op, "attrs"), services);
}

// Moves a node under a new parent. The node is unlinked first, so each later refusal (no parent, a
// parent that is not an element, a cycle, too much depth) leaves it detached rather than in its
// old place.
void ShadowTree::insert(uint32_t index, const JsonValue& op, OutgoingMessages& out) {
    if (index <= 2) return;
    note_text_change(live_node(index).parent, index);
    unlink(index);
    const int64_t parent_id = read_id(op.get("parent"));
    if (parent_id == 0) return;
    const Found parent = find(parent_id);
    if (!parent.found || live_node(parent.index).kind != NodeKind::Element) return;
    note_text_change(parent.index, index);
    // Counts the parent and all of its ancestors while looking for the node itself among them; a
    // parent with two ancestors gives 3.
    uint32_t chain = 0;
    for (std::optional<uint32_t> at = parent.index; at; at = live_node(*at).parent) {
        if (*at == index) return;  // under its own descendant: no cycle is made
        ++chain;
    }
    const uint32_t height = live_node(index).height;
    // The moved subtree's own height is included, so a deep subtree built while detached is held
    // to the same limit. The sum is made in 64 bits so that it cannot wrap.
    if (uint64_t{chain} + 1 + height > kMaxDepth + 1) {
        push_violation(out, "tree depth");
        return;
    }
    ChildList& children = live_node_mut(parent.index).children;
    const Found before = find(read_id(op.get("before")));
    auto at = children.end();
    // The reference node counts only if it is another node and a child of this parent; otherwise
    // the node is appended.
    if (before.found && before.index != index && live_node(before.index).parent == parent.index) {
        at = std::find(children.begin(), children.end(), before.index);
    }
    link(index, parent.index, at);
}

void ShadowTree::set_attribute_op(uint32_t index, const JsonValue& op, RendererServices& services,
                                  OutgoingMessages& out) {
    const std::string_view name = read_text(op, "name");
    if (starts_with_on(name) || !css::is_valid_attribute_name(name)) {
        // The detail holds at most 64 bytes of the name, cut back to the
        // start of a character so that it stays valid text.
        size_t cut = std::min<size_t>(name.size(), 64);
        if (cut < name.size()) {
            while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        }
        push_violation(out, "attribute " + std::string(name.substr(0, cut)));
        return;
    }
    ShadowNode& node = live_node_mut(index);
    // The limit holds for new names only. An existing attribute can still be changed on a full
    // element.
    if (name != "style" && node.attributes.size() >= kMaxAttributes &&
        node.attribute(name) == nullptr) {
        push_violation(out, "attribute count");
        return;
    }
    note_attribute_change(index, css::ascii_lowercase(name));
    const std::string_view value = read_text(op, "value");
    if (name == "style") {
        set_inline_style(index, value);
        return;
    }
    // Creation appends pairs as they come, so a name can be present twice; each copy gets the new
    // value.
    bool matched = false;
    for (NameValue& a : node.attributes) {
        if (a.first == name) {
            a.second.assign(value);
            matched = true;
        }
    }
    if (!matched) node.attributes.emplace_back(std::string(name), std::string(value));
    // Queued for each change of the source, so the list may hold the same id more than once.
    if (node.tag == "img" && !node.svg && name == "src") images_.push_back(node.id);
    if (node.tag == "canvas" && (name == "width" || name == "height")) {
        const auto canvas = canvases_.find(node.id);
        if (canvas == canvases_.end()) return;
        // Keeps the low 32 bits of the parsed number and turns negative results into 0:
        // "4294967297" becomes 1, "2147483648" becomes 0.
        int32_t side = static_cast<int32_t>(static_cast<uint32_t>(cstd::strtoll(value).value));
        if (side < 0) side = 0;
        // The state is out of the map while it is resized, so canvas_pixels_left is given a map
        // holding the other canvases only. It must be put back afterwards, or the canvas would be
        // lost.
        CanvasState state = std::move(canvas->second);
        canvases_.erase(canvas);
        // The side that was not written keeps its current size.
        const int32_t width = name == "width" ? side : state.width;
        const int32_t height = name == "height" ? side : state.height;
        DrawingRecords records;
        if (services.canvas_resize) {
            services.canvas_resize(services.context, state, width, height,
                                   canvas_pixels_left(canvases_, state.number), records);
        }
        if (!records.empty() && services.send_records) {
            services.send_records(services.context, std::move(records));
        }
        canvases_.emplace(node.id, std::move(state));
    }
}

// Stores, replaces or removes one inline declaration. A violation leaves the list as it was.
void ShadowTree::set_style_op(uint32_t index, const JsonValue& op, OutgoingMessages& out) {
    const std::string_view raw = read_text(op, "name");
    const std::string name = raw.starts_with("--") ? std::string(raw) : css::ascii_lowercase(raw);
    if (!css::is_valid_ident(name)) {
        push_violation(out, "property name");
        return;
    }
    // Dropped without a violation on the html slot; on other elements the same name is stored like
    // any property.
    if (index == 0 && css::is_theme_variable(name)) return;
    note_attribute_change(index, "style");
    std::string value(read_text(op, "value"));
    const JsonValue* important = op.get("important");
    // An empty value gets no suffix, because empty is what asks for removal below.
    if (important != nullptr && important->is_bool() && important->as_bool() && !value.empty()) {
        value += " !important";
        text_total_ += 11;  // the suffix is stored text the estimate has not seen
    }
    std::vector<NameValue>& styles = live_node_mut(index).styles;
    const auto existing = std::find_if(styles.begin(), styles.end(),
                                       [&](const NameValue& s) { return s.first == name; });
    if (value.empty()) {
        if (existing != styles.end()) styles.erase(existing);
        return;
    }
    // Replacing in place keeps the declaration's position, and works even when the list is full.
    if (existing != styles.end()) {
        existing->second = std::move(value);
    } else if (styles.size() >= kMaxDeclarations) {
        push_violation(out, "declaration count");
    } else {
        styles.emplace_back(name, std::move(value));
    }
}

void ShadowTree::apply_prop(uint32_t index, const JsonValue& op, RendererServices& services,
                            OutgoingMessages& out) {
    const std::string_view name = read_text(op, "name");
    const JsonValue* raw = op.get("value");
    const bool attached = is_attached(index);
    if (name == "value") {
        std::string value;
        if (raw != nullptr && raw->is_string()) {
            value = raw->as_string();
        } else if (raw != nullptr && !raw->is_null()) {
            // Numbers, booleans and other JSON values are stored as their JSON text, which
            // incoming_text did not count: 42 adds 2 bytes. Null and a missing value give an empty
            // string.
            value = json::to_string(*raw);
            text_total_ += value.size();
        }
        ShadowNode& node = live_node_mut(index);
        // A textarea keeps its value as the node's own text, other elements as an attribute.
        if (node.tag == "textarea") {
            if (!charge_text(node.text, value)) {
                push_violation(out, "text limit");
                return;
            }
            // Child nodes are dropped in favour of the text, which clears patchable_, attached or
            // not. With no children the change is just recorded by id for an attached node.
            if (!node.children.empty()) {
                patchable_ = false;
            } else if (attached) {
                changed_texts_[node.id] = index;
            }
            detach_children(index);
            live_node_mut(index).text = value;
        } else {
            note_attribute_change(index, "value");
            live_node_mut(index).set_attribute("value", value);
        }
        // Comes after the tree holds the new value; a refused text returns earlier, so the
        // callback does not hear of it.
        if (services.sync_focused_value) {
            services.sync_focused_value(services.context, live_node(index).id, value);
        }
        return;
    }
    if (name == "checked" || name == "selected" || name == "indeterminate") {
        if (attached) patchable_ = false;
        ShadowNode& node = live_node_mut(index);
        // Presence of the attribute stands for true, with an empty value. Only a JSON true sets
        // it; 1 or "true" removes it like false does.
        if (raw != nullptr && raw->is_bool() && raw->as_bool()) {
            if (node.attribute(name) == nullptr) text_total_ += name.size();
            node.set_attribute(name, "");
        } else {
            node.remove_attribute(name);
        }
        return;
    }
    if (name == "selectedIndex") {
        if (attached) patchable_ = false;
        // A missing value or one that is not a number becomes -1, which matches no option and so
        // clears the selection.
        const int32_t wanted =
            raw != nullptr && raw->is_number() ? saturate_i32(raw->as_number()) : -1;
        int32_t count = 0;
        for (const uint32_t child : live_node(index).children) {
            ShadowNode& option = live_node_mut(child);
            // The index counts direct option children only. With an option, a comment and an
            // option, index 1 selects the last of them.
            if (option.tag != "option") continue;
            option.remove_selected();
            if (count == wanted) {
                option.attributes.emplace_back("selected", "");
                // The length of "selected", which the estimate has not seen.
                text_total_ += 8;
            }
            ++count;
        }
    }
}

void ShadowTree::apply_call(uint32_t index, const JsonValue& op, RendererServices& services,
                            OutgoingMessages& out) {
    const std::string_view method = read_text(op, "method");
    // All three methods come down to the "open" attribute, and a node that already has it is left
    // untouched.
    if (method == "show" || method == "showModal" || method == "showPopover") {
        ShadowNode& node = live_node_mut(index);
        if (node.attribute("open") != nullptr) return;
        node.attributes.emplace_back("open", "");
        text_total_ += 4;
        // apply_op does not mark the layout for calls, so it is done here and in the closing
        // branch.
        layout_dirty_ = true;
        if (is_attached(index)) patchable_ = false;
        return;
    }
    if (method == "close" || method == "hidePopover") {
        live_node_mut(index).remove_attribute("open");
        layout_dirty_ = true;
        if (is_attached(index)) patchable_ = false;
        return;
    }
    // Any other method goes to the callback, with a default JSON value when "args" is missing.
    if (services.call_method) {
        const JsonValue* args = op.get("args");
        static const JsonValue null_args;
        services.call_method(services.context, *this, live_node(index).id, method,
                             args != nullptr ? *args : null_args, out);
    }
}

// Creates the canvas state on first use, sized from the element's attributes with 300 by 150 as
// the fallback. Answers false, changing nothing, when the map is full or no creator is set.
bool ShadowTree::ensure_canvas(uint32_t index, RendererServices& services) {
    const int64_t id = live_node(index).id;
    if (canvases_.contains(id)) return true;
    if (canvases_.size() >= kMaxCanvases || services.canvas_create == nullptr) return false;
    DrawingRecords records;
    CanvasState state =
        services.canvas_create(services.context, id, attribute_int(index, "width", 300),
                               attribute_int(index, "height", 150), records);
    canvases_.emplace(id, std::move(state));
    if (!records.empty() && services.send_records) {
        services.send_records(services.context, std::move(records));
    }
    return true;
}

void ShadowTree::run_canvas_commands(int64_t id, const JsonValue& commands,
                                     RendererServices& services) {
    if (services.flush_cache) services.flush_cache(services.context);
    const auto it = canvases_.find(id);
    if (it == canvases_.end()) return;
    // The state is moved out so that the callback works on a local copy while it also gets the
    // tree, and is put back on the way out.
    CanvasState state = std::move(it->second);
    canvases_.erase(it);
    DrawingRecords records;
    std::vector<std::string> violations;
    if (services.canvas_run) {
        // Describes the canvas that is missing from the map during the run. Its pointers refer to
        // the local state, so they are valid only until this block ends.
        const CanvasInUse in_use{true, id, state.number, &state.width, &state.height};
        services.canvas_run(services.context, *this, state, in_use, commands, records, violations);
    }
    for (std::string& v : violations) violation_details_.push_back(std::move(v));
    // Read before the state is moved back into the map, as it is needed for the notification
    // below.
    const uint32_t handle = state.handle;
    canvases_.emplace(id, std::move(state));
    // The canvas is back in the map before the records go out, and a run that drew nothing sends
    // and marks nothing.
    if (!records.empty()) {
        if (services.send_records) services.send_records(services.context, std::move(records));
        if (services.mark_canvas_changed) services.mark_canvas_changed(services.context, handle);
    }
}

void ShadowTree::apply_canvas(uint32_t index, const JsonValue& op, RendererServices& services) {
    const ShadowNode& node = live_node(index);
    if (node.kind != NodeKind::Element || node.tag != "canvas" || node.svg) return;
    const int64_t id = node.id;
    // Stays empty when the canvas does not exist yet, which the comparison at the end treats as a
    // change of size.
    std::optional<std::pair<int32_t, int32_t>> before;
    if (auto it = canvases_.find(id); it != canvases_.end()) {
        before.emplace(it->second.width, it->second.height);
    }
    if (!ensure_canvas(index, services)) return;
    run_canvas_commands(id, read_array(op, "cmds"), services);
    const CanvasState& state = canvases_.at(id);
    // Commands that only draw leave the layout alone. A new canvas or a new size marks it dirty
    // and is noted as a change of "src".
    if (!before || before->first != state.width || before->second != state.height) {
        layout_dirty_ = true;
        note_attribute_change(index, "src");
    }
}

}  // namespace shadow
