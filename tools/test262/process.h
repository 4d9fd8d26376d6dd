#pragma once
// Runs a program with a time limit and collects what it writes.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/test262/outcome.h"

namespace korva::test262 {

struct ProcessLimits {
    uint32_t timeout_ms = 10000;
    uint32_t output_bytes = 1u << 16;  // each stream is cut after this many bytes
};

// Starts `argv[0]` with the arguments, its standard input closed, and waits
// for it or for the time limit, after which the program and everything it
// started are killed. A program that cannot start ends with exit code 127.
RunOutput run_process(const std::vector<std::string>& argv, const ProcessLimits& limits);

}  // namespace korva::test262
