#pragma once
// The interrupt check that every compile path hands its front end.
#include <cstdint>
#include <optional>

#include "korva/js_parser/lexer/token.h"
#include "korva/korva_vm/heap/agent.h"

namespace korva {

// The interrupt check of one compile's front end, handed to the parser and
// the checker: the host's interrupt query, and the heap limit for the memory
// the front end takes as it goes (`front_end_over_heap_limit` from the heap
// figure when the watch was made); a front end over the limit moves a running
// agent to out of memory. No hook without either. The watch must outlive
// the parse and the check it is handed to.
struct FrontEndWatch {
    explicit FrontEndWatch(Agent& agent);
    FrontEndWatch(const FrontEndWatch&) = delete;
    FrontEndWatch& operator=(const FrontEndWatch&) = delete;

    std::optional<js_parser::InterruptHook> hook();

    Agent& agent;
    uint32_t baseline = 0;
};

}  // namespace korva
