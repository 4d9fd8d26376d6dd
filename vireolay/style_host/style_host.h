#pragma once

// What the CSS parsers ask of the host beyond the document container's own
// table: whether an at-rule may be interpreted, the text of an imported
// sheet, the default font size, replacements for unknown colour names and
// the points-to-pixels conversion. Every operation may be null; the
// helpers then give the answer of this system's own container.

#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/document/container.h"

namespace vireolay {

struct StyleHostOps {
    bool (*accept_at_rule)(void* self, std::string_view name);
    std::string (*import_css)(void* self, std::string_view url, std::string& base_url);
    float (*default_font_size)(const void* self);
    std::string (*resolve_color)(void* self, std::string_view name);
    float (*pt_to_px)(const void* self, float points);
};

struct StyleHost {
    DocumentContainer container;  // its declaration filter
    void* self = nullptr;
    const StyleHostOps* ops = nullptr;
};

namespace style_host {

// True unless the host refuses the at-rule (lower-case name).
bool accept_at_rule(const StyleHost* host, std::string_view name);
// The container's declaration filter; true without one.
bool accept_declaration(const StyleHost* host, std::string_view name,
                        const std::vector<ComponentValue>& value);
// The imported sheet's text; empty without a host. May rewrite `base_url`.
std::string import_css(const StyleHost* host, std::string_view url, std::string& base_url);
// 16 px without a host.
float default_font_size(const StyleHost* host);
// Empty without a host.
std::string resolve_color(const StyleHost* host, std::string_view name);
// Whether the host converts points itself.
bool converts_points(const StyleHost* host);
float pt_to_px(const StyleHost* host, float points);

}  // namespace style_host
}  // namespace vireolay
