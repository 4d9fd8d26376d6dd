/*
 * Resolves canvas font descriptors to client font handles in two stages: a parsed spec kept in a
 * cache keyed by the descriptor text, then a request to the client for the handle and metrics. A
 * miss at either stage spends from that stage's own budget, and an exhausted budget yields handle
 * 0 and a notice on the port. The refill restores both budgets and forgets failures, so fonts that
 * failed can be asked for again.
 */
#include <cmath>

#include "widget/glue/glue.h"
#include "widget/css/css.h"

namespace glue {

namespace {
constexpr size_t kDescriptorCut = 512;
constexpr size_t kCacheEntries = 64;
}  // namespace

void fill_em_heights(remote::FontFaceMetrics& m, float size) {
    if (m.em_ascent == 0 && m.em_descent == 0 && size > 0 && m.ascent >= 0 && m.descent >= 0 &&
        m.ascent + m.descent > 0) {
        // Only the ascent is rounded; the descent is the remainder, so the two sum to the size.
        // With ascent 11, descent 3 and size 10, 7.857 * 64 rounds to 503, giving 7.859375 and
        // 2.140625.
        m.em_ascent = std::round(m.ascent * size / (m.ascent + m.descent) * 64.0f) * 0.015625f;
        m.em_descent = size - m.em_ascent;
    }
}

void refill_font_budgets(RendererLink& link) {
    platform::LockGuard guard(link.font_lock);
    link.cache_budget = kFontBudget;
    link.failed_fonts.clear();
    link.request_budget = kFontBudget;
}

void CanvasFontResolver::refill() {
    refill_font_budgets(*link_);
}

void CanvasFontResolver::notify_exhausted() {
    RendererLink& link = *link_;
    {
        // resolve calls this with font_lock held, so the order is font_lock, then queue_lock;
        // taking them the other way round could deadlock.
        platform::LockGuard guard(link.queue_lock);
        if (link.stopped || link.closed || link.font_notice_sent) return;
        link.font_notice_sent = true;
    }
    link.port->send_binary(std::string("\xFF\x45", 2));
}

uint32_t CanvasFontResolver::resolve(remote::Remote& remote, std::string_view descriptor,
                                     remote::FontFaceMetrics& metrics) {
    metrics = remote::FontFaceMetrics{};
    RendererLink& link = *link_;
    platform::LockGuard guard(link.font_lock);
    if (descriptor.size() > kDescriptorCut) {
        notify_exhausted();
        return 0;
    }
    std::string key(descriptor);
    auto found = link.font_cache.find(key);
    if (found == link.font_cache.end()) {
        if (link.cache_budget < 1) {
            notify_exhausted();
            return 0;
        }
        link.cache_budget -= 1;
        css::FontSpec spec = css::parse_font(descriptor);
        // A full cache is emptied whole, handles included, so a font seen before then spends from
        // both budgets again. The old iterator is not used after this.
        if (link.font_cache.size() >= kCacheEntries) link.font_cache.clear();
        CanvasFontEntry entry;
        entry.family = std::move(spec.family);
        entry.size = spec.size;
        entry.weight = spec.weight;
        entry.italic = spec.italic ? 1 : 0;
        found = link.font_cache.emplace(std::move(key), std::move(entry)).first;
    }
    CanvasFontEntry& entry = found->second;
    if (entry.handle != 0) {
        metrics = entry.metrics;
        return entry.handle;
    }
    // An entry without a handle was either never requested or failed; the failed set tells the two
    // apart without spending budget.
    if (link.failed_fonts.contains(descriptor)) return 0;
    if (link.request_budget < 1) {
        notify_exhausted();
        return 0;
    }
    // Charged before the answer is known, so a failed request costs as much as a successful one.
    link.request_budget -= 1;
    std::optional<remote::FontAnswer> answer =
        remote.request_font(entry.family, entry.size, entry.weight, entry.italic == 1);
    if (!answer || answer->handle == 0) {
        metrics = remote::FontFaceMetrics{};
        link.failed_fonts.emplace(descriptor);
        return 0;
    }
    remote::FontFaceMetrics m = answer->metrics;
    fill_em_heights(m, entry.size);
    entry.handle = answer->handle;
    entry.metrics = m;
    metrics = m;
    return entry.handle;
}

}  // namespace glue
