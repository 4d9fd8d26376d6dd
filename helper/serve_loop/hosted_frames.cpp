// The frames that a hosting stream hands to a runtime's object. Each one
// is decoded here and passed on; the object queues, runs or drops it.
#include "helper/serve_loop/serve_loop.h"

namespace helper {

// Decodes one frame by its kind and calls the matching operation of the hosted object. The empty
// text means carry on, which also covers unknown kinds; a payload that does not decode returns a
// text that ends the connection.
std::string handle_hosted_frame(RuntimeHandle& runtime, const stream::StreamFrame& frame) {
    std::shared_ptr<HostedBackend> backend;
    {
        platform::LockGuard guard(runtime.backend_lock);
        // The copied pointer keeps the object alive through the call even if another thread clears
        // runtime.backend, and the lock is not held while the object works.
        backend = runtime.backend;
    }
    // Without an object the frame is dropped before it is decoded, so even a malformed payload
    // does not end the connection here.
    if (!backend) return std::string();
    const auto& t = frame.texts;
    switch (frame.kind) {
        case 10: {
            auto doc = parse_client_json(t[0]);
            if (!doc) return does_not_decode(frame);
            backend->set_content_safe_area(read_content_safe_area(&*doc));
            break;
        }
        case 11: {
            auto doc = parse_client_json(t[0]);
            // Kind 11 needs a JSON object, while kinds 10 and 22 pass on whatever JSON value
            // parses.
            if (!doc || !doc->is_object()) return does_not_decode(frame);
            backend->set_data(read_data_texts(&*doc));
            break;
        }
        case 12:
            backend->set_visible(frame.flag);
            break;
        case 16:
            backend->post_message(std::string(t[0]));
            break;
        case 17: {
            RequestOutcome outcome = RequestOutcome::parse(t[0]);
            if (outcome.kind == RequestOutcome::Kind::none) return does_not_decode(frame);
            // The id is signed in the frame and unsigned here, so -1 would become
            // 18446744073709551615.
            backend->answer(static_cast<uint64_t>(frame.integer), std::move(outcome));
            break;
        }
        case 22: {
            auto doc = parse_client_json(t[0]);
            if (!doc) return does_not_decode(frame);
            backend->set_safe_area(read_safe_area(&*doc));
            break;
        }
        case 33: {
            // Both texts must parse before open is called, so a bad one leaves the object
            // untouched.
            std::optional<SessionConfig> config = SessionConfig::parse(t[1]);
            if (!config) return does_not_decode(frame);
            std::optional<OpenOptions> options = OpenOptions::parse(t[2]);
            if (!options) return does_not_decode(frame);
            backend->open(std::string(t[0]), std::move(*config), std::move(*options));
            break;
        }
        case 34: {
            auto doc = parse_client_json(t[0]);
            if (!doc) return does_not_decode(frame);
            std::optional<HostTheme> theme = HostTheme::parse(&*doc);
            if (!theme) return does_not_decode(frame);
            backend->set_theme(std::move(*theme));
            break;
        }
        case 35:
            backend->renderer_message(std::string(t[0]));
            break;
        case 36:
            // This answer skips the object and goes straight to slot 2, where it wakes the thread
            // blocked in hosted_request; if none waits, it is dropped.
            answer_request(runtime.link->slot2(), RequestMarker::kind97,
                           QueryResult{0, std::string(t[0]), std::nullopt});
            break;
        case 37:
            backend->set_viewport_height(frame.numbers[0]);
            break;
        default:
            break;
    }
    return std::string();
}

}  // namespace helper
