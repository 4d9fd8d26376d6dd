#pragma once
// The client's pipe as the host layer's byte stream.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/helper_host/channel.h"

namespace mwidget {

// The host layer's byte stream.
class SandboxRemoteStream {
  public:
    virtual ~SandboxRemoteStream() = default;
    // Blocks until at least one byte has arrived; the count read (at most
    // `length`), 0 when stopped, closed or failed.
    virtual uint32_t read(uint8_t* buffer, uint32_t length) = 0;
    // True when every byte was written and the stream was not stopped.
    virtual bool write(const uint8_t* bytes, uint32_t length) = 0;
    // Stops the stream for good; wakes a pending read or write at once.
    virtual void cancel() = 0;
};

}  // namespace mwidget

namespace Platform::WidgetHelper {

class WinStream final : public mwidget::SandboxRemoteStream {
  public:
    // Takes ownership of the pipe handle and the events.
    WinStream(platform::helper_host::ChannelHandle pipe,
              std::unique_ptr<platform::helper_host::ChannelEvents> events)
        : pipe_(pipe), events_(std::move(events)) {}
    ~WinStream() override;
    WinStream(const WinStream&) = delete;
    WinStream& operator=(const WinStream&) = delete;

    uint32_t read(uint8_t* buffer, uint32_t length) override;
    bool write(const uint8_t* bytes, uint32_t length) override;
    void cancel() override;

    platform::helper_host::ChannelHandle pipe() const { return pipe_; }

  private:
    platform::helper_host::ChannelHandle pipe_;
    std::unique_ptr<platform::helper_host::ChannelEvents> events_;
    std::atomic<bool> stopped_{false};
};

// Turns the command-line argument into the checked, non-inheritable pipe;
// none when it is not an acceptable pipe handle, with `refusal` set to the
// outcome to report. From the descriptor checks on, a refused descriptor is
// closed.
std::unique_ptr<WinStream> adopt_channel(std::string_view argument, std::string& refusal);
std::unique_ptr<WinStream> adopt_channel(std::string_view argument);

inline constexpr std::string_view kChannelRefused = "the channel could not be adopted";
// A pipe opened for synchronous I/O: its reads could not be cancelled.
inline constexpr std::string_view kSynchronousChannelRefused =
    "the channel could not be adopted: the pipe was not opened for overlapped I/O";

}  // namespace Platform::WidgetHelper
