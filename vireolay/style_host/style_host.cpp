/*
 * Calls the host's optional operations and supplies a fixed answer when the host, its table or the
 * operation is null, so callers need no checks of their own: acceptance is true, texts are empty
 * and the font size is 16.
 */
#include "vireolay/style_host/style_host.h"

namespace vireolay::style_host {

bool accept_at_rule(const StyleHost* host, std::string_view name) {
    if (host == nullptr || host->ops == nullptr || host->ops->accept_at_rule == nullptr)
        return true;
    return host->ops->accept_at_rule(host->self, name);
}

bool accept_declaration(const StyleHost* host, std::string_view name,
                        const std::vector<ComponentValue>& value) {
    if (host == nullptr || host->container.ops == nullptr ||
        host->container.ops->allow_declaration == nullptr) {
        return true;
    }
    // The filter belongs to the container, so it gets the container's self pointer, not the
    // host's.
    return host->container.ops->allow_declaration(host->container.self, name, value);
}

std::string import_css(const StyleHost* host, std::string_view url, std::string& base_url) {
    if (host == nullptr || host->ops == nullptr || host->ops->import_css == nullptr) return {};
    return host->ops->import_css(host->self, url, base_url);
}

float default_font_size(const StyleHost* host) {
    if (host == nullptr || host->ops == nullptr || host->ops->default_font_size == nullptr) {
        return 16.0f;
    }
    return host->ops->default_font_size(host->self);
}

std::string resolve_color(const StyleHost* host, std::string_view name) {
    if (host == nullptr || host->ops == nullptr || host->ops->resolve_color == nullptr) return {};
    return host->ops->resolve_color(host->self, name);
}

bool converts_points(const StyleHost* host) {
    return host != nullptr && host->ops != nullptr && host->ops->pt_to_px != nullptr;
}

float pt_to_px(const StyleHost* host, float points) {
    // The same test that converts_points reports also guards the call below. Without a host
    // operation 12 points give 12 * 96 / 72 = 16 pixels.
    if (!converts_points(host)) return points * 96.0f / 72.0f;
    return host->ops->pt_to_px(host->self, points);
}

}  // namespace vireolay::style_host
