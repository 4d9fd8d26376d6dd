/*
 * Tests thread start and join, thread-local slots, one-time initialisation and condition variables
 * on real threads. A thread body writes what it saw into an object on the test's stack or into a
 * global, and the test reads it after join_thread. The join therefore does two jobs: it orders
 * those writes before the reads, and it keeps the stack objects alive while the thread uses them.
 * Names and error codes that differ by system come from thread_facts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/seams.h"
#include "platform/system/testing/thread_facts.h"
#include "platform/system/sync.h"
#include "platform/system/thread.h"
#include "platform/system/tls.h"

namespace {

struct Observed {
    thread_facts::Facts facts;
    platform::ThreadId id = 0;
};

// Runs on the started thread, since both facts and identity are about whichever thread asks.
void observe(void* arg) {
    auto* seen = static_cast<Observed*>(arg);
    seen->facts = thread_facts::of_this_thread();
    seen->id = platform::current_thread_id();
}

TEST(Thread, CarriesNameStackReservationAndIdentity) {
    struct Case {
        const char* name;
        const char* linux_name;  // Linux keeps 15 bytes
        const char* windows_name;
    };
    // The fourth name has 16 bytes: a cut at 15 would keep \xC3 without \xA9, so 14 remain. The
    // last has 64, one more than a start record carries, and its final sequence goes whole too,
    // leaving 62.
    const Case cases[] = {
        {"widget.sandbox", "widget.sandbox", "widget.sandbox"},
        {"widget.validator", "widget.validato", "widget.validator"},
        {"mwidget-host", "mwidget-host", "mwidget-host"},
        // No cut splits a UTF-8 sequence.
        {"abcdefghijklmn\xC3\xA9", "abcdefghijklmn", "abcdefghijklmn\xC3\xA9"},
        {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcd\xC3\xA9",
         "0123456789abcde", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcd"},
    };
    for (const Case& c : cases) {
        Observed seen;
        auto handle = platform::start_thread(c.name, 8'388'608, observe, &seen);
        ASSERT_TRUE(handle.has_value()) << c.name;
        // Read before the join, to compare with what the thread itself saw.
        platform::ThreadId id = handle->id();
        ASSERT_EQ(platform::join_thread(*handle), 0);
        EXPECT_EQ(seen.facts.name, thread_facts::kWindows ? c.windows_name : c.linux_name);
        // At least, not exactly: the system may round a reservation up.
        EXPECT_GE(seen.facts.stack_reserve, 8'388'608u);
        EXPECT_EQ(seen.id, id);
        EXPECT_NE(id, platform::current_thread_id());
    }
}

// A thread-local object with a destructor, and a plain thread-local value
// the thread set: the destructor runs at the thread's exit while the
// thread's storage is still there, so it sees the value and its own fields.
thread_local int t_marked = 0;
struct ExitWitness {
    std::vector<int> kept{7, 8, 9};
    std::atomic<int>* seen = nullptr;
    ~ExitWitness() {
        // Packs both observations into one number: the plain thread-local in the hundreds, the
        // size of its own vector below.
        if (seen != nullptr) seen->store(t_marked * 100 + int(kept.size()));
    }
};
thread_local ExitWitness t_witness;

// Touching t_witness here constructs it for this thread, which is what arranges for its destructor
// to run at the thread's exit.
void mark_and_arm(void* arg) {
    t_marked = 4;
    t_witness.seen = static_cast<std::atomic<int>*>(arg);
}

TEST(Thread, ThreadLocalDestructorsRunBeforeTheThreadsStorageGoes) {
    for (int round = 0; round < 3; ++round) {
        // -1 would remain if the destructor had not run by the time the join returns.
        std::atomic<int> seen{-1};
        auto handle = platform::start_thread("exit-witness", 1 << 20, mark_and_arm, &seen);
        ASSERT_TRUE(handle.has_value());
        ASSERT_EQ(platform::join_thread(*handle), 0);
        // 4 * 100 + 3 elements; a t_marked already back at zero would give 3.
        EXPECT_EQ(seen.load(), 403) << round;
    }
}

int refuse_named_victim(const char* name) {
    return std::strcmp(name, "victim") == 0 ? thread_facts::kSampleError : 0;
}

// Ends the whole test process if a refused start runs its body after all.
void never_runs(void*) {
    std::abort();
}
void nothing(void*) {}

TEST(Thread, StartRefusalSeamFailsWithTheGivenCode) {
    platform::seams::set_thread_start_refusal(refuse_named_victim);
    auto refused = platform::start_thread("victim", 65536, never_runs, nullptr);
    // Started while the hook is still installed, to show that a refusal for one name leaves others
    // alone.
    auto other = platform::start_thread("bystander", 65536, nothing, nullptr);
    // Removed before the first ASSERT, which returns from the test on failure and would leave the
    // hook set for later tests.
    platform::seams::set_thread_start_refusal(nullptr);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), thread_facts::kSampleError);
    EXPECT_THAT(platform::error_text(thread_facts::kSampleError),
                ::testing::HasSubstr(thread_facts::kSampleErrorText));
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(platform::join_thread(*other), 0);
}

std::atomic<int> g_exit_hook_calls{0};
std::atomic<intptr_t> g_exit_hook_value{0};
// The hook and the thread body receive only a value, so they reach the slot under test through
// this pointer.
platform::TlsSlot* g_slot = nullptr;

void exit_hook(void* value) {
    g_exit_hook_value = reinterpret_cast<intptr_t>(value);
    g_exit_hook_calls.fetch_add(1);
    // While the hook runs, the slot already reads as empty.
    if (g_slot->get() != nullptr) std::abort();
}

void set_slot(void* value) {
    if (g_slot->get() != nullptr) std::abort();  // every thread starts empty
    g_slot->set(value);
}

TEST(TlsSlot, ExitHookRunsOnceWithTheThreadsValue) {
    platform::TlsSlot slot(exit_hook);
    g_slot = &slot;
    // 77 is a number carried as a pointer; nothing dereferences it.
    auto handle = platform::start_thread("tls", 65536, set_slot, reinterpret_cast<void*>(77));
    ASSERT_TRUE(handle.has_value());
    ASSERT_EQ(platform::join_thread(*handle), 0);
    EXPECT_EQ(g_exit_hook_calls.load(), 1);
    EXPECT_EQ(g_exit_hook_value.load(), 77);
    // A thread that never set a value gets no hook call.
    auto quiet = platform::start_thread("tls", 65536, nothing, nullptr);
    ASSERT_TRUE(quiet.has_value());
    ASSERT_EQ(platform::join_thread(*quiet), 0);
    EXPECT_EQ(g_exit_hook_calls.load(), 1);
    // The slot is a local of this test, so the pointer must not outlive it.
    g_slot = nullptr;
}

std::atomic<int> g_once_runs{0};
platform::OnceFlag g_once;

void count_once(void* arg) {
    // A plain increment is enough: call_once lets one thread in, and the joins come before the
    // test reads the value.
    ++*static_cast<int*>(arg);
    g_once_runs.fetch_add(1);
}

void race_once(void* arg) {
    g_once.call(count_once, arg);
}

TEST(OnceFlag, ConcurrentFirstCallersRunTheInitialisationOnce) {
    int value = 0;
    std::vector<platform::ThreadHandle> threads;
    for (int i = 0; i < 8; ++i) {
        auto h = platform::start_thread("once", 65536, race_once, &value);
        ASSERT_TRUE(h.has_value());
        threads.push_back(std::move(*h));
    }
    // All eight must end before `value` leaves scope, as each was given its address.
    for (auto& t : threads) ASSERT_EQ(platform::join_thread(t), 0);
    EXPECT_EQ(g_once_runs.load(), 1);
    EXPECT_EQ(value, 1);
}

struct Handshake {
    platform::Lock lock;
    platform::CondVar cond;
    bool ready = false;
};

void signal_ready(void* arg) {
    auto* h = static_cast<Handshake*>(arg);
    platform::LockGuard guard(h->lock);
    h->ready = true;
    h->cond.notify_one();
}

TEST(CondVar, WaitsForASignalAndTimesOutWithoutOne) {
    Handshake h;
    // Held from here until the wait releases it, so signal_ready cannot set `ready` and notify
    // between the test of `ready` and the wait; that signal would be lost.
    h.lock.lock();
    EXPECT_FALSE(h.cond.wait_for_ms(h.lock, 1));
    auto t = platform::start_thread("signal", 65536, signal_ready, &h);
    ASSERT_TRUE(t.has_value());
    while (!h.ready) h.cond.wait(h.lock);
    h.lock.unlock();
    EXPECT_EQ(platform::join_thread(*t), 0);
}

}  // namespace
