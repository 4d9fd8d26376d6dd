// Test support shared by the tokenizer tests and the tokenizer fuzz target:
// stands in for tree construction, which switches the tokenizer into the
// text state that the start tag of some elements asks for.
#pragma once

#include <cstdint>

#include "vireolay/html_parser/tag.h"
#include "vireolay/html_parser/tokenizer.h"

namespace vireolay::html_parser::testing_support {

inline uint32_t text_state_after(uint32_t start_tag) {
    switch (start_tag) {
        case tag::kTitle:
        case tag::kTextarea:
            return kStateRcdata;
        case tag::kStyle:
        case tag::kXmp:
        case tag::kIframe:
        case tag::kNoembed:
        case tag::kNoframes:
            return kStateRawtext;
        case tag::kScript:
            return kStateScriptData;
        case tag::kPlaintext:
            return kStatePlaintext;
        default:
            return kStateData;
    }
}

}  // namespace vireolay::html_parser::testing_support
