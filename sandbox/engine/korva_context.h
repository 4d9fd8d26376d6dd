#pragma once
// The widget engine's script context over the script embedding: one Korva
// context per widget (or validator) thread, behind the engine's JsContext
// table.
#include "sandbox/engine/js_context.h"

namespace sandbox::engine {

// Creates Korva contexts on the calling thread.
JsContextFactory korva_context_factory();

}  // namespace sandbox::engine
