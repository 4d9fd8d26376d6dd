/*
 * Checks a handle number given as text, takes ownership of the pipe behind it and serves blocking
 * reads and writes that another thread can end. A stop flag and a stop event work together: the
 * event wakes a waiting call, and the flag makes that call and later ones report failure.
 */
#include "native_host/host/win_stream.h"

#include <optional>

#include "platform/helper_host/host_facts.h"

namespace Platform::WidgetHelper {

namespace hh = platform::helper_host;

WinStream::~WinStream() {
    // The events are released before the pipe they serve is closed.
    events_.reset();
    hh::close_descriptor(pipe_);
}

uint32_t WinStream::read(uint8_t* buffer, uint32_t length) {
    if (stopped_.load()) return 0;
    const uint32_t got = hh::read_channel(pipe_, buffer, length, *events_);
    // A cancel that arrives during the read wins: bytes already received are dropped and 0 is
    // returned.
    return stopped_.load() ? 0 : got;
}

bool WinStream::write(const uint8_t* bytes, uint32_t length) {
    uint32_t done = 0;
    while (done < length) {
        if (stopped_.load()) return false;
        // One call may take only part of the bytes, so the loop goes on from where it stopped.
        const uint32_t put = hh::write_channel(pipe_, bytes + done, length - done, *events_);
        if (put == 0) return false;
        done += put;
    }
    return !stopped_.load();
}

void WinStream::cancel() {
    // The flag is set before the signal, so a woken thread already sees it.
    stopped_.exchange(true);
    events_->signal_stop();
}

namespace {

std::optional<uint32_t> parse_handle(std::string_view text) {
    if (text.empty() || text[0] == '0') return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return uint32_t(value);
}

bool is_pseudo_handle(uint32_t value) {
    // The current process, the current thread, and the process token,
    // thread token and effective thread token pseudo handles.
    return value == 0xFFFFFFFFu || value == 0xFFFFFFFEu || value == 0xFFFFFFFCu ||
           value == 0xFFFFFFFBu || value == 0xFFFFFFFAu;
}

}  // namespace

std::unique_ptr<WinStream> adopt_channel(std::string_view argument, std::string& refusal) {
    // Set first, so each early return reports a reason; only success clears it.
    refusal = kChannelRefused;
    if (!hh::restrict_library_search()) return nullptr;
    std::optional<uint32_t> value = parse_handle(argument);
    if (!value || is_pseudo_handle(*value)) return nullptr;
    // From here the helper owns the handle.
    hh::ChannelKind kind = hh::classify_channel(int64_t(*value));
    if (kind == hh::ChannelKind::not_open) return nullptr;  // nothing to close
    const auto handle = hh::ChannelHandle(*value);
    // An open descriptor of the wrong kind is closed here, as is one that stays inheritable.
    if (kind != hh::ChannelKind::connected_stream || !hh::clear_inherit(handle)) {
        hh::close_descriptor(handle);
        if (kind == hh::ChannelKind::synchronous) refusal = kSynchronousChannelRefused;
        return nullptr;
    }
    auto events = std::make_unique<hh::ChannelEvents>();
    if (!events->create()) {
        hh::close_descriptor(handle);
        return nullptr;
    }
    refusal.clear();
    return std::make_unique<WinStream>(handle, std::move(events));
}

std::unique_ptr<WinStream> adopt_channel(std::string_view argument) {
    std::string refusal;
    return adopt_channel(argument, refusal);
}

}  // namespace Platform::WidgetHelper
