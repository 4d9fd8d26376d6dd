#pragma once
// Small helpers that move named numbers and texts between JSON objects and
// plain records, and the JSON forms of the safe areas. Numbers and texts
// are set with JsonValue::insert_f64 and JsonValue::insert_str, whose rule
// (an equal key is replaced in place, else appended) every builder follows.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sandbox/session_config/session_config.h"
#include "sandbox/json/json.h"

namespace sandbox::engine {

// One named field: a number or a text, with the target it is read into or
// the source an object is built from.
struct FieldSpec {
    enum class Kind : uint8_t { number, text };
    std::string_view key;
    Kind kind = Kind::number;
    std::optional<double>* number_target = nullptr;
    std::optional<std::string>* text_target = nullptr;
    std::optional<double> number;
    std::optional<std::string> text;

    static FieldSpec read_number(std::string_view key, std::optional<double>& target) {
        FieldSpec f(key, Kind::number);
        f.number_target = &target;
        return f;
    }
    static FieldSpec read_text(std::string_view key, std::optional<std::string>& target) {
        FieldSpec f(key, Kind::text);
        f.text_target = &target;
        return f;
    }
    static FieldSpec number_field(std::string_view key, std::optional<double> value) {
        FieldSpec f(key, Kind::number);
        f.number = value;
        return f;
    }
    static FieldSpec text_field(std::string_view key, std::string_view value) {
        FieldSpec f(key, Kind::text);
        f.text.emplace(value);
        return f;
    }
    // A text field without a value.
    static FieldSpec no_text(std::string_view key) { return FieldSpec(key, Kind::text); }

  private:
    FieldSpec(std::string_view k, Kind kd) : key(k), kind(kd) {}
};

// Copies each field found in the object into its target: a finite number
// for a number field, a string for a text field; anything else (and every
// field of a value that is not an object) leaves the target unchanged.
void read_fields(const json::JsonValue& value, std::span<const FieldSpec> fields);

// An object of the present fields in list order; non-finite numbers and
// absent values are left out.
json::JsonValue from_fields(std::span<const FieldSpec> fields);

// {"top","right","bottom","left","cornerLeft","cornerRight"}, a number that
// is not finite written as 0.
json::JsonValue safe_area_json(const helper::ContentSafeArea& area);
// {"top","right","bottom","left"}, likewise.
json::JsonValue insets_json(const helper::SafeArea& insets);

}  // namespace sandbox::engine
