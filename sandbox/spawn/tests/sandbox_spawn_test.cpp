#include "sandbox/spawn/sandbox_spawn.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/system/seams.h"

namespace sandbox {
namespace {

struct Ctx {
    std::shared_ptr<SandboxCore<Ctx>> core;
    std::string name;
    platform::ThreadId id = 0;
};

helper::EngineStart start_with(helper::SessionContext context) {
    helper::EngineStart s;
    s.config.context = context;
    s.name = "widget one";
    return s;
}

TEST(SandboxSpawn, NormalisesFlagsAndBuildsTheContextOnTheThread) {
    struct Case {
        helper::SessionContext in;
        bool copy, query, background, wallet;
    };
    auto ctx = [](bool preview, bool copy, bool query, bool background, bool wallet) {
        helper::SessionContext c;
        c.preview = preview;
        c.is_copy = copy;
        c.can_query = query;
        c.background_query = background;
        c.wallet = wallet;
        return c;
    };
    const Case cases[] = {
        {ctx(true, true, true, true, true), false, false, false, false},
        {ctx(false, true, false, true, true), true, false, true, false},
        {ctx(false, false, true, false, true), false, true, false, true},
    };
    for (const Case& c : cases) {
        std::atomic<platform::ThreadId> seen{0};
        auto spawned = spawn_sandbox<Ctx>(
            start_with(c.in),
            [&](std::shared_ptr<SandboxCore<Ctx>> core, std::string name,
                std::shared_ptr<helper::JsonRequestHandle>, platform::ThreadId id) {
                seen = platform::current_thread_id();
                return Ctx{std::move(core), std::move(name), id};
            });
        ASSERT_TRUE(spawned) << spawned.error();
        const helper::SessionContext& n = spawned->core->config.context;
        EXPECT_EQ(n.is_copy, c.copy);
        EXPECT_EQ(n.can_query, c.query);
        EXPECT_EQ(n.background_query, c.background);
        EXPECT_EQ(n.wallet, c.wallet);
        std::atomic<bool> checked{false};
        js::JSThread<Ctx>::post(spawned->thread.shared(), [&](Ctx& x) {
            EXPECT_EQ(x.name, "widget one");
            EXPECT_EQ(x.id, platform::current_thread_id());
            checked = true;
        });
        platform::ThreadId id = spawned->thread.id();
        {
            platform::LockGuard guard(spawned->core->thread_lock);
            ASSERT_TRUE(spawned->core->thread);
            EXPECT_EQ(spawned->core->thread->first, id);
        }
        js::JSThread<Ctx>::release(std::move(spawned->thread));
        EXPECT_TRUE(checked.load());
        EXPECT_EQ(seen.load(), id);
    }
}

TEST(SandboxSpawn, StartFailureNamesTheThread) {
    platform::seams::set_thread_start_refusal([](const char*) { return 11; });
    auto spawned = spawn_sandbox<Ctx>(start_with({}),
                                      [](auto core, std::string name, auto, platform::ThreadId id) {
                                          return Ctx{std::move(core), std::move(name), id};
                                      });
    platform::seams::set_thread_start_refusal(nullptr);
    ASSERT_FALSE(spawned);
    EXPECT_EQ(spawned.error(), "JSThread widget.sandbox: " + platform::error_text(11));
}

}  // namespace
}  // namespace sandbox
