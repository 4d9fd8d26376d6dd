/*
 * Stops the program with the enumeration's name and the tag's number when a walk cannot dispatch.
 */
#include "korva/js_ast_visit/visit.h"

#include <string>

namespace korva::js_ast_visit {

void unknown_tag(const char* enumeration, uint8_t tag) {
    platform::fatal_stop("internal error: entered unreachable code: ",
                         std::string(enumeration) + " tag " + std::to_string(tag));
}

}  // namespace korva::js_ast_visit
