/*
 * Keeps the nodes of a shadow document in an array of slots and maintains all that hangs on them:
 * ids, parent links, subtree heights, text and rule counters, canvases and the record of changes.
 * Slots 0 to 2 are html, head and body and are not freed; created nodes take higher slots, which
 * are reused. Nodes refer to one another by slot, while ids reach a slot through one map for
 * created nodes and another for adopted roots. Links go through link and unlink, which carry
 * height changes upwards, and a node is unlinked before its subtree is freed. check_consistency
 * spells out these rules.
 */
#include <algorithm>
#include <string>

#include "platform/system/fatal.h"
#include "platform/system/random.h"
#include "widget/css/css.h"
#include "platform/cstd/cstd.h"
#include "widget/shadow/shadow_tree.h"

namespace shadow {

// Names are compared exactly, so the caller settles their case. If a name occurs twice, the first
// entry is changed, which is also the one attribute() finds. No limit on the count is applied
// here.
void ShadowNode::set_attribute(std::string_view name, std::string_view value) {
    for (NameValue& a : attributes) {
        if (a.first == name) {
            a.second.assign(value);
            return;
        }
    }
    attributes.emplace_back(std::string(name), std::string(value));
}

void ShadowNode::remove_attribute(std::string_view name) {
    std::erase_if(attributes, [&](const NameValue& a) { return a.first == name; });
}

// The pointer leads into the attribute list and becomes invalid when that list changes. Null means
// there is no such attribute, as opposed to an empty value.
const std::string* ShadowNode::attribute(std::string_view name) const {
    for (const NameValue& a : attributes) {
        if (a.first == name) return &a.second;
    }
    return nullptr;
}

// Estimates how many pieces a text breaks into: one for each stretch of blank or non-blank bytes,
// plus one for each character of three or four UTF-8 bytes. "ab cd" weighs 3. A two-byte letter
// starts below 0xE0 and adds nothing.
uint32_t text_run_weight(std::string_view text) {
    uint32_t weight = 0;
    bool previous_blank = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Control characters such as tab and newline count as blanks along with the space.
        const bool blank = c < 0x21;
        if (i == 0 || blank != previous_blank) ++weight;
        if (c >= 0xE0) ++weight;
        previous_blank = blank;
    }
    return weight;
}

ShadowTree::KeyedHash::KeyedHash() {
    uint64_t keys[2] = {0x9e3779b97f4a7c15u, 0xc2b2ae3d27d4eb4fu};
    uint64_t fresh[2];
    // Mixes fresh random bits into fixed constants, so ids fall into different buckets in
    // different maps. If no random bytes are to be had, the constants alone serve as keys.
    if (platform::random_bytes(reinterpret_cast<uint8_t*>(fresh), sizeof fresh)) {
        keys[0] ^= fresh[0];
        keys[1] ^= fresh[1];
    }
    k0 = keys[0];
    // An odd factor can be undone modulo 2 to the 64, so multiplying by it does not make two
    // different ids equal.
    k1 = keys[1] | 1;
}

// Each step can be reversed, so different ids give different 64-bit results; two can only meet
// where the table shortens the value to a bucket.
size_t ShadowTree::KeyedHash::operator()(int64_t id) const {
    uint64_t x = static_cast<uint64_t>(id) ^ k0;
    x ^= x >> 32;
    x *= k1;
    x ^= x >> 29;
    x *= 0xbf58476d1ce4e5b9u;
    x ^= x >> 32;
    return static_cast<size_t>(x);
}

// Sets up the roots in fixed slots. Other methods rely on these numbers: an index above 2 means a
// created node. The roots have no id until adopt_root gives them one.
ShadowTree::ShadowTree() {
    const char* tags[3] = {"html", "head", "body"};
    nodes_.resize(3);
    for (uint32_t i = 0; i < 3; ++i) {
        nodes_[i].live = true;
        nodes_[i].tag = tags[i];
    }
    nodes_[1].parent = 0;
    nodes_[2].parent = 0;
    nodes_[0].children = {1, 2};
    // Heights are kept as counts: html has two children of height 1, hence its own height of 2.
    nodes_[0].child_heights = {{1, 2}};
    nodes_[0].height = 2;
    // Both calls rebuild the root's combined list. The theme part is still empty at the first, and
    // the second completes it.
    update_safe_area_variables();
    json::JsonValue light = json::JsonValue::make_object();
    light.insert_str("colorScheme", "light");
    build_theme_variables(light);
}

std::optional<uint32_t> ShadowTree::lookup(const IdMap& map, int64_t id) const {
    const auto it = map.find(id);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

// Created nodes are looked up before roots. The order has no effect on the result as long as an id
// is in one map at most, which adopt_root sees to.
ShadowTree::Found ShadowTree::find(int64_t id) const {
    if (auto index = lookup(ids_, id)) return {true, *index};
    if (auto index = lookup(root_ids_, id)) return {true, *index};
    return {};
}

// A wrong or freed index ends the program here, so callers need no check of their own but must
// pass a live slot.
const ShadowNode& ShadowTree::live_node(uint32_t index) const {
    if (index >= nodes_.size() || !nodes_[index].live) {
        platform::fatal_stop("shadow tree: a live node");
    }
    return nodes_[index];
}

// The reference points into the slot array. It must not be kept across insert_node, which may grow
// the array and move the nodes.
ShadowNode& ShadowTree::live_node_mut(uint32_t index) {
    if (index >= nodes_.size() || !nodes_[index].live) {
        platform::fatal_stop("shadow tree: a live node");
    }
    return nodes_[index];
}

// Climbs the parents until it reaches html or a node without one. A created node that was not
// inserted, and whatever hangs below it, is detached.
bool ShadowTree::is_attached(uint32_t index) const {
    // Chains are at most a little over 1024 nodes long, and insertion makes
    // no cycles.
    while (index != 0) {
        const ShadowNode& node = live_node(index);
        if (!node.parent) return false;
        index = *node.parent;
    }
    return true;
}

// Starts at the node's parent, so a node does not count as its own descendant. An unknown node id
// gives false.
bool ShadowTree::is_descendant_of(int64_t ancestor_id, int64_t node_id) const {
    // html, head and body may still hold id 0: no node has ancestor 0.
    if (ancestor_id == 0) return false;
    const Found f = find(node_id);
    if (!f.found) return false;
    std::optional<uint32_t> at = live_node(f.index).parent;
    while (at) {
        const ShadowNode& node = live_node(*at);
        if (node.id == ancestor_id) return true;
        at = node.parent;
    }
    return false;
}

// Overwriting the node also clears its live flag, so a stale index is caught by live_node. The id
// map and the parent's child list are not touched; the caller has to have dealt with both.
void ShadowTree::release_slot(uint32_t index) {
    nodes_[index] = ShadowNode{};
    free_slots_.push_back(index);
}

uint32_t ShadowTree::insert_node(int64_t id, ShadowNode node, RendererServices& services) {
    // An id already in use is replaced along with its whole subtree. Unlinking has to come first,
    // since free_subtree does not tell the parent of the node it starts from.
    if (auto old = lookup(ids_, id); old && *old > 2) {
        unlink(*old);
        free_subtree(*old, services);
    }
    node.live = true;
    node.id = id;
    uint32_t index;
    // Slots are taken from the end of the free list, so the array grows only when no slot is free.
    if (!free_slots_.empty()) {
        index = free_slots_.back();
        free_slots_.pop_back();
        nodes_[index] = std::move(node);
    } else {
        index = static_cast<uint32_t>(nodes_.size());
        nodes_.push_back(std::move(node));
    }
    ids_[id] = index;
    return index;
}

void ShadowTree::adopt_root(int64_t id, uint32_t root_slot, const json::JsonValue& attributes,
                            RendererServices& services) {
    ShadowNode& root = live_node_mut(root_slot);
    // The root gives up its previous id, so a lookup of that id no longer finds it.
    if (root.id != 0 && root.id != id) root_ids_.erase(root.id);
    root.id = id;
    // If the id named a created node, that node goes with its subtree. This happens before the id
    // enters the root map, so it is not in both maps at once.
    if (auto other = lookup(ids_, id)) {
        if (*other > 2) {
            unlink(*other);
            free_subtree(*other, services);
        } else {
            ids_.erase(id);
        }
    }
    root_ids_[id] = root_slot;
    if (!attributes.is_array()) return;
    for (const json::JsonValue& pair : attributes.as_array()) {
        // A malformed entry is skipped on its own and the ones after it are still read.
        if (!pair.is_array() || pair.as_array().size() < 2) continue;
        const json::JsonValue& name_value = pair.as_array()[0];
        const json::JsonValue& value_value = pair.as_array()[1];
        if (!name_value.is_string() || !value_value.is_string()) continue;
        std::string_view name = name_value.as_string();
        std::string_view value = value_value.as_string();
        // Setting bit 0x20 lowers an ASCII letter, so "OnLoad" is dropped like "onclick". The test
        // looks at two letters, and a name such as "one" goes too.
        if (name.size() >= 2 && (name[0] | 0x20) == 'o' && (name[1] | 0x20) == 'n') continue;
        if (name == "style") {
            set_inline_style(root_slot, value);
            continue;
        }
        ShadowNode& node = live_node_mut(root_slot);
        bool matched = false;
        for (NameValue& a : node.attributes) {
            if (a.first == name) {
                a.second = value;
                matched = true;
            }
        }
        // The limit holds back new names only; a name already there can still be given a new
        // value.
        if (!matched && node.attributes.size() < kMaxAttributes) {
            node.attributes.emplace_back(name, value);
        }
    }
}

// Tells an ancestor that one child's height changed from removed to added, where 0 means no child
// on that side, and climbs for as long as heights change. If a parent with one leaf has height 2
// and gains a child of height 3, its counts become one 1 and one 3 and its height 4; the
// grandparent then swaps a 2 for a 4.
void ShadowTree::propagate_height(std::optional<uint32_t> at, uint32_t removed, uint32_t added) {
    while (at) {
        ShadowNode& node = live_node_mut(*at);
        if (removed != 0) {
            const auto it = node.child_heights.find(removed);
            // A height that is not on record means the counts no longer match the tree, and later
            // heights would be wrong, so the program stops.
            if (it == node.child_heights.end()) platform::fatal_stop("shadow tree: a child height");
            if (--it->second == 0) node.child_heights.erase(it);
        }
        if (added != 0) ++node.child_heights[added];
        // The map is sorted, so its last key is the tallest child. A node without children has
        // height 1.
        const uint32_t height =
            node.child_heights.empty() ? 1 : node.child_heights.rbegin()->first + 1;
        // An unchanged height means nothing above can change either, so most of a deep chain is
        // often spared.
        if (height == node.height) return;
        removed = node.height;
        added = height;
        node.height = height;
        at = node.parent;
    }
}

ChildList::iterator ChildList::insert(iterator at, uint32_t child) {
    // Slots left in front by earlier removals are refilled, so a child put back at the front moves
    // no others.
    if (at == begin() && start_ > 0) {
        items_[--start_] = child;
        return begin();
    }
    return items_.insert(at, child);
}

// Removes one child and keeps the order of the rest. The two ends are tried first because they
// need no search. The result is false if the child is not in the list.
bool ChildList::remove(uint32_t child) {
    if (empty()) return false;
    if (items_[start_] == child) {
        ++start_;
        // The removed slots are given back once they are the larger part.
        if (empty()) {
            clear();
        } else if (start_ > size()) {
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(start_));
            start_ = 0;
        }
        return true;
    }
    if (items_.back() == child) {
        items_.pop_back();
        // The list can be empty while dead slots remain in front, so it is cleared completely.
        if (empty()) clear();
        return true;
    }
    const auto it = std::find(begin(), end(), child);
    if (it == end()) return false;
    items_.erase(it);
    return true;
}

// The node must be detached, since its parent is overwritten without leaving the old one's list.
// The position has to belong to the new parent's list. Cycles and depth are not checked here.
void ShadowTree::link(uint32_t index, uint32_t parent, ChildList::iterator position) {
    ShadowNode& node = live_node_mut(index);
    node.parent = parent;
    live_node_mut(parent).children.insert(position, index);
    propagate_height(parent, 0, node.height);
}

// Takes the node out of its parent and leaves its own subtree together. For a node without a
// parent it does nothing, so callers need not ask first.
void ShadowTree::unlink(uint32_t index) {
    ShadowNode& node = live_node_mut(index);
    if (!node.parent) return;
    const uint32_t parent = *node.parent;
    live_node_mut(parent).children.remove(index);
    node.parent.reset();
    // The node's own height is unchanged, so it is what the parent's counts have on record for it.
    propagate_height(parent, node.height, 0);
}

// Cuts off all children at once. One height change from the old value to 1 goes upwards, where
// unlinking child by child would search and climb for each.
void ShadowTree::detach_children(uint32_t index) {
    ShadowNode& node = live_node_mut(index);
    const ChildList children = std::move(node.children);
    // A moved-from list has no promised contents, so it is emptied explicitly.
    node.children.clear();
    node.child_heights.clear();
    for (const uint32_t child : children) live_node_mut(child).parent.reset();
    const uint32_t old_height = live_node(index).height;
    live_node_mut(index).height = 1;
    if (old_height != 1) propagate_height(live_node(index).parent, old_height, 1);
}

// Frees a node and everything below it, parents before children. The starting node must already be
// unlinked, or its parent would keep an index to a freed slot.
void ShadowTree::free_subtree(uint32_t index, RendererServices& services) {
    // Iterative, so that no depth of the subtree reaches the machine stack.
    std::vector<uint32_t> pending{index};
    while (!pending.empty()) {
        const uint32_t at = pending.back();
        pending.pop_back();
        ShadowNode& node = live_node_mut(at);
        if (auto canvas = canvases_.find(node.id); canvas != canvases_.end()) {
            if (services.release_canvas)
                services.release_canvas(services.context, canvas->second.handle);
            canvases_.erase(canvas);
        }
        if (services.forget_node) services.forget_node(services.context, node.id);
        if (node.kind == NodeKind::Text || node.tag == "textarea") {
            // The counters are unsigned, so text is taken off only if it is covered by them;
            // otherwise they would wrap to huge values.
            if (node.text.size() <= text_bytes_ && text_run_weight(node.text) <= text_runs_) {
                charge_text(node.text, {});
            }
        }
        if (node.tag == "style") {
            // The number of opening braces serves as the rule count. It has to be counted the same
            // way wherever the counter is raised or checked.
            const auto rules =
                static_cast<uint32_t>(std::count(node.text.begin(), node.text.end(), '{'));
            style_rule_count_ = rules <= style_rule_count_ ? style_rule_count_ - rules : 0;
        }
        // Taken out of the node before its slot is wiped further down. Pushing the children in
        // reverse makes the first child come off the stack first.
        ChildList children = std::move(node.children);
        node.children.clear();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            live_node_mut(*it).parent.reset();
            pending.push_back(*it);
        }
        // Copied, because releasing the slot overwrites the node this reference leads to.
        const int64_t id = node.id;
        if (auto mapped = lookup(ids_, id)) {
            ids_.erase(id);
            if (*mapped > 2) release_slot(*mapped);
        }
    }
}

// Moves the counters from an old text to a new one. Old text must have been charged before, as the
// differences are unsigned. A result over a limit is refused only if it is also a rise, so text
// can still be shortened there. Both checks come before either counter is written, so a refusal
// changes nothing.
bool ShadowTree::charge_text(std::string_view old_text, std::string_view new_text) {
    const uint32_t new_bytes = text_bytes_ + static_cast<uint32_t>(new_text.size()) -
                               static_cast<uint32_t>(old_text.size());
    const uint32_t new_runs = text_runs_ + text_run_weight(new_text) - text_run_weight(old_text);
    if (new_bytes >= kMaxTextBytes + 1 && new_bytes > text_bytes_) return false;
    if (new_runs >= kMaxTextRuns + 1 && new_runs > text_runs_) return false;
    text_bytes_ = new_bytes;
    text_runs_ = new_runs;
    return true;
}

// Replaces the node's declarations altogether. The important flag is put back into the value as
// text, since the list holds plain pairs. Beyond the limit the rest is dropped and the first ones
// stay.
void ShadowTree::set_inline_style(uint32_t index, std::string_view style_text) {
    ShadowNode& node = live_node_mut(index);
    node.styles.clear();
    for (css::Declaration& d : css::split_declarations(style_text)) {
        if (node.styles.size() >= kMaxDeclarations) break;
        if (d.important) d.value += " !important";
        node.styles.emplace_back(std::move(d.name), std::move(d.value));
    }
}

// Takes the first attribute of that name whose trimmed value begins with a digit. "-5", an empty
// value or a word is passed over, and if no other entry fits, the fallback is returned.
int32_t ShadowTree::attribute_int(uint32_t index, std::string_view name, int32_t fallback) const {
    for (const NameValue& a : live_node(index).attributes) {
        if (a.first != name) continue;
        const std::string_view value = css::trim_view(a.second);
        if (!value.empty() && css::is_ascii_digit(static_cast<unsigned char>(value[0]))) {
            return static_cast<int32_t>(cstd::strtoll(value).value);
        }
    }
    return fallback;
}

void ShadowTree::note_focus_change(uint32_t index) {
    patchable_ = false;
    note_attribute_change(index, "style");
    layout_dirty_ = true;
    relayout_pending_ = true;
}

// Records an attribute change for a later patch, or gives up patching if the patch cannot carry
// it. Once patchable_ is false nothing more is recorded until take_changes starts over.
void ShadowTree::note_attribute_change(uint32_t index, std::string_view lower_name) {
    if (!patchable_) return;
    // A detached node is not part of the page, so its change needs no record.
    if (index != 0 && !is_attached(index)) return;
    const ShadowNode& node = live_node(index);
    if (node.kind != NodeKind::Element) {
        patchable_ = false;
        return;
    }
    if (lower_name != "src" && lower_name != "class" && lower_name != "style" && !node.svg) {
        patchable_ = false;
        return;
    }
    // An element already on record keeps its entry, and the names gather in a set: setting class
    // twice is one change.
    auto& entry =
        changed_elements_.try_emplace(node.id, index, std::set<std::string>{}).first->second;
    entry.second.emplace(lower_name);
}

void ShadowTree::note_text_change(std::optional<uint32_t> parent, uint32_t index) {
    if (!parent || !patchable_) return;
    if (*parent != 0 && !is_attached(*parent)) return;
    if (live_node(index).kind != NodeKind::Text) {
        patchable_ = false;
        return;
    }
    // The parent is recorded, not the text node, so several changed texts under one parent become
    // a single entry.
    changed_texts_[live_node(*parent).id] = *parent;
}

// The first call wins; later ones add neither a detail nor a title. If the tree was frozen before
// without being stopped, its reason stays and the events are not cleared again, but the detail is
// still recorded.
void ShadowTree::stop_fatal(std::string_view detail, std::string_view title,
                            RendererServices& services) {
    if (stopped_) return;
    stopped_ = true;
    violation_details_.emplace_back(detail);
    if (!frozen_) {
        frozen_ = true;
        reason_.assign(title);
        fatal_ = true;
        if (services.clear_pending_events) services.clear_pending_events(services.context);
    }
    relayout_pending_ = true;
}

// Lets go of the created nodes once the tree is stopped, while the roots and their ids stay. The
// tops are collected and unlinked before any is freed, because freeing changes the id map and the
// child lists walked here.
void ShadowTree::release_stopped_nodes(RendererServices& services) {
    if (!stopped_) return;
    // The tops of the detached chains, then the children of the root
    // slots, unlinked all at once (one by one is quadratic in a long list).
    std::vector<uint32_t> tops;
    for (const auto& [id, index] : ids_)
        if (!nodes_[index].parent) tops.push_back(index);
    const size_t beside_head_and_body = tops.size();
    for (const uint32_t child : nodes_[0].children)
        if (child > 2) tops.push_back(child);
    // Done in a loop of its own, as unlinking changes the list that the loop above was reading.
    // Head and body are not among these and stay linked.
    for (size_t i = beside_head_and_body; i < tops.size(); ++i) unlink(tops[i]);
    for (const uint32_t root : {1u, 2u}) {
        for (const uint32_t child : nodes_[root].children) tops.push_back(child);
        detach_children(root);
    }
    for (const uint32_t top : tops) free_subtree(top, services);
    for (uint32_t root = 0; root < 3; ++root) {
        nodes_[root].attributes = {};
        nodes_[root].styles = {};
        nodes_[root].text = {};
    }
    // Cutting the array is possible only when no created node is left. The free list names the
    // slots being cut, so it has to be emptied at the same time.
    if (ids_.empty()) {
        nodes_.resize(3);
        nodes_.shrink_to_fit();
        free_slots_ = {};
        ids_.rehash(0);
    }
    changed_elements_.clear();
    changed_texts_.clear();
    images_ = {};
    text_total_ = recount_text();
}

void ShadowTree::push_violation(OutgoingMessages& out, std::string detail) {
    json::JsonValue message = json::JsonValue::make_object();
    message.insert_str("type", "violation");
    message.insert_owned_str("detail", std::move(detail));
    out.push_back(std::move(message));
}

// Drops a nested layer if the layer it nests in is gone, or if a layer painted strictly between
// the two belongs to a node outside the outer one. With the outer at 1 and the nested at 5, an
// unrelated layer at 3 removes the nested one; at 9 it does not matter.
void ShadowTree::prune_layers(std::map<int64_t, LayerEntry>& layers) const {
    // Whether X's node lies strictly inside the node with id `ancestor`.
    auto inside = [&](int64_t x, int64_t ancestor) { return is_descendant_of(ancestor, x); };
    bool removed = true;
    // Removing a layer can orphan one nested in it that was already looked at in the same pass, so
    // passes repeat until one removes nothing.
    while (removed) {
        removed = false;
        std::vector<int64_t> keys;
        keys.reserve(layers.size());
        // The keys are copied because entries are erased during the pass; a key may be gone by its
        // turn, hence the lookup.
        for (const auto& entry : layers) keys.push_back(entry.first);
        for (const int64_t k : keys) {
            const auto self = layers.find(k);
            if (self == layers.end() || self->second.nest_id == 0) continue;
            const int64_t p = self->second.nest_id;
            const auto nest = layers.find(p);
            if (nest == layers.end()) {
                layers.erase(self);
                removed = true;
                continue;
            }
            const uint32_t s = nest->second.paint_position;
            const uint32_t e = self->second.paint_position;
            for (const auto& [x, entry] : layers) {
                if (x == p || x == k) continue;
                if (s < entry.paint_position && entry.paint_position < e && !inside(x, p)) {
                    layers.erase(self);
                    removed = true;
                    // The entry just erased is the one under test, so the walk must end here.
                    break;
                }
            }
        }
    }
}

// Hands the records over and leaves empty ones, with patching allowed again. A second call in a
// row reports no changes.
TreeChanges ShadowTree::take_changes() {
    TreeChanges changes;
    changes.changed_elements = std::exchange(changed_elements_, {});
    changes.changed_texts = std::exchange(changed_texts_, {});
    changes.patchable = std::exchange(patchable_, true);
    return changes;
}

// Returns the text total, which may be an estimate on the high side. The full count walks all
// nodes, so it is made only when the total is above half the limit and has grown since the last
// count. A limit of 0 means no recount.
uint64_t ShadowTree::held_text() {
    if (text_budget_.limit != 0 && text_total_ > text_budget_.limit / 2 &&
        text_total_ > counted_text_) {
        text_total_ = recount_text();
        counted_text_ = text_total_;
    }
    return text_total_;
}

uint64_t ShadowTree::recount_text() const {
    uint64_t total = 0;
    auto count = [&](const ShadowNode& node) {
        total += node.text.size();
        for (const NameValue& a : node.attributes) total += a.first.size() + a.second.size();
        for (const NameValue& s : node.styles) total += s.first.size() + s.second.size();
    };
    // Created nodes are counted through the id map, so detached ones are included. The roots are
    // not in that map and are added separately.
    for (const auto& [id, index] : ids_) count(live_node(index));
    for (uint32_t i = 0; i < 3; ++i) count(live_node(i));
    return total;
}

// Walks the whole tree and describes the first broken rule it meets; no value means none was
// found. Its cost grows with the tree. The id and slot checks come first, as the later ones index
// by what they have confirmed.
std::optional<std::string> ShadowTree::check_consistency() const {
    auto fail = [](std::string what, uint32_t index) {
        return std::optional<std::string>(what + " at slot " + std::to_string(index));
    };
    for (uint32_t i = 0; i < 3; ++i) {
        if (!slot_is_live(i)) return fail("root slot not live", i);
    }
    if (nodes_[0].parent) return fail("the root has a parent", 0);
    if (nodes_[1].parent != 0u || nodes_[2].parent != 0u) return fail("head or body moved", 1);
    if (ids_.size() > kMaxCreatedNodes) return fail("too many created nodes", 0);
    std::vector<uint8_t> mapped(nodes_.size(), 0);
    for (const IdMap* map : {&ids_, &root_ids_}) {
        for (const auto& [id, index] : *map) {
            if (index >= nodes_.size() || !nodes_[index].live)
                return fail("id names no live slot", index);
            if (nodes_[index].id != id) return fail("id map disagrees with the node", index);
            // Both maps share this table, so a slot named once in each is caught as well.
            if (mapped[index]) return fail("two ids name one slot", index);
            mapped[index] = 1;
        }
    }
    for (const auto& [id, index] : root_ids_) {
        if (index > 2) return fail("a root id names a created slot", index);
        if (ids_.contains(id)) return fail("an id in both maps", index);
    }
    std::vector<uint8_t> is_free(nodes_.size(), 0);
    for (const uint32_t f : free_slots_) {
        // A free slot must be a created one, dead, and listed once; a slot listed twice would be
        // given to two nodes.
        if (f < 3 || f >= nodes_.size() || nodes_[f].live || is_free[f])
            return fail("bad free slot", f);
        is_free[f] = 1;
    }
    uint64_t bytes = 0;
    uint64_t runs = 0;
    uint64_t rules = 0;
    for (uint32_t i = 0; i < nodes_.size(); ++i) {
        const ShadowNode& node = nodes_[i];
        if (!node.live) {
            if (!is_free[i]) return fail("a dead slot that is not free", i);
            continue;
        }
        // Roots are exempt, since they may not have been adopted yet.
        if (i > 2 && !mapped[i]) return fail("a live slot without id", i);
        if (node.attributes.size() > kMaxAttributes + 5) return fail("too many attributes", i);
        if (node.styles.size() > kMaxDeclarations) return fail("too many declarations", i);
        if (node.parent) {
            if (!slot_is_live(*node.parent)) return fail("parent not live", i);
            const ShadowNode& parent = nodes_[*node.parent];
            if (parent.kind != NodeKind::Element) return fail("parent not an element", i);
            // The link is checked from both sides: here the parent must list the node exactly
            // once, and below each child must point back.
            if (std::count(parent.children.begin(), parent.children.end(), i) != 1) {
                return fail("not listed once by its parent", i);
            }
        }
        std::map<uint32_t, uint32_t> heights;
        for (const uint32_t c : node.children) {
            if (!slot_is_live(c) || nodes_[c].parent != i)
                return fail("child does not point back", i);
            ++heights[nodes_[c].height];
        }
        if (heights != node.child_heights) return fail("child heights off", i);
        if (node.height != (heights.empty() ? 1 : heights.rbegin()->first + 1))
            return fail("height off", i);
        // The same condition as in free_subtree. If the two differed, freeing would take off text
        // that is not counted here, or the reverse.
        if (node.kind == NodeKind::Text || node.tag == "textarea") {
            bytes += node.text.size();
            runs += text_run_weight(node.text);
        }
        if (node.tag == "style")
            rules += static_cast<uint64_t>(std::count(node.text.begin(), node.text.end(), '{'));
        // Depth: the chain from the node to its top, with no cycle.
        uint32_t depth = 1;
        std::optional<uint32_t> at = node.parent;
        while (at) {
            // The bound also ends the walk if the parents form a circle, which would otherwise go
            // on forever.
            if (++depth > kMaxDepth + 1) return fail("a chain too deep or a cycle", i);
            at = nodes_[*at].parent;
        }
    }
    if (bytes != text_bytes_) return fail("text byte counter off", 0);
    if (runs != text_runs_) return fail("text run counter off", 0);
    if (rules != style_rule_count_) return fail("style rule counter off", 0);
    // The running total may be too high but not too low, because held_text trusts it until a
    // recount is due.
    if (recount_text() > text_total_) return fail("text estimate below the true total", 0);
    for (const auto& [id, canvas] : canvases_) {
        const Found f = find(id);
        if (!f.found || live_node(f.index).tag != "canvas")
            return fail("a canvas without its element", 0);
    }
    if (canvases_.size() > kMaxCanvases) return fail("too many canvases", 0);
    return std::nullopt;
}

}  // namespace shadow
