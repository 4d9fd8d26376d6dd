#include "sandbox/spawn/sandbox_spawn.h"
