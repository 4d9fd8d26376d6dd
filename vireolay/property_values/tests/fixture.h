/*
 * Shared test base that wires a parse environment to a fake host, runs declaration text through
 * the real parser and offers short helpers for reading the results. Control goes from parse()
 * through the environment's property parser into the store; has(), at() and value() then look
 * entries up by interned name, and the text helpers turn them into strings that are easy to
 * compare.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/property_values/property_values.h"

namespace vireolay {

// Declaration blocks parsed through the dispatcher into one store, with a
// container whose viewport is 400 x 300 px.
class PropertyValuesTest : public ::testing::Test {
  protected:
    PropertyValuesTest() {
        // Only this callback is set; the others stay null from the value-initialised ops.
        ops.media_features = viewport;
        host.container.ops = &ops;
        // The environment and host hold plain pointers to fixture members, so those members must
        // outlive any parse.
        environment.names = names.get();
        environment.host = &host;
        environment.properties = style::property_value_parser();
    }

    // Entries pile up in the store across calls until reset().
    void parse(std::string_view block) {
        css_parser::parse_declarations(
            store, environment, css_parser::parse_component_values(block, css_parser::kGroup),
            "base/");
    }
    StringId id(std::string_view name) { return string_id::intern(*names, name); }
    bool has(std::string_view name) { return store.declarations.count(id(name)) != 0; }
    // The reference points into the store and must not be used after reset(). A missing name
    // records a failure and yields a static empty declaration, so the test can go on.
    const Declaration& at(std::string_view name) {
        const auto it = store.declarations.find(id(name));
        if (it == store.declarations.end()) {
            ADD_FAILURE() << "nothing stored under " << name;
            static const Declaration none;
            return none;
        }
        return it->second;
    }
    const CssValue& value(std::string_view name) { return at(name).value; }
    // "9:1.5" for a length of unit 9 and value 1.5; "k3" for predefined keyword 3.
    std::string length_text(std::string_view name) {
        const CssValue& v = value(name);
        // Another kind of value yields its tag, so a failed comparison shows what was stored.
        if (!v.is_length()) return "tag " + std::to_string(v.tag());
        const CssLength& l = v.as_length();
        if (l.is_predefined) return "k" + std::to_string(l.keyword_index());
        std::string number = std::to_string(l.value);
        // to_string writes six decimals: "150.000000" is cut to "150." and then "150". The point
        // keeps the zeros of the whole part from being stripped.
        number.erase(number.find_last_not_of('0') + 1);
        if (number.back() == '.') number.pop_back();
        return std::to_string(l.unit) + ":" + number;
    }
    std::string raw_text(std::string_view name) {
        return css_parser::serialize_component_values(value(name).as_raw(), -1, true);
    }
    // Replaces store settings as well as entries; names and host stay as they were.
    void reset() { store = DeclarationStore(); }

    static MediaFeatures viewport(const void*) {
        MediaFeatures f;
        f.width = 400;
        f.height = 300;
        return f;
    }

    std::shared_ptr<StringTable> names = string_id::new_table();
    DocumentContainerOps ops{};
    StyleHost host;
    ParseEnvironment environment;
    DeclarationStore store;
};

}  // namespace vireolay
