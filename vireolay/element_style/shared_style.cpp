/*
 * Shares style records between handles and copies them on write. Handles made from a small display
 * value point at one static preset, and edit() clones the record when it has another owner. The
 * preset table keeps its own reference, so editing a preset through a handle copies it first and
 * the common defaults stay unchanged.
 */
#include <array>
#include <cstddef>
#include <memory>
#include <utility>

#include "vireolay/element_style/element_style.h"

namespace vireolay {

namespace {

// The fresh records by display value; elements of one kind start on one.
constexpr size_t kPresets = 24;

// The index is not checked: display must be below kPresets, which the constructor taking a display
// value tests first.
const std::shared_ptr<ElementStyle>& preset(uint32_t display) {
    static const std::array<std::shared_ptr<ElementStyle>, kPresets> records = [] {
        std::array<std::shared_ptr<ElementStyle>, kPresets> out;
        for (size_t i = 0; i < kPresets; ++i) {
            out[i] = std::make_shared<ElementStyle>();
            out[i]->display = static_cast<uint32_t>(i);
        }
        return out;
    }();
    return records[display];
}

}  // namespace

SharedStyle::SharedStyle() : record_(preset(ElementStyle{}.display)) {}

SharedStyle::SharedStyle(uint32_t display) {
    if (display < kPresets) {
        record_ = preset(display);
    } else {
        record_ = std::make_shared<ElementStyle>();
        record_->display = display;
    }
}

SharedStyle::SharedStyle(const ElementStyle& style)
    : record_(std::make_shared<ElementStyle>(style)) {}

SharedStyle::SharedStyle(ElementStyle&& style)
    : record_(std::make_shared<ElementStyle>(std::move(style))) {}

ElementStyle& SharedStyle::edit() {
    if (record_.use_count() != 1) record_ = std::make_shared<ElementStyle>(*record_);
    return *record_;
}

}  // namespace vireolay
