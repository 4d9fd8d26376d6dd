#pragma once
// The completion of a fallible engine operation.
#include <expected>

#include "korva/korva_vm/value/value.h"

namespace korva {

// A thrown JavaScript value. Fallible operations answer their result or a
// JsError, which every caller passes up unchanged.
struct JsError {
    Value value;
};

template <class T = void>
using JsResult = std::expected<T, JsError>;

inline std::unexpected<JsError> fail(JsError e) {
    return std::unexpected<JsError>(e);
}

}  // namespace korva
