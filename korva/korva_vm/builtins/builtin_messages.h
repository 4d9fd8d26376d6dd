#pragma once
// The fixed texts of the errors the builtins throw, by name; the texts
// themselves are listed once, in builtin_messages.def.
#include <string_view>

namespace korva::messages {

#define KORVA_MESSAGE(name, text) inline constexpr std::string_view name = text;
#include "korva/korva_vm/builtins/builtin_messages.def"
#undef KORVA_MESSAGE

}  // namespace korva::messages
