#include "updater/parent.h"

#include <signal.h>
#include <sys/wait.h>

#include "updater/log.h"
#include "updater/tests/harness.h"

namespace updater::testing {
namespace {

class Parent : public UpdaterTest {
  protected:
    void SetUp() override {
        ctx.debugMode = true;
        openDebugLog(ctx);
    }
    void TearDown() override {
        for (pid_t p : children_) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
    }
    // A child that runs until it is killed, or ends after `ms`.
    pid_t child(int32_t ms = -1) {
        pid_t pid = fork();
        if (pid == 0) {
            if (ms < 0) {
                while (true) pause();
            }
            usleep(static_cast<useconds_t>(ms) * 1000);
            _exit(0);
        }
        children_.push_back(pid);
        return pid;
    }
    uint64_t created(pid_t pid) {
        return d::processCreationTime(static_cast<uint32_t>(pid)).value();
    }
    // How the child ended: -1 while it still runs.
    int endSignal(pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid) return -1;
        children_.erase(std::find(children_.begin(), children_.end(), pid));
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    std::vector<std::string> lines() {
        closeDebugLog(ctx);
        return logLines();
    }

  private:
    std::vector<pid_t> children_;
};

TEST_F(Parent, RefusedArgumentsLogNothing) {
    uint32_t self = static_cast<uint32_t>(getpid());
    EXPECT_EQ(waitForUpdateParent(ctx, 0, 5), d::kErrorInvalidParameter);
    EXPECT_EQ(waitForUpdateParent(ctx, 12, 0), d::kErrorInvalidParameter);
    EXPECT_EQ(waitForUpdateParent(ctx, self, 5), d::kErrorInvalidParameter);
    EXPECT_TRUE(lines().empty());
}

TEST_F(Parent, AProcessThatIsGoneNeedsNoWait) {
    pid_t pid = child(0);
    uint64_t when = created(pid);
    waitpid(pid, nullptr, 0);
    endSignal(pid);
    EXPECT_EQ(waitForUpdateParent(ctx, static_cast<uint32_t>(pid), when), 0u);
    EXPECT_EQ(lines(), std::vector<std::string>{"Waiting for update parent " + std::to_string(pid) +
                                                " (created " + std::to_string(when) + ")."});
    EXPECT_TRUE(os.waitTimeouts.empty());
}

TEST_F(Parent, AReusedProcessIdIsLeftAlone) {
    pid_t pid = child();
    EXPECT_EQ(waitForUpdateParent(ctx, static_cast<uint32_t>(pid), created(pid) + 10'000'000), 0u);
    std::vector<std::string> l = lines();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1], "Update parent already exited; process id was reused.");
    EXPECT_TRUE(os.waitTimeouts.empty());
    EXPECT_TRUE(os.terminateCodes.empty());
    EXPECT_EQ(endSignal(pid), -1);  // still running
}

TEST_F(Parent, AParentThatEndsInTimeIsNotTerminated) {
    pid_t pid = child(50);
    EXPECT_EQ(waitForUpdateParent(ctx, static_cast<uint32_t>(pid), created(pid)), 0u);
    EXPECT_EQ(os.waitTimeouts, std::vector<uint32_t>{5000});
    EXPECT_TRUE(os.terminateCodes.empty());
    EXPECT_EQ(lines().size(), 1u);
}

TEST_F(Parent, AParentAliveAfterTheWaitIsTerminated) {
    pid_t pid = child();
    os.waitResults = {d::kWaitTimeout};  // the first 5000 ms pass without an end
    EXPECT_EQ(waitForUpdateParent(ctx, static_cast<uint32_t>(pid), created(pid)), 0u);
    EXPECT_EQ(os.waitTimeouts, (std::vector<uint32_t>{5000, 5000}));
    EXPECT_EQ(os.terminateCodes, std::vector<uint32_t>{1067});
    std::vector<std::string> l = lines();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1], "Update parent teardown timed out; terminating it.");
    waitpid(pid, nullptr, 0);
}

TEST_F(Parent, OutcomesOfTheTerminationPath) {
    struct Case {
        const char* name;
        std::vector<uint32_t> waits;
        bool terminateFails;
        std::vector<uint32_t> openErrors;
        uint32_t result;
    } cases[] = {
        {"still running after termination", {d::kWaitTimeout, d::kWaitTimeout}, false, {}, 1460},
        {"termination refused, parent keeps running",
         {d::kWaitTimeout, d::kWaitTimeout},
         true,
         {},
         d::kErrorAccessDenied},
        {"termination refused, parent ends anyway",
         {d::kWaitTimeout, d::kWaitObject0},
         true,
         {},
         0},
        {"second open refused",
         {d::kWaitTimeout},
         false,
         {0, d::kErrorAccessDenied},
         d::kErrorAccessDenied},
        {"first open refused", {}, false, {d::kErrorAccessDenied}, d::kErrorAccessDenied},
    };
    for (const Case& c : cases) {
        pid_t pid = child();
        os.waitResults = c.waits;
        os.terminateFails = c.terminateFails;
        os.openProcessErrors = c.openErrors;
        os.waitTimeouts.clear();
        EXPECT_EQ(waitForUpdateParent(ctx, static_cast<uint32_t>(pid), created(pid)), c.result)
            << c.name;
        EXPECT_EQ(os.waitTimeouts.size(), c.waits.size()) << c.name;
    }
}

}  // namespace
}  // namespace updater::testing
