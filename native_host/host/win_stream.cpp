#include "native_host/host/win_stream.h"

#include <optional>

#include "platform/helper_host/host_facts.h"

namespace Platform::WidgetHelper {

namespace hh = platform::helper_host;

WinStream::~WinStream() {
    stop_.reset();
    hh::close_descriptor(pipe_);
}

uint32_t WinStream::read(uint8_t* buffer, uint32_t length) {
    for (;;) {
        if (stopped_.load()) return 0;
        int64_t got = hh::receive_some(pipe_, buffer, length);
        if (got >= 0) return stopped_.load() ? 0 : uint32_t(got);
        if (got == -2) return 0;
        if (hh::wait_channel(pipe_, false, *stop_) != hh::WaitResult::ready) return 0;
    }
}

bool WinStream::write(const uint8_t* bytes, uint32_t length) {
    uint32_t done = 0;
    while (done < length) {
        if (stopped_.load()) return false;
        int64_t put = hh::send_some(pipe_, bytes + done, length - done);
        if (put == -2 || put == 0) return false;
        if (put > 0) {
            done += uint32_t(put);
            continue;
        }
        if (hh::wait_channel(pipe_, true, *stop_) != hh::WaitResult::ready) return false;
    }
    return !stopped_.load();
}

void WinStream::cancel() {
    stopped_.exchange(true);
    stop_->signal();
}

namespace {

std::optional<uint32_t> parse_handle(std::string_view text) {
    if (text.empty() || text[0] == '0') return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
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

std::unique_ptr<WinStream> adopt_channel(std::string_view argument) {
    if (!hh::restrict_library_search()) return nullptr;
    std::optional<uint32_t> value = parse_handle(argument);
    if (!value || is_pseudo_handle(*value)) return nullptr;
    // From here the helper owns the handle.
    hh::ChannelKind kind = hh::classify_channel(int64_t(*value));
    if (kind == hh::ChannelKind::not_open) return nullptr;  // nothing to close
    int fd = int(*value);
    if (kind != hh::ChannelKind::connected_stream || !hh::clear_inherit(fd)) {
        hh::close_descriptor(fd);
        return nullptr;
    }
    auto stop = std::make_unique<hh::StopEvent>();
    if (!stop->create()) {
        hh::close_descriptor(fd);
        return nullptr;
    }
    return std::make_unique<WinStream>(fd, std::move(stop));
}

}  // namespace Platform::WidgetHelper
