/*
 * Runs reads, freezes and counter updates on one text store from eight threads at once, then
 * drives a nearly full counter past its maximum from four. Both tests join their threads before
 * checking, so the totals they compare are final.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "korva/korva_vm/string/string_data.h"

namespace {

using namespace korva;

// Several threads read one store while it is open and while it freezes: the
// pending bytes are only touched under the lock, the frozen bytes are
// published once, and the accounting is released once with the last slice.
TEST(SharedTextStoreThreads, ConcurrentReadsAndOneFreeze) {
    auto accounting = std::make_shared<StringStoreAccounting>();
    const std::string text(4096, 'q');
    {
        ByteDeque deque(uint32_t(text.size()));
        deque.push_back(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
        auto store = std::make_shared<SharedTextStore>(std::move(deque), accounting);
        // Charged by hand, since the release at the end of the scope must bring live_bytes back to
        // exactly 0.
        accounting->live_bytes += uint32_t(text.size()) + kStoreOverhead;
        std::vector<std::thread> threads;
        std::vector<int> mismatches(8, 0);
        for (int t = 0; t < 8; ++t) {
            // Each thread holds its own reference to the store and its own t, which the loop goes
            // on changing; mismatches needs no lock because a thread writes only slot t.
            threads.emplace_back([&, t, store] {
                for (int i = 0; i < 200; ++i) {
                    bool ok =
                        store->with_bytes([&](const uint8_t* bytes, uint32_t count, int64_t base) {
                            return base == 0 && count == text.size() && bytes[count - 1] == 'q' &&
                                   bytes[0] == 'q';
                        });
                    if (!ok) ++mismatches[t];
                    // Thread t freezes at its round 100 + t, so every thread reads both before and
                    // after its own freeze call.
                    if (i == 100 + t) {
                        const StoreBytes& frozen = store->freeze();
                        if (frozen.deque.size() != text.size()) ++mismatches[t];
                    }
                    accounting->add_since_collection(1);
                }
            });
        }
        for (auto& th : threads) th.join();
        for (int m : mismatches) EXPECT_EQ(m, 0);
        EXPECT_TRUE(store->is_frozen());
    }
    EXPECT_EQ(accounting->live_bytes.load(), 0u);
    EXPECT_EQ(accounting->bytes_since_collection.load(), 8u * 200u);
}

TEST(SharedTextStoreThreads, SinceCollectionCountSaturates) {
    StringStoreAccounting accounting;
    // The second addition of 7 already passes the maximum; wrapping instead of saturating, all 400
    // would end at 2789.
    accounting.bytes_since_collection = UINT32_MAX - 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) accounting.add_since_collection(7);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(accounting.bytes_since_collection.load(), UINT32_MAX);
}

}  // namespace
