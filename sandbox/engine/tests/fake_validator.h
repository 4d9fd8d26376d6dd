#pragma once
// A double of a script context holding tests/data/validator-bundle.js: it
// behaves as that bundle and the glue script would.
#include <memory>

#include "sandbox/engine/js_context.h"

namespace sandbox::engine::testing {

// Contexts that behave as the fixture validator bundle.
JsContextFactory fake_validator_contexts();

}  // namespace sandbox::engine::testing
