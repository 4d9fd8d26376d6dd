// Text elements: what they measure and draw, and their width kept in step
// with their font.

#include "vireolay/document/text.h"

#include <string>

namespace vireolay::text_element {

bool is_collapsible_space(const Element& e) {
  const uint32_t ws = e.style.white_space;
  return e.kind == ElementKind::Space && (ws == 0 || ws == 1 || ws == 3);
}

std::string_view measured_text(const Element& e) {
  const std::string& text = e.text_measure.use_display_text ? e.text_measure.display_text : e.text;
  const std::string_view view = text;
  return view.substr(0, view.find('\0'));
}

void measure(Document& document, const DocumentContainer* container, ElementId element) {
  Element& e = document.at(element);
  if (e.text_measure.dirty == 0) return;
  e.text_measure.dirty = 0;
  e.text_measure.width = container != nullptr && container->ops != nullptr && container->ops->text_width != nullptr
                             ? container->ops->text_width(container->self, measured_text(e), e.text_measure.font)
                             : 0.0f;
}

void replace_text(Document& document, const DocumentContainer* container, ElementId element, std::string_view text) {
  Element& e = document.at(element);
  e.text.assign(text);
  TextMeasure& m = e.text_measure;
  if (m.run != 0 && container != nullptr && container->ops != nullptr && container->ops->release_text_run != nullptr) {
    container->ops->release_text_run(container->self, m.run);
  }
  m = TextMeasure{};
  m.dirty = 0;
  e.style = ElementStyle{};
  e.style.display = display::kInlineText;
}

}  // namespace vireolay::text_element
