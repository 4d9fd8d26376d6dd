#pragma once

// The base of the test fixtures that build documents: finding an element by
// its id attribute.

#include <gtest/gtest.h>

#include <string_view>

#include "vireolay/document/document.h"

namespace vireolay::testing_support {

class DocumentTest : public ::testing::Test {
  protected:
    // The first element whose id attribute is `id`; a test failure (and
    // element 0) when there is none.
    static ElementId by_id(const Document& d, std::string_view id) {
        for (ElementId i = 0; i < d.elements.size(); ++i) {
            const auto it = d.elements[i].attributes.find("id");
            if (it != d.elements[i].attributes.end() && it->second == id) return i;
        }
        ADD_FAILURE() << "no element #" << id;
        return 0;
    }
};

}  // namespace vireolay::testing_support
