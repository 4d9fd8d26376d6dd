#pragma once

// Giving back the records of a script whose handle never left its caller.

#include <cstddef>
#include <cstdint>

#include "korva/korva_vm/script/script.h"

namespace korva::script {

// For a caller that compiled `script` and evaluated it without handing the
// handle out: when it is the last script made, no code compiled since
// `executables_before` (`Agent::executables_made` before the compilation)
// is still alive, and its text holds no class (one without
// methods keeps the source for its text) and no import (which names the
// script as its referrer), nothing can name the script or its source any
// more and both records go. Scripts run one after another (a host's
// queries) then keep nothing each; any other script keeps its records.
void give_back_script(Agent& agent, uint32_t script, uint64_t executables_before);

}  // namespace korva::script
