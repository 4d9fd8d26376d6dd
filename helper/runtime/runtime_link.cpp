/*
 * Turns each call into one numbered frame for the runtime's id and pairs the blocking calls with
 * their answers. One-way calls go through send, which drops the frame once slot 1 is closed.
 * Blocking calls go through request, which arms a slot with a marker, writes the frame and sleeps
 * until another thread answers or closes that slot. Closing slot 1 stops new frames of both sorts,
 * but a request already asleep on slot 2 returns only when slot 2 itself is answered or closed.
 */
#include "helper/runtime/runtime_link.h"

namespace helper {

namespace {
// Counts bytes, not characters, and returns a view into the caller's text. With kTextCut, a text
// of 2,000,000 bytes goes out as its first 1,048,577, while a shorter one passes unchanged.
std::string_view cut(std::string_view text, size_t limit) {
    return text.substr(0, limit);
}
using stream::FieldValue;
}  // namespace

// The slot has room for one marker and one answer, so requests on the same slot must not overlap:
// a second begin replaces the marker of the first.
bool RequestSlot::begin(RequestMarker marker) {
    platform::LockGuard guard(lock_);
    if (closed_) return false;
    waiting_ = marker;
    answer_.reset();
    return true;
}

void RequestSlot::abandon() {
    platform::LockGuard guard(lock_);
    waiting_ = RequestMarker::none;
}

// The loop tests the state again after each wake, so a wake without an answer or a close just
// sleeps on. An answer stored before the close is still returned; only a close without one gives
// none.
std::optional<QueryResult> RequestSlot::wait() {
    platform::LockGuard guard(lock_);
    while (!answer_ && !closed_) wake_.wait(lock_);
    // With the marker back at none, an answer that arrives after this point matches nothing and is
    // dropped.
    waiting_ = RequestMarker::none;
    std::optional<QueryResult> out = std::move(answer_);
    answer_.reset();
    return out;
}

void RequestSlot::answer(RequestMarker marker, QueryResult result) {
    {
        platform::LockGuard guard(lock_);
        // The first matching answer wins, and a second one that comes before the waiter has run is
        // dropped. The test for none keeps an idle slot, whose marker is also none, from accepting
        // anything.
        if (closed_ || waiting_ != marker || marker == RequestMarker::none || answer_) return;
        answer_ = std::move(result);
    }
    wake_.notify_all();
}

void RequestSlot::close() {
    {
        platform::LockGuard guard(lock_);
        closed_ = true;
    }
    wake_.notify_all();
}

bool RequestSlot::closed() {
    platform::LockGuard guard(lock_);
    return closed_;
}

void answer_request(RequestSlot& slot, RequestMarker marker, QueryResult answer) {
    slot.answer(marker, std::move(answer));
}

void RuntimeLink::send(uint8_t kind, std::initializer_list<FieldValue> fields) {
    if (closed()) return;
    writer_->write(runtime_id_, kind, fields);
}

std::optional<QueryResult> RuntimeLink::request(RequestSlot& slot, RequestMarker marker,
                                                uint8_t kind, std::string_view text) {
    // The marker is set before the frame is written because the answer may arrive on another
    // thread at once; set later, it could miss that answer and leave wait asleep. A close between
    // the write and wait is not lost either, since wait checks the closed flag before it sleeps.
    if (!slot.begin(marker)) return std::nullopt;
    if (closed() || !writer_->write(runtime_id_, kind, {FieldValue::text(text)})) {
        slot.abandon();
        return std::nullopt;
    }
    return slot.wait();
}

void RuntimeLink::task_started() {
    send(66, {});
}
void RuntimeLink::task_finished() {
    send(67, {});
}
void RuntimeLink::send_ops(std::string_view batch) {
    send(68, {FieldValue::text(cut(batch, kBatchCut))});
}

QueryResult RuntimeLink::query(std::string_view request_text) {
    auto answer = request(slot1_, RequestMarker::kind69, 69, cut(request_text, kTextCut));
    // The caller gets a normal result even on a closed link, with the error in its text and no
    // bytes.
    if (!answer) return QueryResult{0, R"({"error":"dead"})", std::nullopt};
    return std::move(*answer);
}

// An empty text stands for failure here, so the caller cannot tell it from an answer that is
// itself empty; hosted_request keeps the two apart by returning none.
std::string RuntimeLink::json_request(std::string_view request_text) {
    auto answer = request(slot1_, RequestMarker::kind70, 70, cut(request_text, kTextCut));
    if (!answer) return std::string();
    return std::move(answer->text);
}

void RuntimeLink::listen(std::string_view t) {
    send(71, {FieldValue::text(cut(t, kTextCut))});
}
void RuntimeLink::prevent_default(std::string_view t) {
    send(72, {FieldValue::text(cut(t, kTextCut))});
}
void RuntimeLink::anim(std::string_view t) {
    send(73, {FieldValue::text(cut(t, kTextCut))});
}
void RuntimeLink::request_frame() {
    send(74, {});
}
void RuntimeLink::log(std::string_view a, std::string_view b) {
    send(75, {FieldValue::text(cut(a, kTextCut)), FieldValue::text(cut(b, kTextCut))});
}
void RuntimeLink::diagnostic(std::string_view a, std::string_view b) {
    send(76, {FieldValue::text(cut(a, kTextCut)), FieldValue::text(cut(b, kTextCut))});
}
void RuntimeLink::bridge_call(std::string_view a, std::string_view b) {
    send(77, {FieldValue::text(cut(a, kTextCut)), FieldValue::text(cut(b, kTextCut))});
}
void RuntimeLink::copy_text(std::string_view t) {
    send(78, {FieldValue::text(cut(t, kTextCut))});
}
void RuntimeLink::send_request(int64_t id, std::string_view label, bool wallet) {
    send(79, {FieldValue::of_integer(id), FieldValue::text(cut(label, kTextCut)),
              FieldValue::of_flag(wallet)});
}
void RuntimeLink::send_wallet_call(int64_t id, std::string_view call) {
    send(80, {FieldValue::of_integer(id), FieldValue::text(cut(call, kTextCut))});
}
void RuntimeLink::storage_snapshot(std::string_view t) {
    send(81, {FieldValue::text(cut(t, kTextCut))});
}
void RuntimeLink::set_resize_anchor(std::string_view t) {
    send(82, {FieldValue::text(cut(t, kTextCut))});
}
void RuntimeLink::watch_public_data(bool watch) {
    send(83, {FieldValue::of_flag(watch)});
}
void RuntimeLink::loaded() {
    send(84, {});
}

// The values carry no names in the frame, so their position is their only identity. The order is
// a, e, f, g, h, b, i, j, k, c, d, not alphabetical, and all eleven go out as numbers.
void RuntimeLink::usage(const UsageRecord& r) {
    send(85, {FieldValue::of_number(r.a), FieldValue::of_number(double(r.e)),
              FieldValue::of_number(double(r.f)), FieldValue::of_number(double(r.g)),
              FieldValue::of_number(double(r.h)), FieldValue::of_number(r.b),
              FieldValue::of_number(double(r.i)), FieldValue::of_number(double(r.j)),
              FieldValue::of_number(double(r.k)), FieldValue::of_number(r.c),
              FieldValue::of_number(r.d)});
}

void RuntimeLink::end(std::string_view reason) {
    send(86, {FieldValue::text(cut(reason, kTextCut))});
}
void RuntimeLink::hosted_send(std::string_view t) {
    send(96, {FieldValue::text(cut(t, kBatchCut))});
}
std::optional<std::string> RuntimeLink::hosted_request(std::string_view t) {
    auto answer = request(slot2_, RequestMarker::kind97, 97, cut(t, kBatchCut));
    if (!answer) return std::nullopt;
    return std::move(answer->text);
}
void RuntimeLink::validated_ops(std::string_view t) {
    send(98, {FieldValue::text(cut(t, kBatchCut))});
}
void RuntimeLink::hosted_99() {
    send(99, {});
}
void RuntimeLink::hosted_100() {
    send(100, {});
}
void RuntimeLink::hosted_101(int64_t v) {
    send(101, {FieldValue::of_integer(v)});
}

void RuntimeLink::query_answer(int64_t sequence, std::string_view answer) {
    send(87, {FieldValue::of_integer(sequence), FieldValue::text(cut(answer, kTextCut))});
}

}  // namespace helper
