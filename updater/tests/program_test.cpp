// The built Updater run as a process, in a temporary installation folder.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "updater/tests/client.h"
#include "updater/tests/harness.h"
#include "updater/uninstall.h"

namespace updater::testing {
namespace {

class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::copy_file(MW_UPDATER_BINARY, install / "Updater.exe");
        std::filesystem::permissions(install / "Updater.exe", std::filesystem::perms::owner_all);
        writeClient(install / "Marvolen.exe");
    }

    // Starts the updater in the installation folder with these arguments.
    pid_t start(const std::vector<std::string>& args) {
        std::string program = install / "Updater.exe";
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(install.path().c_str()) != 0) _exit(126);
            setenv("MW_DESKTOP_STATE", stateDir.path().c_str(), 1);
            setenv("APPDATA", (install / "appdata").c_str(), 1);
            std::vector<char*> argv{program.data()};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        return pid;
    }
    int status(pid_t pid) {
        int s = 0;
        waitpid(pid, &s, 0);
        return s;
    }
    int exitCode(const std::vector<std::string>& args) {
        int s = status(start(args));
        return WIFEXITED(s) ? WEXITSTATUS(s) : 1000 + WTERMSIG(s);
    }
    std::vector<std::string> log() { return UpdaterTest::logLinesIn(install.path()); }
    std::string path(const std::string& relative) { return install / relative; }

    TempFolder install;
    TempFolder stateDir;
    d::DesktopState state{stateDir.path()};
};

TEST_F(Program, AloneItStartsTheClientFromItsFolder) {
    EXPECT_EQ(exitCode({}), 0);
    EXPECT_EQ(clientRecord(install.path()), install.path() + "\n[-noupdate]\n");
    EXPECT_FALSE(exists(path("DebugLogs")));
}

TEST_F(Program, AFailedUpdateExitsWithOne) {
    d::testing::writeText(path("mupdates/ready/Updater.exe"), "not the updater");
    EXPECT_EQ(exitCode({"-update", "-debug"}), 1);
    std::vector<std::string> lines = log();
    EXPECT_TRUE(contains(lines, "Error: bad update, has Updater.exe! '" + install.path() +
                                    "/Updater.exe' equal '" + install.path() + "/Updater.exe'"));
    EXPECT_NE(readText(path("Updater.exe")), "not the updater");
    EXPECT_FALSE(exists(path("mupdates")));
    // The client is started all the same.
    EXPECT_EQ(clientRecord(install.path()), install.path() + "\n[-noupdate]\n[-debug]\n");
}

TEST_F(Program, ABadHandOffPairWaitsForNothing) {
    EXPECT_EQ(exitCode({"-debug", "-update", "-finishprocess", "12"}), 0);
    std::vector<std::string> lines = log();
    EXPECT_TRUE(
        contains(lines, "Invalid update process arguments; continuing without process handoff."));
    for (const std::string& l : lines) EXPECT_EQ(l.find("Waiting"), std::string::npos);
    EXPECT_FALSE(clientRecord(install.path()).empty());
}

TEST_F(Program, ATargetHeldByAnotherProcessIsMovedAside) {
    state.writeSettings({"token elevated"});  // an administrator schedules the deletion
    writeClient(path("mupdates/ready/Marvolen.exe"));
    d::testing::writeText(path("Marvolen.exe"), "old client");
    d::LinuxDesktop holderDesktop(u"holder", d::DesktopState(stateDir.path()));
    d::Handle holder =
        holderDesktop.createFile(d::fromUtf8(path("Marvolen.exe")), d::kGenericRead,
                                 d::kFileShareRead | d::kFileShareDelete, d::kOpenExisting, 0);
    ASSERT_NE(holder, d::kInvalidHandle);
    EXPECT_EQ(exitCode({"-debug", "-update"}), 0);
    EXPECT_TRUE(
        contains(log(), "Replaced the shared target aside: " + install.path() + "/Marvolen.exe"));
    EXPECT_EQ(readText(path("Marvolen.exe.old")), "old client");
    EXPECT_EQ(state.pendingDeletes().size(), 1u);
    // The new client runs.
    EXPECT_EQ(clientRecord(install.path()), install.path() + "\n[-noupdate]\n[-debug]\n");
    holderDesktop.closeHandle(holder);
}

TEST_F(Program, ASuccessfulUpdateRewritesTheUninstallEntry) {
    const std::u16string key = std::u16string(u"HKEY_CURRENT_USER\\") + kUninstallKey;
    std::u16string location = d::fromUtf8(install.path() + "/");
    std::vector<uint8_t> bytes;
    for (char16_t c : location + u'\0') {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    state.setRegistryValue(key, u"InstallLocation", d::kRegSz, bytes);
    std::string version(
        "\x05\0\0\0\x06\0\0\0"
        "3\0.\0"
        "1\0",
        14);
    d::testing::writeText(path("mupdates/ready/mdata/version"), version);
    d::testing::writeText(path("mupdates/ready/notes.txt"), "notes");
    EXPECT_EQ(exitCode({"-update"}), 0);
    EXPECT_EQ(readText(path("notes.txt")), "notes");
    std::vector<d::RegistryKey> keys = state.loadRegistry();
    const d::RegistryValue* v = d::DesktopState::findKey(keys, key)->find(u"DisplayVersion");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->data, (std::vector<uint8_t>{'3', 0, '.', 0, '1', 0, 0, 0}));
    EXPECT_FALSE(clientRecord(install.path()).empty());
}

TEST_F(Program, TheDesktopShellStartsTheClientForAWriteProtectedFolder) {
    state.writeSettings({"shell running"});
    EXPECT_EQ(exitCode({"-writeprotected", install.path() + "/", "-startintray"}), 0);
    EXPECT_EQ(clientRecord(install.path()), install.path() + "\n[-startintray]\n");
}

TEST_F(Program, ACrashWritesItsDumpBesideTheUpdater) {
    pid_t parent = fork();
    if (parent == 0) {
        while (true) pause();
    }
    uint64_t created = d::processCreationTime(static_cast<uint32_t>(parent)).value();
    pid_t updater = start(
        {"-debug", "-update", "-finishprocess", std::to_string(parent), std::to_string(created)});
    // Crash it while it waits for the parent. A loaded machine can take seconds to start it,
    // so the wait is long; it ends as soon as the line is there.
    bool waiting = false;
    for (int i = 0; i < 6000 && !waiting; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const std::string& l : log()) waiting = waiting || l.starts_with("Waiting for update");
    }
    EXPECT_TRUE(waiting);
    kill(updater, SIGSEGV);
    int s = status(updater);
    EXPECT_TRUE(WIFSIGNALED(s) && WTERMSIG(s) == SIGSEGV);
    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);

    std::string suffix = "-" + std::to_string(updater) + "-" + std::to_string(updater) + ".dmp";
    std::vector<std::string> dumps;
    for (const auto& e : std::filesystem::directory_iterator(path("dumps"))) {
        dumps.push_back(e.path().filename().string());
    }
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_TRUE(dumps[0].starts_with("Updater-0.1.0-")) << dumps[0];
    EXPECT_TRUE(dumps[0].ends_with(suffix)) << dumps[0];
    EXPECT_EQ(readText(path("dumps/" + dumps[0])).substr(0, 4), "MDMP");
    EXPECT_TRUE(std::filesystem::is_directory(path("mdata")));
    // The log was closed with every line before the crash in it.
    EXPECT_TRUE(log().back().starts_with("Waiting for update parent"));
}

}  // namespace
}  // namespace updater::testing
