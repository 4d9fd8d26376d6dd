// The date-string reader on arbitrary bytes: the first byte picks the
// host's offset, the rest is the text. Every answer is NaN or a valid time
// value (an integer within 8.64e15 of the epoch, never -0), and reading the
// same text twice gives the same answer.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "korva/korva_vm/builtins/date_builtins.h"
#include "korva/korva_vm/heap/agent.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

int32_t offset_seconds = 0;
int32_t fixed_offset(void*, int64_t) {
    return offset_seconds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static korva::Agent agent;
    agent.host_hooks.time_zone_offset = fixed_offset;
    offset_seconds = (int32_t(data[0]) - 128) * 700;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const double t = korva::parse_date_string(agent, text);
    if (!std::isnan(t)) {
        check(std::trunc(t) == t, "integral time value");
        check(std::fabs(t) <= 8.64e15, "time value within range");
        check(!std::signbit(t) || t != 0, "no negative zero");
    }
    const double again = korva::parse_date_string(agent, text);
    check(std::isnan(t) ? std::isnan(again) : again == t, "same answer twice");
    return 0;
}
