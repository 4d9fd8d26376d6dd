/*
 * Runs a real RuntimeLink over a stream whose write callback only records the kind byte of each
 * frame. The tests compare those kinds with the calls made, check what a closed link returns, and
 * use a second thread to check which answers a blocked request accepts.
 */
#include "helper/runtime/runtime_link.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace helper {
namespace {

// A writer over a stream that records the kinds it was given.
struct Recorder {
    std::mutex lock;
    std::vector<uint8_t> kinds;
};

// The stream's callbacks hold a raw pointer to rec, so a fixture must stay where it was built. rec
// is declared before link and therefore outlives it on destruction.
struct LinkFixture {
    Recorder rec;
    std::shared_ptr<RuntimeLink> link;
    LinkFixture() {
        HostStreamOps ops{&rec, [](void*, uint8_t*, uint32_t) -> uint32_t { return 0; },
                          [](void* c, const uint8_t* b, uint32_t n) -> bool {
                              auto* r = static_cast<Recorder*>(c);
                              std::lock_guard<std::mutex> g(r->lock);
                              // The kind is read from the ninth byte of a write, so shorter writes
                              // are not recorded.
                              if (n >= 9) r->kinds.push_back(b[8]);
                              return true;
                          },
                          [](void*) {}};
        auto record = helper_ffi::HostCallbackRecord::create(ops, HostPlatformOps{});
        auto stream = std::make_shared<helper_ffi::HostStream>(record);
        link = std::make_shared<RuntimeLink>(7, std::make_shared<stream::FrameWriter>(stream));
    }
    std::vector<uint8_t> kinds() {
        std::lock_guard<std::mutex> g(rec.lock);
        return rec.kinds;
    }
};

// Kinds 69, 70 and 97 are left out because they would block here with nobody to answer. 87 stands
// last in the expected list because query_answer is called last.
TEST(RuntimeLink, EveryOperationSendsItsKind) {
    LinkFixture f;
    RuntimeLink& l = *f.link;
    l.task_started();
    l.task_finished();
    l.send_ops("o");
    l.listen("l");
    l.prevent_default("p");
    l.anim("a");
    l.request_frame();
    l.log("info", "m");
    l.diagnostic("k", "m");
    l.bridge_call("m", "[]");
    l.copy_text("t");
    l.send_request(1, "r", false);
    l.send_wallet_call(2, "w");
    l.storage_snapshot("{}");
    l.set_resize_anchor("top");
    l.watch_public_data(true);
    l.loaded();
    l.usage({});
    l.end("why");
    l.hosted_send("h");
    l.validated_ops("v");
    l.hosted_99();
    l.hosted_100();
    l.hosted_101(3);
    l.query_answer(1, "a");
    EXPECT_EQ(f.kinds(), (std::vector<uint8_t>{66, 67, 68, 71, 72, 73, 74, 75, 76, 77,  78,  79, 80,
                                               81, 82, 83, 84, 85, 86, 96, 98, 99, 100, 101, 87}));
}

TEST(RuntimeLink, AClosedLinkSendsNothingAndRequestsReturnAtOnce) {
    LinkFixture f;
    // Closing slot 1 alone already stops the sends; both are closed so that each request finds its
    // own slot closed too.
    f.link->slot1().close();
    f.link->slot2().close();
    f.link->send_ops("o");
    f.link->loaded();
    QueryResult q = f.link->query("q");
    EXPECT_EQ(q.text, R"({"error":"dead"})");
    EXPECT_FALSE(q.bytes);
    EXPECT_EQ(f.link->json_request("j"), "");
    EXPECT_FALSE(f.link->hosted_request("h"));
    EXPECT_TRUE(f.kinds().empty());
}

TEST(RuntimeLink, AnswersGoOnlyToTheRequestOfTheirKind) {
    LinkFixture f;
    std::optional<std::string> got;
    std::thread waiter([&] { got = f.link->hosted_request("h"); });
    while (f.kinds().empty()) std::this_thread::yield();
    // Once the frame is recorded the marker is already set, so these answers meet a waiting
    // request. The first goes to the other slot and the second carries the wrong marker, so only
    // the third ends the wait.
    answer_request(f.link->slot1(), RequestMarker::kind70, QueryResult{0, "slot 1", {}});
    answer_request(f.link->slot2(), RequestMarker::kind69, QueryResult{0, "wrong marker", {}});
    answer_request(f.link->slot2(), RequestMarker::kind97, QueryResult{0, "right", {}});
    waiter.join();
    EXPECT_EQ(got, "right");
    // Nobody waits now: a late answer is dropped, not kept for the next one.
    answer_request(f.link->slot2(), RequestMarker::kind97, QueryResult{0, "stale", {}});
    std::thread again([&] { got = f.link->hosted_request("h2"); });
    while (f.kinds().size() < 2) std::this_thread::yield();
    // No answer is offered to the second request, so the close is what wakes it. A kept "stale"
    // would have shown up in got.
    f.link->slot2().close();
    again.join();
    EXPECT_FALSE(got);
}

}  // namespace
}  // namespace helper
