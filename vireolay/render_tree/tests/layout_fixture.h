#pragma once

// Documents built from HTML and CSS with the cascade and the style
// computation and their render trees, laid out against the test container.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "vireolay/cascade/cascade.h"
#include "vireolay/cascade/inline_style.h"
#include "vireolay/computed/computed.h"
#include "vireolay/document/build.h"
#include "vireolay/document/tests/by_id.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/tests/test_container.h"

namespace vireolay::testing_support {

// A parameterised case's name from its `name` text.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) {
        name += (std::isalnum(static_cast<unsigned char>(*p)) != 0) ? *p : '_';
    }
    return name;
}

// A page of `body` with `css` as its author sheet.
inline std::string page_of(std::string_view body, std::string_view css) {
    std::string page = "<!DOCTYPE html><html><head><style>";
    page.append(css);
    page.append("</style></head><body>");
    page.append(body);
    page.append("</body></html>");
    return page;
}

class LayoutTest : public DocumentTest, public TestPage {
  protected:
    // A styled document of `html` with `css` as its author sheet; creation
    // builds its render tree.
    Document build(std::string_view html, std::string_view css = "") {
        return create(page_of(html, css));
    }

    static RenderItemId item_of(const Document& d, std::string_view id) {
        const auto item = render_tree::first_render_item(d, by_id(d, id));
        if (!item) {
            ADD_FAILURE() << "no render item for #" << id;
            return {};
        }
        // The element's last live item is the one in the tree.
        RenderItemId last = *item;
        for (const RenderItemId i : d.at(by_id(d, id)).render_items) {
            if (render_arena::is_live(d.render, i)) last = i;
        }
        return last;
    }

    // The border box of the element's item in document coordinates.
    static Rect border_box(const Document& d, std::string_view id) {
        const RenderItemId item = item_of(d, id);
        const RenderItem& r = render_arena::get(d.render, item);
        const Rect content = render_tree::document_rect(d, item);
        return Rect{
            content.x - r.padding.left - r.border.left, content.y - r.padding.top - r.border.top,
            r.size.width + r.padding.left + r.padding.right + r.border.left + r.border.right,
            r.size.height + r.padding.top + r.padding.bottom + r.border.top + r.border.bottom};
    }
};

}  // namespace vireolay::testing_support
