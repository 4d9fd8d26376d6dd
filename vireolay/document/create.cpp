/*
 * Creates a document by running a fixed sequence of stage callbacks over one Document: parse,
 * build, master sheet, root set-up, queued author sheets, computed styles, table items and a
 * finishing stage. A null stage pointer is skipped, so a caller may supply only some of them. The
 * stages pass their results on through the Document, which makes the order of the calls part of
 * the contract. Container questions go through small helpers that tolerate a missing container,
 * table or slot.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "vireolay/css_length/css_length.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_tokenizer/tokenizer.h"
#include "vireolay/document/document.h"

namespace vireolay {
namespace {

// Appended to the master sheet in quirks mode: tables do not inherit font
// size, weight and style there.
constexpr std::string_view kQuirksTableRule =
    "\ntable { font-size: medium; font-weight: normal; font-style: normal; }\n";

// Call in pairs, true and then false, around the one sheet that is to bypass the declaration
// filter.
void set_trusted_styles(const PatchOptions& options, bool trusted) {
    const DocumentContainer* c = options.container;
    if (c != nullptr && c->ops != nullptr && c->ops->set_trusted_styles != nullptr) {
        c->ops->set_trusted_styles(c->self, trusted);
    }
}

MediaFeatures media_features(const PatchOptions& options) {
    const DocumentContainer* c = options.container;
    if (c != nullptr && c->ops != nullptr && c->ops->media_features != nullptr) {
        return c->ops->media_features(c->self);
    }
    return MediaFeatures{};
}

// The root element's font size in pixels for media queries, as far as the
// declarations can tell without conversion.
float root_font_size(const CreationStages& stages, const Document& document,
                     const PatchOptions& options, ElementId root) {
    // Both a missing stage and a root without a known size give 0, so callers cannot tell the two
    // apart.
    if (stages.root_font_size == nullptr) return 0;
    const std::optional<CssLength> size =
        stages.root_font_size(stages.context, document, options, root);
    return size ? css_length::fixed_value(*size) : 0.0f;
}

}  // namespace

// Without a root element the master sheet is still added and the finishing stage still runs, but
// media features, author sheets and style computation are skipped.
Document Document::create_from_html(std::string_view html, std::string_view master_css,
                                    const PatchOptions& options, const CreationStages& stages) {
    const void* const ctx = stages.context;
    Document document;
    document.source.assign(html);

    HtmlParse parse;
    // The stage is given a view of the document's own copy, not of the caller's buffer.
    if (stages.parse_html != nullptr) parse = stages.parse_html(ctx, document.source);
    if (parse.stopped) {
        report_limit(options, "elements");
        document.limit_reached = 1;
    }
    // Values other than 1 and 2 fold to 0. The mode has to be set before the build, because
    // set_attribute reads it to decide on case folding.
    document.mode = parse.quirks_mode == 1 ? 1 : parse.quirks_mode == 2 ? 2 : 0;

    document.collecting = 1;
    std::optional<ElementId> root;
    if (parse.has_root && stages.build_root != nullptr) {
        std::vector<ElementId> built;
        stages.build_root(ctx, document, options, parse, built);
        // The last id built is taken as the root; an empty list leaves the document without one.
        if (!built.empty()) root = built.back();
    }
    document.collecting = 0;

    // Moved only now, since the build stage above still reads the parse result.
    document.parse_tree = std::move(parse.tree);
    document.master_css_text.assign(master_css);
    advance_generation(document);
    document.styled = 1;
    document.root = root;
    if (root) document.at(*root);

    if (!master_css.empty()) {
        std::string sheet(master_css);
        // The rule goes into the local copy only, so master_css_text keeps the caller's text. An
        // empty master sheet gets no quirks rule.
        if (document.mode == 1) sheet.append(kQuirksTableRule);
        set_trusted_styles(options, true);
        if (stages.add_stylesheet != nullptr) {
            stages.add_stylesheet(ctx, document, options, SheetOrigin::Master, sheet, "", nullptr);
        }
        set_trusted_styles(options, false);
        sort_rules(document.master_sheet);
    }

    if (root) {
        document.media = media_features(options);
        Element& root_element = document.at(*root);
        // The root state is added at most once, and before the first sheet is applied.
        if (root_element.kind < ElementKind::Script &&
            std::find(root_element.states.begin(), root_element.states.end(), names::kRoot) ==
                root_element.states.end()) {
            root_element.states.push_back(names::kRoot);
        }
        if (stages.apply_stylesheet != nullptr) {
            // A copy is passed because the stage also receives the document for writing; changes
            // it makes to master_sheet leave the list it was given intact.
            const StyleRuleList snapshot = document.master_sheet;
            stages.apply_stylesheet(ctx, document, options, snapshot);
        }
        if (stages.init_html_tag != nullptr) stages.init_html_tag(ctx, document, options, *root);
        if (stages.parse_style_attributes != nullptr) {
            stages.parse_style_attributes(ctx, document, options);
        }

        // Taken after the master sheet and style attributes but before the author sheets, so a
        // root font size set in an author sheet does not affect this value.
        document.media_root_font_size = root_font_size(stages, document, options, *root);
        // Empties the queue first: a sheet queued while this loop runs lands in the new queue and
        // is not visited here.
        const std::vector<SheetSource> sources = std::exchange(document.sheet_sources, {});
        for (const SheetSource& source : sources) {
            std::shared_ptr<MediaQueryList> media;
            if (!source.media.empty() && stages.parse_media_list != nullptr) {
                media = stages.parse_media_list(
                    ctx, options, css_tokenizer::tokenize(css_parser::preprocess(source.media)),
                    document.media, document.media_root_font_size);
            }
            if (stages.add_stylesheet != nullptr) {
                stages.add_stylesheet(ctx, document, options, SheetOrigin::Author, source.text,
                                      source.base_url, std::move(media));
            }
        }

        // Sorting waits until the last queued sheet is in, and media results are refreshed before
        // rules are applied.
        sort_rules(document.author_sheet);
        if (stages.update_media_results != nullptr) {
            stages.update_media_results(ctx, document, options, document.media);
        }
        if (stages.apply_stylesheet != nullptr) {
            const StyleRuleList author = document.author_sheet;
            stages.apply_stylesheet(ctx, document, options, author);
            // Copied after the author rules have run, so it includes whatever that pass added to
            // extra_sheet.
            const StyleRuleList extra = document.extra_sheet;
            stages.apply_stylesheet(ctx, document, options, extra);
        }
        if (stages.compute_styles != nullptr)
            stages.compute_styles(ctx, document, options, *root, true);
        if (stages.build_table_items != nullptr) stages.build_table_items(ctx, document, options);
    }

    if (stages.finish_build != nullptr) stages.finish_build(ctx, document, options);
    return document;
}

void report_limit(const PatchOptions& options, std::string_view what) {
    const DocumentContainer* c = options.container;
    if (c != nullptr && c->ops != nullptr && c->ops->report_limit != nullptr)
        c->ops->report_limit(c->self, what);
}

}  // namespace vireolay
