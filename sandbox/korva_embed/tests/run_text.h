#pragma once
// A run's result as one line for expectations: "number 2", "text a",
// "text <absent>", "error <text>" (the script's own), "internal <text>" (a
// stop from outside) or "memory <text>" (the out-of-memory stop).
#include <cstdio>
#include <string>

#include "sandbox/korva_embed/js_context.h"

namespace korva_embed::testing {

inline std::string describe(const RunResult& r) {
    switch (r.kind) {
        case RunResult::Kind::Number: {
            char text[40];
            std::snprintf(text, sizeof text, "number %.17g", r.number);
            return text;
        }
        case RunResult::Kind::Text:
            return "text " + r.text.value_or("<absent>");
        case RunResult::Kind::Error:
            return (r.out_of_memory ? "memory "
                    : r.internal    ? "internal "
                                    : "error ") +
                   r.text.value_or("");
    }
    return "?";
}

}  // namespace korva_embed::testing
