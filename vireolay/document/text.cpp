// Text elements: what they measure and draw, and their width kept in step
// with their font.

#include "vireolay/document/text.h"

#include <string>

namespace vireolay {

// Decodes one character per turn, passes over those without a direction and returns at the first
// strong one. For "12 " followed by the bytes D7 90, the digits and the space are skipped, then
// (0x17 << 6) | 0x10 gives 0x5D0 and the answer is 1.
int32_t text_direction(std::string_view text) {
    const size_t n = text.size();
    size_t p = 0;
    while (p < n) {
        const auto lead = static_cast<uint8_t>(text[p]);
        // The lead byte gives the length: 110xxxxx two bytes, 1110xxxx three,
        // any other byte from 0x80 four. A malformed sequence can only misread
        // one character's direction; one cut by the text's end stops there.
        size_t length = 1;
        uint32_t c = lead;
        if (lead >= 0x80) {
            length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
            c = lead & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
            for (size_t i = 1; i < length && p + i < n; ++i)
                c = (c << 6) | (static_cast<uint8_t>(text[p + i]) & 0x3Fu);
        }
        p += length;
        if (c < 0x80) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return -1;
            continue;
        }
        if ((c >= 0x590 && c <= 0x8FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
            (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
            (c >= 0x1E800 && c <= 0x1EFFF)) {
            return 1;
        }
        // Neutral characters keep the scan going: in a bullet (U+2022) followed by "abc", the
        // bullet is passed over and the "a" gives -1.
        if (c < 0xC0 || c == 0xD7 || c == 0xF7 || (c >= 0x300 && c <= 0x36F) ||
            (c >= 0x2000 && c <= 0x2BFF) || (c >= 0xFE00 && c <= 0xFE6F) ||
            (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF20) || c >= 0x1F000) {
            continue;
        }
        return -1;
    }
    return 0;
}

}  // namespace vireolay

namespace vireolay::text_element {

// The style is read before the kind is tested, so the element needs a style whatever its kind.
bool is_collapsible_space(const Element& e) {
    const uint32_t ws = e.style->white_space;
    return e.kind == ElementKind::Space && (ws == 0 || ws == 1 || ws == 3);
}

// The view points into the element's own string and is good only until that string changes.
// Without a NUL, find gives npos and substr keeps the whole text.
std::string_view measured_text(const Element& e) {
    const std::string& text =
        e.text_measure.use_display_text ? e.text_measure.display_text : e.text;
    const std::string_view view = text;
    return view.substr(0, view.find('\0'));
}

void measure(Document& document, const DocumentContainer* container, ElementId element) {
    Element& e = document.at(element);
    if (e.text_measure.dirty == 0) return;
    // The flag is cleared even when no container can measure. The width is then 0 and stays so
    // until something sets the flag again.
    e.text_measure.dirty = 0;
    e.text_measure.width =
        container != nullptr && container->ops != nullptr && container->ops->text_width != nullptr
            ? container->ops->text_width(container->self, measured_text(e), e.text_measure.font)
            : 0.0f;
}

void replace_text(Document& document, const DocumentContainer* container, ElementId element,
                  std::string_view text) {
    Element& e = document.at(element);
    e.text.assign(text);
    TextMeasure& m = e.text_measure;
    // The run has to be released before the reset below, which wipes the only handle to it held
    // here.
    if (m.run != 0 && container != nullptr && container->ops != nullptr &&
        container->ops->release_text_run != nullptr) {
        container->ops->release_text_run(container->self, m.run);
    }
    m = TextMeasure{};
    // With the flag clear, measure returns early, so the new text is not measured with the font
    // that was just reset.
    m.dirty = 0;
    e.style = SharedStyle(display_value::kInlineText);
}

}  // namespace vireolay::text_element
