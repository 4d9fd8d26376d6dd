// Style sheets offered to the element tree, the inline-style pass over the
// declarations that element set-up queued, and the cascade's stages of
// document creation.

#include <algorithm>
#include <utility>

#include "vireolay/base/invariant.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/passes.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/media_query/media_query.h"
#include "vireolay/property_values/property_values.h"
#include "vireolay/stylesheet/stylesheet.h"

namespace vireolay::cascade {
namespace {

// Callers get a reference and need no null check of their own: a null table breaks a precondition
// of the cascade and is reported through invariant_failed.
StringTable& names_of(const PatchOptions& options) {
    if (options.names == nullptr) invariant_failed("cascade: the options carry the name table");
    return *options.names;
}

// The container as the CSS parsers see it; the rest of the host table is
// this system's own.
StyleHost host_of(const PatchOptions& options) {
    StyleHost host;
    // Without a container the host keeps its default-constructed value, so callers can build one
    // unconditionally.
    if (options.container != nullptr) host.container = *options.container;
    return host;
}

// The container's answer takes precedence, asked for afresh on this call. A null container,
// operation table or callback falls back to the features stored in the document.
MediaFeatures current_features(const Document& document, const PatchOptions& options) {
    const DocumentContainer* c = options.container;
    if (c != nullptr && c->ops != nullptr && c->ops->media_features != nullptr) {
        return c->ops->media_features(c->self);
    }
    return document.media;
}

}  // namespace

// Uses pending_processed as a cursor into the element's queue: entries before it are done, entries
// from it on still wait. With five entries queued and the cursor at 3, a call parses entries 3 and
// 4 and leaves the cursor at 5; a second call then returns at once.
void store_pending_declarations(Document& document, const PatchOptions& options, ElementId id) {
    Element& e = document.at(id);
    // Entries queued from here on wait for the next pass.
    const size_t end = e.pending_declarations.size();
    if (e.pending_processed >= end) return;
    StringTable& names = names_of(options);
    const StyleHost host = host_of(options);
    // The batch is a copy, so the loop holds no reference into the queue while values are parsed.
    // For the same reason the loop looks the element up by id for each entry instead of using e.
    const std::vector<PendingDeclaration> entries(
        e.pending_declarations.begin() + e.pending_processed,
        e.pending_declarations.begin() + static_cast<std::ptrdiff_t>(end));
    // The cursor moves before any parsing, so an entry counts as handled even when its value turns
    // out to be unusable.
    e.pending_processed = static_cast<uint32_t>(end);
    for (const PendingDeclaration& entry : entries) {
        std::vector<ComponentValue> values;
        // A queued value is either raw text, which is split into component values here, or a list
        // of component values that needs no further splitting.
        if (const auto* text = std::get_if<std::string>(&entry.value)) {
            values = css_parser::parse_component_values(*text, css_parser::kGroupAndStrip);
        } else {
            values = std::get<std::vector<ComponentValue>>(entry.value);
        }
        // The parser gets a host only if the entry asks for one and a container exists; otherwise
        // it gets null, not a host with an empty container.
        const StyleHost* given =
            entry.uses_container && options.container != nullptr ? &host : nullptr;
        style::parse_property_value(document.at(id).declared, names, entry.property,
                                    std::move(values), entry.base_url, entry.important, given);
    }
}

// The element count is read once, so elements that the pass itself appends, such as generated
// boxes, are left for a later pass.
void parse_style_attributes(Document& document, const PatchOptions& options) {
    const size_t count = document.elements.size();
    for (size_t index = 0; index < count; ++index) {
        const auto id = static_cast<ElementId>(index);
        store_pending_declarations(document, options, id);
        Element& late = document.at(id);
        if (late.created_late != 0 && late.master_rules_applied == 0) {
            // Set before the sheet is applied, so later passes over this element skip the master
            // rules.
            late.master_rules_applied = 1;
            // A copy of the list, so that apply_stylesheet does not iterate over a member of the
            // document it is changing. The rules themselves are shared, not duplicated.
            const StyleRuleList master = document.master_sheet;
            apply_stylesheet(document, options, id, master);
        }
    }
}

// Walks the tree depth first: the element gets the rules in list order, then its children do. A
// box that is not an element box ends the walk for its whole subtree.
void apply_stylesheet(Document& document, const PatchOptions& options, ElementId element,
                      const StyleRuleList& rules) {
    Element& e = document.at(element);
    if (!is_element_box(e.kind)) return;
    // An anchor with an href matches :link; the state is added once, however
    // often sheets are applied.
    if (e.kind == ElementKind::Anchor && e.attributes.contains("href") &&
        std::find(e.states.begin(), e.states.end(), names::kLink) == e.states.end()) {
        e.states.push_back(names::kLink);
    }
    const SiblingScope siblings(document);
    // The decrement at the end of the function balances this entry. The early return above comes
    // before it and so leaves the depth alone; a new return below would have to restore it.
    enter_pass(document, document.rule_application_depth);
    for (const SharedSelector& rule : rules) apply_matched_rule(options, document, element, rule);
    // Looked up by id again instead of through e, because applying rules can create ::before and
    // ::after boxes and so add elements to the document.
    document.matched_rule_lists.share(document.at(element).matched_rules);
    // Copied after the rules ran, so boxes they generated are visited too, and changes to the
    // child list during the recursion do not disturb the loop.
    const std::vector<ElementId> children = document.at(element).children;
    for (const ElementId child : children) {
        if (document.at(child).style->display != display_value::kInlineText)
            apply_stylesheet(document, options, child, rules);
    }
    --document.rule_application_depth;
}

void add_stylesheet(Document& document, const PatchOptions& options, SheetOrigin origin,
                    std::string_view text, std::string_view base_url,
                    std::shared_ptr<MediaQueryList> media) {
    StringTable& names = names_of(options);
    const StyleHost host = host_of(options);
    // The context stores the addresses of the local host and of the name table, so it must not be
    // kept beyond this call.
    stylesheet::SheetParseContext context;
    context.environment.names = &names;
    context.environment.host = &host;
    context.environment.properties = style::property_value_parser();
    context.document_mode = document.mode;
    context.features = current_features(document, options);
    context.root_font_size = document.media_root_font_size;

    std::shared_ptr<RuleMedia> record;
    if (media) {
        record = std::make_shared<RuleMedia>();
        record->lists.push_back(*media);
        // Lists are compared by pointer: one list shared by several sheets is recorded once, while
        // two separately parsed lists with equal text are both kept.
        if (std::find(document.media_lists.begin(), document.media_lists.end(), media) ==
            document.media_lists.end()) {
            document.media_lists.push_back(media);
        }
    }
    stylesheet::Stylesheet sheet;
    sheet.origin = origin == SheetOrigin::Master ? 0 : 1;
    stylesheet::Stylesheet::parse(sheet, text, base_url, context, record, true);
    // The rules' media hold a result from the start, so that rules applied
    // before the next media update see it.
    media_query::reevaluate(context.media_records, names, context.features);
    media_query::add_records(document, context.media_records);

    // The document keeps one sheet per origin: positions continue across the
    // texts added to it, so that a later style element wins a tie.
    StyleRuleList& list =
        origin == SheetOrigin::Master ? document.master_sheet : document.author_sheet;
    // Read before the loop, because the list grows inside it. With three rules already present, a
    // new entry of order 2 ends up with order 5.
    const auto offset = static_cast<uint32_t>(list.size());
    for (SharedSelector& entry : sheet.entries) {
        entry->order += offset;
        list.push_back(std::move(entry));
    }
}

// Has to run before the document is created with these stages. The lambdas capture nothing and
// ignore their first argument, so what they need arrives through the document and the options.
void use_cascade(CreationStages& stages) {
    stages.add_stylesheet = [](const void*, Document& document, const PatchOptions& options,
                               SheetOrigin origin, std::string_view text, std::string_view base_url,
                               std::shared_ptr<MediaQueryList> media) {
        add_stylesheet(document, options, origin, text, base_url, std::move(media));
    };
    stages.parse_media_list = [](const void*, const PatchOptions& options,
                                 std::vector<ComponentValue> tokens, const MediaFeatures& features,
                                 float root_font_size) {
        const StyleHost host = host_of(options);
        // Points at the local host, so both have to live until the parse returns.
        MediaParseContext context;
        context.names = &names_of(options);
        context.host = &host;
        context.features = features;
        context.root_font_size = root_font_size;
        return std::make_shared<MediaQueryList>(
            media_query::parse_media_query_list(std::move(tokens), context));
    };
    stages.update_media_results = [](const void*, Document& document, const PatchOptions& options,
                                     const MediaFeatures& features) {
        return media_query::reevaluate_media(document, names_of(options), features);
    };
    stages.apply_stylesheet = [](const void*, Document& document, const PatchOptions& options,
                                 const StyleRuleList& rules) {
        // A document without a root has nothing to style; otherwise the recursion reaches the rest
        // of the tree from here.
        if (document.root) apply_stylesheet(document, options, *document.root, rules);
    };
    stages.parse_style_attributes = [](const void*, Document& document,
                                       const PatchOptions& options) {
        parse_style_attributes(document, options);
    };
}

}  // namespace vireolay::cascade
