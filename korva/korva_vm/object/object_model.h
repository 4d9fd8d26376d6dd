#pragma once
// The object model's operations table: the entries of `ObjectOperations`
// that the object model provides, for the Agent to use. Entries it does
// not provide yet stay empty, and the embedding may fill them.
#include "korva/korva_vm/object/object_operations.h"

namespace korva {

// A table with the object model's entries filled.
ObjectOperations object_model_operations();
// Installs the table for `agent` (the table lives as long as the program).
void install_object_model(Agent& agent);

}  // namespace korva
