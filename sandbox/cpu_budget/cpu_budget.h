#pragma once
// Time budgets of a widget: a sliding window of ten buckets over which the
// charged milliseconds are summed and held against a quota. Time that does
// not fit into the window is carried forward as debt (at most one quota)
// and repaid into later buckets. No clock of its own: every operation takes
// the current moment in milliseconds.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sandbox {

inline constexpr uint32_t kLayoutQueriesPerTask = 128;
inline constexpr uint32_t kLayoutQueryMsPerTask = 1000;

struct CpuBudget {
    static constexpr int kBuckets = 10;
    // Start moment (ms) of each bucket's period; minus infinity when empty.
    std::array<double, kBuckets> stamps;
    std::array<double, kBuckets> amounts{};
    double task_limit = 0;
    double quota = 0;
    double window = 0;
    double kill_after = 0;
    double bucket_width = 1;
    double debt = 0;
    double last_bucket;
    double episode_start = -1;
    double last_deferral = -1;

    // A budget of `quota` ms per `window` ms, handing out `task_limit` ms
    // per task; `kill_after` 0 never stops the widget.
    static CpuBudget make(double task_limit, double quota, double window, double kill_after);
};

// Whether a task may run now (with its limit in ms) or not before `retry`.
struct Admission {
    enum class Kind : uint8_t { run, defer };
    Kind kind = Kind::run;
    double task_limit = 0;  // for run
    double retry = 0;       // for defer, ms
};

namespace cpu_budget {

// Brings the budget up to `now`, repaying debt into the buckets passed.
void advance(CpuBudget& budget, double now);
// The window's sum at `now` plus the debt, ms.
double usage(CpuBudget& budget, double now);
// Charges `amount` ms at `now`; what does not fit becomes debt.
void charge(CpuBudget& budget, double amount, double now);
// Only the kinds "viewport", "bridge", "resize", "frame", "theme" and
// "timer" are ever deferred, and only while the window is full.
Admission admit(CpuBudget& budget, double now, std::string_view kind);
// The stop reason of a task that passed its layout-query limit: `breach`
// "count" for the count limit, anything else for the time limit.
std::string layout_query_message(std::string_view breach, std::string_view label);

}  // namespace cpu_budget
}  // namespace sandbox
