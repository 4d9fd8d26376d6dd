#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/desktop/linux_desktop.h"
#include "platform/desktop/testing.h"
#include "platform/desktop/text.h"

namespace platform::desktop {
namespace {

using testing::readText;
using testing::TempFolder;
using testing::writeText;

class Processes : public ::testing::Test {
  protected:
    pid_t startSleeper() {
        pid_t pid = fork();
        if (pid == 0) {
            pause();
            _exit(0);
        }
        return pid;
    }
    void reap(pid_t pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    TempFolder stateDir;
    LinuxDesktop desktop{u"Updater.exe", DesktopState(stateDir.path())};
};

TEST_F(Processes, OpenAnswersByIdWithTheCreationTime) {
    pid_t pid = startSleeper();
    Handle h = desktop.openProcess(kSynchronize | kProcessQueryLimitedInformation, false,
                                   static_cast<uint32_t>(pid));
    ASSERT_NE(h, kNullHandle);
    uint64_t created = 0;
    ASSERT_TRUE(desktop.getProcessTimes(h, &created));
    EXPECT_EQ(std::optional<uint64_t>(created), processCreationTime(static_cast<uint32_t>(pid)));
    // After 2001 in 100-ns units since 1601.
    EXPECT_GT(created, 126227808000000000ull);
    EXPECT_EQ(desktop.waitForSingleObject(h, 0), kWaitTimeout);
    // This handle was not opened for termination.
    EXPECT_FALSE(desktop.terminateProcess(h, 1067));
    EXPECT_EQ(desktop.getLastError(), kErrorAccessDenied);
    Handle killer = desktop.openProcess(kProcessTerminate | kProcessQueryLimitedInformation, false,
                                        static_cast<uint32_t>(pid));
    ASSERT_TRUE(desktop.terminateProcess(killer, 1067));
    EXPECT_EQ(desktop.waitForSingleObject(h, 5000), kWaitObject0);
    // The second handle lacks SYNCHRONIZE.
    EXPECT_EQ(desktop.waitForSingleObject(killer, 0), kWaitFailed);
    desktop.closeHandle(h);
    desktop.closeHandle(killer);
    waitpid(pid, nullptr, 0);
}

TEST_F(Processes, NoSuchProcessIsAnInvalidParameter) {
    pid_t pid = startSleeper();
    reap(pid);
    EXPECT_EQ(desktop.openProcess(kSynchronize, false, static_cast<uint32_t>(pid)), kNullHandle);
    EXPECT_EQ(desktop.getLastError(), kErrorInvalidParameter);
    EXPECT_EQ(desktop.openProcess(kSynchronize, false, 0), kNullHandle);
    EXPECT_EQ(desktop.getLastError(), kErrorInvalidParameter);
}

TEST_F(Processes, ShellExecuteStartsInTheWorkingFolderWithSplitArguments) {
    TempFolder app;
    std::string script = app / "Client.exe";
    writeText(script,
              "#!/bin/sh\n"
              "{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$0.out.tmp\"\n"
              "mv \"$0.out.tmp\" \"$0.out\"\n");
    chmod(script.c_str(), 0755);
    std::filesystem::create_directory(app / "work");
    intptr_t result =
        desktop.shellExecute(fromUtf8(app / "CLIENT.EXE"), u"-noupdate -key \"a b\\\" -x\"",
                             fromUtf8(app / "work"), kSwShowNormal);
    EXPECT_GT(result, 32);
    std::string out;
    for (int i = 0; i < 500 && out.empty(); ++i) {
        out = readText(script + ".out");
        if (out.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(out, app / "work\n[-noupdate]\n[-key]\n[a b\" -x]\n");

    EXPECT_EQ(desktop.shellExecute(fromUtf8(app / "missing.exe"), u"", std::nullopt, 1),
              static_cast<intptr_t>(kErrorFileNotFound));
}

TEST_F(Processes, EmptyCommandLineSplitsToTheProgramPath) {
    std::optional<std::vector<std::u16string>> args = desktop.commandLineToArgv(u"");
    ASSERT_TRUE(args.has_value());
    ASSERT_EQ(args->size(), 1u);
    EXPECT_FALSE((*args)[0].empty());
}

}  // namespace
}  // namespace platform::desktop
