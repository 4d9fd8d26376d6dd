/*
 * Gives the cascade tests a ready environment: it builds documents from HTML with the parser and
 * cascade stages, and turns declared values into short strings that tests can compare. A test
 * either creates a document with its sheets in place, or parses a sheet separately and applies it
 * to a document by hand. Both ways use the fixture's one name table, so property ids from a
 * document, a sheet and a test agree. The container answers media questions with a fixed screen of
 * 400 by 300.
 */
#pragma once

// Documents built from HTML with the cascade's stages, and short texts of
// declared values to compare against.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "vireolay/cascade/cascade.h"
#include "vireolay/document/build.h"
#include "vireolay/document/tests/by_id.h"
#include "vireolay/property_values/property_values.h"
#include "vireolay/stylesheet/stylesheet.h"

namespace vireolay::testing_support {

class CascadeTest : public DocumentTest {
  protected:
    // The options hold plain pointers to these members, so they are valid only while the fixture
    // lives. A derived class can assign a new value to container and the options see it without
    // being set again.
    CascadeTest() {
        options.names = names.get();
        options.container = &container;
    }

    // Builds the document with the HTML parser and the cascade; the style
    // elements' texts become the author sheets.
    Document create(std::string_view html, std::string_view master = "") {
        CreationStages stages;
        use_html_parser(stages);
        cascade::use_cascade(stages);
        // Ignores the element it is called for and scans the whole document. Each style element
        // becomes one source made of its joined texts, and sources are added in element order,
        // which is what lets a later style element win.
        stages.init_html_tag = [](const void*, Document& d, const PatchOptions&, ElementId) {
            for (const Element& e : d.elements) {
                if (e.kind != ElementKind::Style) continue;
                SheetSource source;
                for (const ElementId t : e.style_texts) source.text += d.at(t).text;
                d.sheet_sources.push_back(source);
            }
        };
        return Document::create_from_html(html, master, options, stages);
    }

    // The element box whose id attribute is `id`.
    SharedSelector selector(std::string_view text, uint8_t mode = 0) {
        // Only the first selector of the parsed list is returned. A text without any marks the
        // test as failed but does not stop it, so an empty selector is returned for the caller to
        // dereference.
        const SelectorList list = css_selector::parse(*names, text, mode);
        if (list.empty()) {
            ADD_FAILURE() << "no selector in " << text;
            return std::make_shared<Selector>();
        }
        return list.front();
    }

    // The rules of a sheet text, in source order.
    StyleRuleList sheet(std::string_view css) {
        stylesheet::SheetParseContext context;
        context.environment.names = names.get();
        context.environment.properties = style::property_value_parser();
        // The same screen that kOps reports, passed directly because no container is involved
        // here.
        context.features = viewport(nullptr);
        stylesheet::Stylesheet parsed;
        stylesheet::Stylesheet::parse(parsed, css, "", context, nullptr, true);
        return parsed.entries;
    }

    // Interning in the shared table yields the id the parsers stored for the same name.
    StringId id_of(std::string_view name) { return string_id::intern(*names, name); }

    // "-" for no declaration; colours as #rrggbbaa, lengths as number and unit
    // number, keywords of CSS-wide values by name; "!" marks importance.
    std::string show(const DeclarationStore& store, std::string_view property) {
        const auto it = store.declarations.find(id_of(property));
        if (it == store.declarations.end()) return "-";
        std::string out = show_value(it->second.value);
        // An important red therefore reads "#ff0000ff!".
        if (it->second.important) out += "!";
        return out;
    }
    std::string show(const Document& d, ElementId id, std::string_view property) {
        return show(d.at(id).declared, property);
    }

    static std::string show_value(const CssValue& v) {
        char buffer[32];
        switch (v.tag()) {
            case css_value::kInherit:
                return "inherit";
            case css_value::kCssWide: {
                const uint8_t w = v.as_css_wide();
                // Any CSS-wide value other than initial and unset is shown as "revert".
                return w == css_value::kInitial ? "initial"
                       : w == css_value::kUnset ? "unset"
                                                : "revert";
            }
            case css_value::kColor: {
                const WebColor c = v.as_color();
                std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x%02x", c.red, c.green, c.blue,
                              c.alpha);
                return buffer;
            }
            case css_value::kText:
                return v.as_text();
            case css_value::kInteger:
                return std::to_string(v.as_integer());
            case css_value::kTextList: {
                std::string out;
                for (const std::string& word : v.as_text_list())
                    out += (out.empty() ? "" : " ") + word;
                return out;
            }
            default:
                // Lengths are recognised by is_length, not by a case label: 50 with unit number 9
                // reads "50/9". Other kinds show their tag number, so a failed comparison tells
                // what was found.
                if (v.is_length()) {
                    std::snprintf(buffer, sizeof buffer, "%g/%d",
                                  static_cast<double>(v.as_length().value),
                                  static_cast<int>(v.as_length().unit));
                    return buffer;
                }
                return "tag " + std::to_string(v.tag());
        }
    }

    static MediaFeatures viewport(const void*) {
        MediaFeatures f;
        f.width = 400;
        f.height = 300;
        f.device_width = 400;
        f.device_height = 300;
        return f;
    }
    // The entries are positional: viewport has to stay in the slot of media_features. The others
    // are null, so a caller has to test a callback before using it.
    static constexpr DocumentContainerOps kOps = {nullptr,  nullptr, nullptr,
                                                  viewport, nullptr, nullptr};

    std::shared_ptr<StringTable> names = string_id::new_table();
    DocumentContainer container{nullptr, &kOps};
    PatchOptions options;
};

}  // namespace vireolay::testing_support
