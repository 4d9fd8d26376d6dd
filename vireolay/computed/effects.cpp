// The effect values of the computed-value pass that are built from raw
// component values: the transform list.

#include "vireolay/computed/computed.h"
#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/string_id/string_table.h"

namespace vireolay::computed {
namespace {

constexpr StringId kTransform = 307;
constexpr StringId kTranslate = 308;
constexpr StringId kRotate = 309;
constexpr StringId kScale = 310;

const std::vector<ComponentValue>* raw_values(const DeclarationStore& store, StringId property) {
  const auto it = store.declarations.find(property);
  if (it == store.declarations.end() || it->second.value.tag() != css_value::kRaw) return nullptr;
  const std::vector<ComponentValue>& values = it->second.value.as_raw();
  return values.empty() ? nullptr : &values;
}

}  // namespace

void compute_transforms(ElementStyle& style, const StyleContext& context) {
  style.transforms.clear();
  StringTable& names = *context.options->names;
  const DeclarationStore& store = context.document->at(context.element).declared;
  std::vector<TransformFunction> parsed;
  // The individual properties, each as the function of its name.
  for (const StringId property : {kTranslate, kRotate, kScale}) {
    const std::vector<ComponentValue>* values = raw_values(store, property);
    if (values == nullptr) continue;
    if (values->size() == 1 && css_parser::ident_text((*values)[0]) == "none") continue;
    const SharedText name = string_id::resolve(names, property);
    std::string text = name ? *name : std::string();
    text.push_back('(');
    for (size_t i = 0; i < values->size(); ++i) {
      if (i > 0) text.push_back(',');
      text += css_parser::serialize_component_value((*values)[i], false);
    }
    text.push_back(')');
    const std::vector<ComponentValue> function = css_parser::parse_component_values(text, css_parser::kGroupAndStrip);
    if (css_effects::parse_transform_functions(names, function, parsed)) {
      for (TransformFunction& f : parsed) style.transforms.push_back(std::move(f));
    }
  }
  if (const std::vector<ComponentValue>* values = raw_values(store, kTransform)) {
    if (css_effects::parse_transform_functions(names, *values, parsed)) {
      for (TransformFunction& f : parsed) style.transforms.push_back(std::move(f));
    }
  }
  const css_length::PxContext px = length_context_for(style, context);
  for (TransformFunction& f : style.transforms) {
    css_length::resolve_to_px(px, f.x);
    css_length::resolve_to_px(px, f.y);
  }
}

}  // namespace vireolay::computed
