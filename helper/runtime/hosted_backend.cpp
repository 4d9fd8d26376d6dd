/*
 * Reads the JSON text of an open into OpenOptions. A text that does not parse or a theme that does
 * not decode refuses the whole, while another field that is absent or of the wrong type keeps its
 * default.
 */
#include "helper/runtime/hosted_backend.h"

#include <cmath>

namespace helper {

std::optional<OpenOptions> OpenOptions::parse(std::string_view text) {
    std::optional<json::JsonValue> doc = parse_client_json(text);
    if (!doc) return std::nullopt;
    std::optional<HostTheme> theme = HostTheme::parse(doc->get("theme"));
    if (!theme) return std::nullopt;
    OpenOptions options;
    options.theme = std::move(*theme);
    // An empty string counts as a label and replaces the default.
    if (const json::JsonValue* label = doc->get("stoppedLabel"); label && label->is_string())
        options.stopped_label = std::string(label->as_string().substr(0, kStoppedLabelCut));
    if (const json::JsonValue* ops = doc->get("validatedOps"); ops && ops->is_bool())
        options.validated_ops = ops->as_bool();
    if (const json::JsonValue* h = doc->get("viewportHeight");
        h && h->is_number() && std::isfinite(h->as_number()))
        options.viewport_height = h->as_number();
    return options;
}

}  // namespace helper
