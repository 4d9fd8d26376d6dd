#pragma once
// The compiler's services over the engine's own heap: the lookup cache of a
// key, the object made for a RegExp literal, the shape of an object literal,
// the frozen template object of a tagged template site, and the running
// realm's %Function.prototype%. Every compile path of a running engine
// (scripts, modules, eval, the Function constructor) uses this one table.
#include "korva/korva_vm/compiler/compile_services.h"

namespace korva::script {

const bytecode::CompileServices& engine_compile_services();

}  // namespace korva::script
