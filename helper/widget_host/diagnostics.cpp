/*
 * Counts diagnostics by kind within fixed caps and lets threads wait on the session status. A
 * report enters the fields under the status lock; the listener and the waiters hear of it after
 * the lock is released. A waiter tests its predicate under that same lock, so it sees whole
 * updates.
 */
#include <chrono>

#include "helper/widget_host/served.h"

namespace helper {

void DiagRecorder::add(std::string_view kind, std::string_view text) {
    auto it = kinds.find(kind);
    std::string folded;
    bool fold = false;
    if (it == kinds.end()) {
        // The reserved kind always has its place; any other new kind needs
        // room for itself and for the reserved one.
        size_t n = kinds.size() + (kinds.contains(kDiagKindDropped) ? 0 : 1);
        // With a cap of 4 and no reserved entry yet, a third ordinary kind enters (2 + 1 < 4) and
        // a fourth is folded.
        if (n < kDiagKindCap || kind == kDiagKindDropped) {
            it = kinds.emplace(std::string(kind), DiagEntry{}).first;
        } else {
            it = kinds.find(kDiagKindDropped);
            if (it == kinds.end())
                it = kinds.emplace(std::string(kDiagKindDropped), DiagEntry{}).first;
            fold = true;
        }
    }
    DiagEntry& entry = it->second;
    ++entry.count;
    // The count rises past the text cap, so it tells how many came.
    if (entry.texts.size() >= kDiagTextCap) return;
    if (fold) {
        folded.reserve(kind.size() + 2 + text.size());
        folded.append(kind).append(": ").append(text);
        entry.texts.push_back(std::move(folded));
    } else {
        entry.texts.emplace_back(text);
    }
}

void DiagRecorder::report(StatusRecord& status, std::string_view kind, std::string_view text) {
    {
        platform::LockGuard guard(status.lock);
        status.fields.diagnostics.add(kind, text);
    }
    // Called unlocked, so a listener may itself take a snapshot.
    if (status.listener) status.listener(kind, text);
    status.waiters.notify_all();
}

bool StatusRecord::wait_until(const std::function<bool(const ServedStatus&)>& pred,
                              double seconds) {
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(seconds));
    platform::LockGuard guard(lock);
    while (!pred(fields)) {
        auto now = std::chrono::steady_clock::now();
        if (now >= until) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        // A rest under a millisecond would truncate to 0, so it waits 1.
        waiters.wait_for_ms(lock, static_cast<uint32_t>(left < 1 ? 1 : left));
    }
    return true;
}

ServedStatus StatusRecord::snapshot() {
    platform::LockGuard guard(lock);
    return fields;
}

}  // namespace helper
