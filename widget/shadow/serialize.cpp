// The shadow document as the HTML text that the layout engine parses, and
// the frozen page and marking of a stopped or paused widget.
#include <array>

#include "widget/css/css.h"
#include "widget/shadow/shadow_tree.h"

namespace shadow {

namespace {

// Writes the tree as one HTML string, walking depth first from the root slot, or writes only a
// small frozen page once the tree is stopped. Names go out raw and must pass a check first, while
// values and text go through the escapers. Inline style takes two steps: write_attributes only
// raises a flag, and its caller then writes a single style attribute. Void elements end after
// their start tag. freeze sets the flags and reason that serialize_html turns into a marking and a
// badge.
constexpr std::array<std::string_view, 14> kVoidElements = {
    "area",  "base", "br",   "col",   "embed",  "hr",    "img",
    "input", "link", "meta", "param", "source", "track", "wbr",
};

// Lower than the tree's own kMaxDepth of 1024. The root's children start at depth 2; an element at
// 129 is left out with its whole subtree, though text at 129 is still written.
constexpr uint32_t kMaxSerializedDepth = 128;

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (css::ascii_lower(a[i]) != css::ascii_lower(b[i])) return false;
    }
    return true;
}

// The tag is written unescaped, so only letters, digits and hyphens pass, after a leading letter:
// "my-tag" is accepted, "1x" and "a b" are not.
bool writable_tag(std::string_view tag) {
    if (tag.empty() || tag.size() > 64) return false;
    if (!css::is_ascii_letter(static_cast<unsigned char>(tag[0]))) return false;
    for (const char ch : tag) {
        const auto c = static_cast<unsigned char>(ch);
        if (!css::is_ascii_letter(c) && !css::is_ascii_digit(c) && c != '-') return false;
    }
    return true;
}

void write_id(int64_t id, std::string& out) {
    if (id == 0) return;
    out += " data-mwid=\"";
    out += std::to_string(id);
    out += '"';
}

// Searches from the back because an element's own end tag is the last thing written for it. The
// text stays unchanged when the marker is absent.
void insert_before_last(std::string& scratch, std::string_view marker, std::string_view insert) {
    const size_t at = scratch.rfind(marker);
    if (at != std::string::npos) scratch.insert(at, insert);
}

}  // namespace

void ShadowTree::write_attributes(const ShadowNode& node, bool is_root, bool synthesized_canvas,
                                  bool focused, std::string& out, bool& style_on) const {
    for (const auto& [name, value] : node.attributes) {
        if (name == "style") {
            // The stored value is not copied; the flag alone makes the caller write the attribute,
            // so a node never gets two.
            style_on = true;
            continue;
        }
        if (equals_ignoring_case(name, "style")) continue;
        // write_id has already written the node's real id, so an attribute from the page must not
        // pose as one.
        if (equals_ignoring_case(name, "data-mwid") || equals_ignoring_case(name, "data-vl-id"))
            continue;
        if (!is_root) {
            // The src written by serialize_node already carries the canvas size, and a second src
            // must not follow it.
            if (synthesized_canvas && (name == "width" || name == "height" || name == "src"))
                continue;
            if (focused && name == "placeholder") continue;
        }
        if (!css::is_valid_attribute_name(name)) continue;
        out += ' ';
        out += name;
        out += "=\"";
        escape_attribute(value, out);
        out += '"';
    }
}

void ShadowTree::write_style_text(std::string_view text, std::string& out) const {
    const std::string rewritten =
        css::resolve_light_dark(rewrite_color_scheme_media(text, dark_), dark_);
    const std::string_view s = rewritten;
    size_t i = 0;
    while (i < s.size()) {
        // An unchanged position means that no string, comment or URL starts here, and the
        // character is handled below.
        const size_t end = css::skip_component(s, i);
        if (end != i) {
            // Inside a string, comment or URL every '<' becomes the escape
            // "\3c "; a backslash in front of one goes with it.
            for (size_t k = i; k < end; ++k) {
                if (s[k] == '\\' && k + 1 < end && s[k + 1] == '<') continue;
                if (s[k] == '<') {
                    out += "\\3c ";
                } else {
                    out += s[k];
                }
            }
            i = end;
            continue;
        }
        if (s.substr(i).starts_with("<!--")) {
            i += 4;
            continue;
        }
        out += s[i];
        // The added space keeps an end tag from forming: "</style>" becomes "< /style>". A "<="
        // stays whole, since a range comparison in a media query needs it.
        if (s[i] == '<' && !(i + 1 < s.size() && s[i + 1] == '=')) out += ' ';
        ++i;
    }
}

void ShadowTree::serialize_node(uint32_t index, const SerializeContext& context, std::string& out,
                                uint32_t depth) const {
    const ShadowNode& node = live_node(index);
    if (node.kind == NodeKind::Text) {
        escape_text(node.text, out);
        return;
    }
    if (node.kind == NodeKind::Comment) return;
    if (node.tag == "script" || node.tag == "template" || depth > kMaxSerializedDepth ||
        !writable_tag(node.tag)) {
        return;
    }
    out += '<';
    out += node.tag;
    write_id(node.id, out);
    // Needs an HTML canvas that has stored state; canvas 3 at 300 x 150 gets
    // src="mw-canvas:3/300x150".
    const bool synthesized = node.tag == "canvas" && !node.svg && canvases_.contains(node.id);
    if (synthesized) {
        const CanvasState& canvas = canvases_.at(node.id);
        out += " src=\"mw-canvas:";
        out += std::to_string(canvas.number);
        out += '/';
        out += std::to_string(canvas.width);
        out += 'x';
        out += std::to_string(canvas.height);
        out += '"';
    }
    const bool focused = node.id != 0 && node.id == context.focused_field_id;
    // Animated styles and focus can each require a style attribute on a node that has no
    // declarations of its own.
    bool style_on = !node.styles.empty() ||
                    (node.id != 0 && context.animated_styles.contains(node.id)) || focused;
    write_attributes(node, false, synthesized, focused, out, style_on);
    if (style_on) {
        out += " style=\"";
        write_style_attribute(index, context, out);
        out += '"';
    }
    out += '>';
    if (!node.svg) {
        for (const std::string_view v : kVoidElements) {
            if (node.tag == v) return;
        }
    }
    if (node.tag == "textarea") {
        // An HTML parser drops one newline right after the textarea start tag, so a leading one is
        // doubled to survive.
        if (node.text.starts_with('\n')) out += '\n';
        escape_text(node.text, out);
        for (const uint32_t child : node.children) serialize_node(child, context, out, depth + 1);
    } else if (node.tag == "style") {
        write_style_text(node.text, out);
    } else {
        for (const uint32_t child : node.children) serialize_node(child, context, out, depth + 1);
    }
    out += "</";
    out += node.tag;
    out += '>';
}

std::string ShadowTree::serialize_html(const SerializeContext& context) const {
    std::string out;
    out.reserve(4096);
    out += "<!DOCTYPE html>";
    // This page is built from reason_ alone and reads no node, so it works after the tree's nodes
    // are released.
    if (stopped_) {
        out += "<html data-mw-frozen=\"fatal\"><head><style>";
        out += kBadgeStyle;
        out += "</style></head><body><div data-mw-badge=\"fatal\">";
        escape_text(reason_, out);
        out += "</div></body></html>";
        return out;
    }
    const ShadowNode& root = live_node(0);
    out += "<html";
    write_id(root.id, out);
    if (frozen_) {
        out += " data-mw-frozen=\"";
        out += fatal_ ? "fatal" : "paused";
        out += '"';
    }
    // The root also needs the attribute when only theme or safe-area variables are set.
    bool style_on = !root.styles.empty() || !root_variables_.empty() ||
                    (root.id != 0 && context.animated_styles.contains(root.id));
    write_attributes(root, true, false, false, out, style_on);
    if (style_on) {
        out += " style=\"";
        write_style_attribute(0, context, out);
        out += '"';
    }
    out += '>';
    for (const uint32_t child : root.children) {
        // Slots 1 and 2 are head and body. Each goes to a scratch string first, so that the
        // insertion searches that element's text only.
        if (frozen_ && (child == 1 || child == 2)) {
            std::string scratch;
            serialize_node(child, context, scratch, 2);
            if (child == 1) {
                std::string sheet = "<style>";
                sheet += kBadgeStyle;
                sheet += "</style>";
                // Placed last in the head, the badge rules follow the page's own head sheets and
                // win over them at equal specificity and importance.
                insert_before_last(scratch, "</head>", sheet);
            } else {
                std::string badge =
                    fatal_ ? "<div data-mw-badge=\"fatal\">" : "<div data-mw-badge=\"paused\">";
                escape_text(reason_, badge);
                badge += "</div>";
                insert_before_last(scratch, "</body>", badge);
            }
            out += scratch;
            continue;
        }
        serialize_node(child, context, out, 2);
    }
    out += "</html>";
    return out;
}

void ShadowTree::freeze(std::string_view reason, bool fatal, RendererServices& services) {
    // While the tree is frozen, a further call changes neither the reason nor the fatal flag and
    // does not clear events again.
    if (frozen_) return;
    frozen_ = true;
    reason_.assign(reason);
    fatal_ = fatal;
    if (services.clear_pending_events) services.clear_pending_events(services.context);
}

}  // namespace shadow
