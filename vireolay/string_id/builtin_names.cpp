/*
 * Expands the shared list of built-in names into an array where each text sits at its id.
 */
#include "vireolay/string_id/builtin_names.h"

namespace vireolay::string_id {

const std::array<std::string_view, names::kBuiltinCount> kBuiltinNames = {
#define VIREOLAY_BUILTIN_NAME(id, text) std::string_view(text),
#include "vireolay/string_id/builtin_names.def"
#undef VIREOLAY_BUILTIN_NAME
};

}  // namespace vireolay::string_id
