#pragma once
// A runtime's link to the client: one operation per outgoing runtime frame
// kind, the two request slots of the blocking requests and their answers.
// Sends never block on the client and never fail visibly: a closed link or
// a broken writer drops the frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/engine_host/engine_host.h"
#include "platform/system/sync.h"
#include "stream/frames/frames.h"

namespace helper {

// Text limits of outgoing fields: one more than a power of two.
inline constexpr size_t kTextCut = 1'048'577;
inline constexpr size_t kBatchCut = 33'554'433;

// The markers of the request now waiting on a slot.
enum class RequestMarker : uint8_t { none = 0, kind69 = 1, kind70 = 2, kind97 = 3 };

class RequestSlot {
  public:
    // Sets the marker, drops any old answer; none when closed.
    bool begin(RequestMarker marker);
    // Clears the marker after a request frame could not be sent.
    void abandon();
    // Waits, without a time limit, for the answer or the close.
    std::optional<QueryResult> wait();
    // Stores the answer when the slot is open, `marker` waits and no answer
    // is there yet; otherwise drops it.
    void answer(RequestMarker marker, QueryResult result);
    // Closes for good and wakes every waiter.
    void close();
    bool closed();

  private:
    platform::Lock lock_;
    std::optional<QueryResult> answer_;
    RequestMarker waiting_ = RequestMarker::none;
    platform::CondVar wake_;
    bool closed_ = false;
};

class RuntimeLink {
  public:
    RuntimeLink(uint32_t runtime_id, std::shared_ptr<stream::FrameWriter> writer)
        : runtime_id_(runtime_id), writer_(std::move(writer)) {}

    uint32_t runtime_id() const { return runtime_id_; }
    const std::shared_ptr<stream::FrameWriter>& writer() const { return writer_; }
    // Slot 1 is used by kinds 69 and 70, slot 2 by kind 97.
    RequestSlot& slot1() { return slot1_; }
    RequestSlot& slot2() { return slot2_; }
    // Slot 1's closed flag is the link's: nothing is sent once it is set.
    bool closed() { return slot1_.closed(); }

    void task_started();                                                    // 66
    void task_finished();                                                   // 67
    void send_ops(std::string_view batch);                                  // 68
    QueryResult query(std::string_view request);                            // 69, answered by 19
    std::string json_request(std::string_view request);                     // 70, answered by 20
    void listen(std::string_view types);                                    // 71
    void prevent_default(std::string_view keys);                            // 72
    void anim(std::string_view records);                                    // 73
    void request_frame();                                                   // 74
    void log(std::string_view level, std::string_view message);             // 75
    void diagnostic(std::string_view kind, std::string_view message);       // 76
    void bridge_call(std::string_view method, std::string_view arguments);  // 77
    void copy_text(std::string_view text);                                  // 78
    void send_request(int64_t id, std::string_view label, bool wallet);     // 79
    void send_wallet_call(int64_t id, std::string_view call);               // 80
    void storage_snapshot(std::string_view json);                           // 81
    void set_resize_anchor(std::string_view anchor);                        // 82
    void watch_public_data(bool watch);                                     // 83
    void loaded();                                                          // 84
    void usage(const UsageRecord& record);                                  // 85
    void end(std::string_view reason);                                      // 86
    void hosted_send(std::string_view message);                             // 96
    std::optional<std::string> hosted_request(std::string_view request);    // 97, answered by 36
    void validated_ops(std::string_view batch);                             // 98
    void hosted_99();                                                       // 99
    void hosted_100();                                                      // 100
    void hosted_101(int64_t value);                                         // 101

    // The query answer of the probe (kind 87), cut to kTextCut.
    void query_answer(int64_t sequence, std::string_view answer);

    // A blocking request on `slot` with `marker`: none when the slot is
    // closed, the frame could not be sent, or the slot closed unanswered.
    std::optional<QueryResult> request(RequestSlot& slot, RequestMarker marker, uint8_t kind,
                                       std::string_view text);

  private:
    void send(uint8_t kind, std::initializer_list<stream::FieldValue> fields);

    RequestSlot slot1_;
    RequestSlot slot2_;
    uint32_t runtime_id_;
    std::shared_ptr<stream::FrameWriter> writer_;
};

// Offers an answer to the request waiting on `slot` with `marker`.
void answer_request(RequestSlot& slot, RequestMarker marker, QueryResult answer);

}  // namespace helper
