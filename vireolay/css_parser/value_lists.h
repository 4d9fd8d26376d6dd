#pragma once

// Lists of component values that refer to values owned elsewhere, with an
// owned copy only where an entry is rewritten.

#include <memory>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"

namespace vireolay::css_parser {

// An entry that refers to a value owned elsewhere or owns its own copy.
class BorrowedValue {
  public:
    explicit BorrowedValue(const ComponentValue& value) : shared_(&value) {}
    const ComponentValue& get() const { return owned_ ? *owned_ : *shared_; }
    bool owns() const { return owned_ != nullptr; }
    // The entry's own copy, made on first use.
    ComponentValue& own() {
        if (!owned_) owned_ = std::make_unique<ComponentValue>(*shared_);
        return *owned_;
    }
    void replace(ComponentValue value) {
        owned_ = std::make_unique<ComponentValue>(std::move(value));
    }

  private:
    const ComponentValue* shared_;
    std::unique_ptr<ComponentValue> owned_;
};

// Fills `out` with references to the values that are not comma delimiters;
// true when there is at least one.
bool non_comma_values(const std::vector<ComponentValue>& values, std::vector<BorrowedValue>& out);

}  // namespace vireolay::css_parser
