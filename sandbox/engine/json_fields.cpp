/*
 * Moves named numbers and texts between JSON objects and optional values by walking a list of
 * field specs, and builds the objects for safe areas. Unusable input raises no error: reading
 * keeps the target's old value and building omits the key, while the safe-area forms write 0 so
 * that their keys are always present.
 */
#include "sandbox/engine/json_fields.h"

#include <cmath>

namespace sandbox::engine {

namespace {

double finite_or_zero(double v) {
    return std::isfinite(v) ? v : 0;
}

}  // namespace

void read_fields(const json::JsonValue& value, std::span<const FieldSpec> fields) {
    if (!value.is_object()) return;
    for (const FieldSpec& f : fields) {
        const json::JsonValue* found = value.get(f.key);
        if (!found) continue;
        if (f.kind == FieldSpec::Kind::number) {
            // A spec without a target, such as one from number_field, is passed over.
            if (f.number_target && found->is_number() && std::isfinite(found->as_number()))
                *f.number_target = found->as_number();
        } else if (f.text_target && found->is_string()) {
            *f.text_target = found->as_string();
        }
    }
}

json::JsonValue from_fields(std::span<const FieldSpec> fields) {
    json::JsonValue obj = json::JsonValue::make_object();
    for (const FieldSpec& f : fields) {
        if (f.kind == FieldSpec::Kind::number) {
            // An absent value adds no key, not a null one.
            if (f.number && std::isfinite(*f.number)) obj.insert_f64(f.key, *f.number);
        } else if (f.text) {
            obj.insert_str(f.key, *f.text);
        }
    }
    return obj;
}

json::JsonValue safe_area_json(const helper::ContentSafeArea& a) {
    // The edges are matched by position, so their order matters here.
    json::JsonValue obj = insets_json({a.top, a.right, a.bottom, a.left});
    obj.insert_f64("cornerLeft", finite_or_zero(a.corner_left));
    obj.insert_f64("cornerRight", finite_or_zero(a.corner_right));
    return obj;
}

json::JsonValue insets_json(const helper::SafeArea& a) {
    json::JsonValue obj = json::JsonValue::make_object();
    obj.insert_f64("top", finite_or_zero(a.top));
    obj.insert_f64("right", finite_or_zero(a.right));
    obj.insert_f64("bottom", finite_or_zero(a.bottom));
    obj.insert_f64("left", finite_or_zero(a.left));
    return obj;
}

}  // namespace sandbox::engine
