// Feeds arbitrary bytes as a declaration block through the property value
// dispatcher, with a container whose viewport is 400 x 300, and checks the
// store's invariants: every order lies between 1 and the last one given
// out, no two declarations share one, and a logged store saw every call.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "fuzz/css_viewport.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/property_values/property_values.h"

namespace {

using namespace vireolay;

void check(const DeclarationStore& store) {
  std::set<uint32_t> orders;
  for (const auto& [property, declaration] : store.declarations) {
    (void)property;
    if (declaration.order < 1 || declaration.order > static_cast<uint32_t>(store.next_order)) std::abort();
    if (!orders.insert(declaration.order).second) std::abort();
    if (declaration.has_var && declaration.value.tag() != css_value::kRaw) std::abort();
  }
  if (store.log && store.log->size() < store.declarations.size()) std::abort();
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
  return 0;
}
