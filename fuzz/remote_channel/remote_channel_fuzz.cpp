// Feeds arbitrary bytes to the remote channel as platform input and as the
// client's answer to each request kind. Nothing may crash; an answer that
// is refused must leave the channel failed with one of its texts, and a
// decoded message must have the exact length of its kind.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "widget/remote/remote.h"

namespace {

class Answering : public remote::RemoteTransport {
  public:
    explicit Answering(std::string_view answer) : answer_(answer) {}
    void send(remote::Bytes) override {}
    std::optional<remote::Bytes> request(remote::Bytes) override { return remote::Bytes(answer_); }

  private:
    std::string_view answer_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    remote::RemoteCaps caps;
    remote::DecodedInput decoded = remote::decode_platform_input(bytes, caps);
    if (decoded.input.has_value() == !decoded.error.empty()) std::abort();
    if (decoded.input && bytes.size() != remote::platform_input_length(remote::message_kind(bytes)))
        std::abort();

    if (size < 1) return 0;
    std::string_view answer = bytes.substr(1);
    remote::RemoteChannel channel(caps, std::make_shared<Answering>(answer));
    bool ok = true;
    switch (data[0] % 6) {
        case 0:
            ok = channel.request_font("serif", 10, 400, false).has_value();
            break;
        case 1:
            channel.measure_text(1, "text");
            ok = !channel.failed();
            break;
        case 2: {
            float w = 0, h = 0;
            channel.request_image(1, "png", w, h);
            ok = !channel.failed();
            break;
        }
        case 3: {
            auto pixels = channel.request_image_data(1, 0, 0, data[0] % 7, 3);
            ok = pixels.has_value();
            if (pixels && !pixels->empty() && pixels->size() != size_t(data[0] % 7) * 3 * 4)
                std::abort();
            break;
        }
        case 4: {
            std::vector<remote::TextItem> items{{"a", 1}, {"bc", 2}, {"", 3}};
            if (channel.measure_text_batch(items).size() != items.size()) std::abort();
            ok = !channel.failed();
            break;
        }
        default:
            ok = channel.request_font_for_text("mono", 12, 700, true, "kern").has_value();
            break;
    }
    std::string error = channel.error();
    if (ok != error.empty()) std::abort();
    if (!ok && error != remote::kAnswerDidNotDecode) std::abort();
    return 0;
}
