// Feeds arbitrary bytes as a declaration block through the property value
// dispatcher, with a container whose viewport is 400 x 300, and checks the
// store's invariants: every order lies between 1 and the last one given
// out, no two declarations share one, and a logged store saw every call.
// The block is also read from the token records a sheet is read into; as
// raw values, those must store what the component values store.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/css_viewport.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/token_rules.h"
#include "vireolay/property_values/property_values.h"

namespace {

using namespace vireolay;

void check(const DeclarationStore& store) {
    std::set<uint32_t> orders;
    for (const auto& [property, declaration] : store.declarations) {
        (void)property;
        if (declaration.order < 1 || declaration.order > static_cast<uint32_t>(store.next_order))
            std::abort();
        if (!orders.insert(declaration.order).second) std::abort();
        if (declaration.has_var && declaration.value.tag() != css_value::kRaw) std::abort();
    }
    if (store.log && store.log->size() < store.declarations.size()) std::abort();
}

bool same(const std::vector<ComponentValue>& a, const std::vector<ComponentValue>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].text != b[i].text || a[i].repr != b[i].repr ||
            std::memcmp(&a[i].number, &b[i].number, sizeof(float)) != 0 ||
            a[i].number_type != b[i].number_type || a[i].hash_is_id != b[i].hash_is_id ||
            !same(a[i].children, b[i].children)) {
            return false;
        }
    }
    return true;
}

void expect_same(const DeclarationStore& a, const DeclarationStore& b) {
    if (a.declarations.size() != b.declarations.size() || a.next_order != b.next_order)
        std::abort();
    auto other = b.declarations.begin();
    for (const auto& [property, declaration] : a.declarations) {
        if (property != other->first || declaration.order != other->second.order ||
            declaration.important != other->second.important ||
            declaration.has_var != other->second.has_var ||
            !same(declaration.value.as_raw(), other->second.value.as_raw())) {
            std::abort();
        }
        ++other;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::shared_ptr<StringTable> names = string_id::new_table();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    StyleHost host;
    host.container.ops = &fuzz::kViewportContainerOps;
    ParseEnvironment environment;
    environment.names = names.get();
    environment.host = &host;
    environment.properties = style::property_value_parser();

    DeclarationStore store;
    store.log.emplace();
    const auto values = css_parser::parse_component_values(text, css_parser::kGroup);
    css_parser::parse_declarations(store, environment, values, "base/");
    check(store);

    // Without a container, and over the store that is already filled.
    environment.host = nullptr;
    css_parser::parse_declarations(store, environment, values, "");
    check(store);

    const std::string preprocessed = css_parser::preprocess(text);
    css_parser::TextRuleReader reader(preprocessed);
    const auto records = reader.read_block();
    DeclarationStore parsed;
    css_parser::parse_declarations(parsed, environment, records, reader.texts(), "");
    check(parsed);

    environment.properties = {};
    DeclarationStore from_values;
    css_parser::parse_declarations(from_values, environment, values, "");
    DeclarationStore from_records;
    css_parser::parse_declarations(from_records, environment, records, reader.texts(), "");
    expect_same(from_records, from_values);
    return 0;
}
