#include "sandbox/cpu_budget/cpu_budget.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sandbox {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The slot of bucket `n`; -1 for a bucket index that is not finite.
int slot_of(double n) {
    if (!std::isfinite(n)) return -1;
    double m = std::fmod(n, double(CpuBudget::kBuckets));
    if (m < 0) m += CpuBudget::kBuckets;
    int s = int(m);
    return s >= 0 && s < CpuBudget::kBuckets ? s : -1;
}

// The sum of the slots whose period starts at or after `begin`.
double sum_from(const CpuBudget& b, double begin) {
    double sum = 0;
    for (int i = 0; i < CpuBudget::kBuckets; ++i)
        if (b.stamps[i] >= begin) sum += b.amounts[i];
    return sum;
}

double window_begin(const CpuBudget& b, double now) {
    return (std::floor(now / b.bucket_width) - 9) * b.bucket_width;
}

// Makes the slot of bucket `n` hold that bucket, emptying a stale one.
int claim_slot(CpuBudget& b, double n) {
    int s = slot_of(n);
    if (s < 0) return s;
    double stamp = n * b.bucket_width;
    if (b.stamps[s] != stamp) {
        b.stamps[s] = stamp;
        b.amounts[s] = 0;
    }
    return s;
}

bool deferrable(std::string_view kind) {
    return kind == "viewport" || kind == "bridge" || kind == "resize" || kind == "frame" ||
           kind == "theme" || kind == "timer";
}

}  // namespace

CpuBudget CpuBudget::make(double task_limit, double quota, double window, double kill_after) {
    CpuBudget b;
    b.stamps.fill(-kInf);
    b.task_limit = task_limit;
    b.quota = quota;
    b.window = window;
    b.kill_after = kill_after;
    double width = window / 10;
    b.bucket_width = width > 1 ? width : 1;  // NaN and small windows give 1 ms
    b.last_bucket = -kInf;
    return b;
}

namespace cpu_budget {

void advance(CpuBudget& b, double now) {
    double d = std::floor(now / b.bucket_width);
    if (b.debt > 0 && std::isfinite(b.last_bucket)) {
        double last = std::min(b.last_bucket + 20, d);
        for (double n = b.last_bucket + 1; n <= last && b.debt > 0; n += 1) {
            double room = std::min(b.quota - sum_from(b, (n - 9) * b.bucket_width), b.debt);
            if (room > 0) {
                int s = claim_slot(b, n);
                if (s >= 0) b.amounts[s] += room;
                b.debt -= room;
            }
        }
        if (d > b.last_bucket + 20) b.debt = 0;
    }
    if (d > b.last_bucket) b.last_bucket = d;
}

double usage(CpuBudget& b, double now) {
    advance(b, now);
    return sum_from(b, window_begin(b, now)) + b.debt;
}

void charge(CpuBudget& b, double amount, double now) {
    advance(b, now);
    int s = claim_slot(b, std::floor(now / b.bucket_width));
    if (!(amount > 0)) return;
    double fit = b.quota - sum_from(b, window_begin(b, now)) - b.debt;
    fit = std::clamp(fit, 0.0, amount);
    if (s >= 0) b.amounts[s] += fit;
    // Debt is at most one quota, and never below nothing.
    b.debt = std::max(0.0, std::min(b.debt + amount - fit, b.quota));
}

Admission admit(CpuBudget& b, double now, std::string_view kind) {
    double u = usage(b, now);
    if (!deferrable(kind) || b.quota - u > 0)
        return Admission{Admission::Kind::run, b.task_limit, 0};
    if (b.episode_start < 0 || now - b.last_deferral > b.window) b.episode_start = now;
    b.last_deferral = now;
    double begin = window_begin(b, now);
    double earliest = kInf;
    for (int i = 0; i < CpuBudget::kBuckets; ++i)
        if (b.amounts[i] > 0 && b.stamps[i] >= begin && std::isfinite(b.stamps[i]))
            earliest = std::min(earliest, b.stamps[i]);
    double retry = std::isfinite(earliest) ? earliest + b.window : now + b.bucket_width;
    if (now >= retry) retry = now + b.bucket_width;
    return Admission{Admission::Kind::defer, 0, retry};
}

std::string layout_query_message(std::string_view breach, std::string_view label) {
    std::string head =
        breach == "count"
            ? "Layout query limit exceeded: more than " + std::to_string(kLayoutQueriesPerTask) +
                  " layout queries in one "
            : "Layout query limit exceeded: host queries blocked the renderer for more than " +
                  std::to_string(kLayoutQueryMsPerTask) + " ms in one ";
    return head + std::string(label) + " task";
}

}  // namespace cpu_budget
}  // namespace sandbox
