#include "updater/shell.h"

#include "updater/log.h"
#include "updater/startup.h"
#include "updater/tests/client.h"
#include "updater/tests/harness.h"

namespace updater::testing {
namespace {

// Runs with "-writeprotected" naming the installation folder.
class ShellRoute : public UpdaterTest {
  protected:
    int32_t runWriteProtected(const std::u16string& more = u"") {
        std::u16string line = d::quoteProgramName(folder() + u"Updater.exe") +
                              u" -debug -writeprotected " + d::quoteArgument(folder()) + more;
        desk = std::make_unique<FakeDesktop>(line, d::DesktopState(stateDir.path()));
        desk->localTime = d::SystemTime{2024, 3, 2, 5, 7, 8, 9, 0};
        Context run(*desk);
        return updater::run(run);
    }
    std::u16string backslashed() const {
        std::u16string f = folder();
        std::replace(f.begin(), f.end(), u'/', u'\\');
        return f;
    }
    std::unique_ptr<FakeDesktop> desk;
};

TEST_F(ShellRoute, TheShellStartsTheClientWithoutNoUpdate) {
    writeClient(at("Marvolen.exe"));
    state.writeSettings({"shell running"});
    EXPECT_EQ(runWriteProtected(u" -autostart -key \"a b\""), 0);
    EXPECT_TRUE(desk->starts.empty());  // no plain start
    EXPECT_EQ(clientRecord(install.path()),
              install.path() + "\n[-autostart]\n[-debug]\n[-key]\n[a b]\n");
    std::vector<std::string> lines = logLines();
    EXPECT_TRUE(contains(lines, "Trying to run un-elevated through the desktop shell.."));
    EXPECT_TRUE(contains(lines, "Executed un-elevated through the desktop shell."));
    EXPECT_EQ(desk->liveShellObjects(), 0);
}

TEST_F(ShellRoute, AnEmptyRelaunchTextGivesTheShellAnEmptyArgumentText) {
    writeClient(at("Marvolen.exe"));
    state.writeSettings({"shell running"});
    std::u16string line = d::quoteProgramName(folder() + u"Updater.exe") + u" -writeprotected " +
                          d::quoteArgument(folder());
    FakeDesktop quiet(line, d::DesktopState(stateDir.path()));
    Context run(quiet);
    EXPECT_EQ(updater::run(run), 0);
    EXPECT_EQ(clientRecord(install.path()), install.path() + "\n");
}

TEST_F(ShellRoute, EveryBrokenLinkLogsItsLineAndThePlainStartFollows) {
    struct Case {
        const char* setting;
        const char* line;
    } cases[] = {
        {"", "Error: could not reach the shell windows."},
        {"shell fail create 80080005", "Error: could not reach the shell windows."},
        {"shell empty find-window", "Error: could not find the desktop window."},
        {"shell fail find-window", "Error: could not find the desktop window."},
        {"shell fail service-provider 80004002", "Error: could not reach the desktop browser."},
        {"shell empty query-service", "Error: could not reach the desktop browser."},
        {"shell fail active-view", "Error: could not reach the desktop view."},
        {"shell empty item-object", "Error: could not reach the desktop automation object."},
        {"shell fail folder-view 80004002",
         "Error: could not reach the desktop shell application."},
        {"shell empty application", "Error: could not reach the desktop shell application."},
        {"shell fail dispatch2 80004002",
         "Error: the desktop shell application is not scriptable."},
        {"shell fail alloc-string", "Error: could not allocate the launch strings."},
        {"com fail 8001010E", "Error: Could not initialize COM"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> settings{c.setting};
        if (*c.setting != '\0') settings.push_back("shell running");
        state.writeSettings(settings);
        EXPECT_EQ(runWriteProtected(), 0) << c.setting;
        std::vector<std::string> lines = logLines();
        EXPECT_TRUE(contains(lines, c.line)) << c.setting;
        EXPECT_FALSE(contains(lines, "Executed un-elevated through the desktop shell."));
        ASSERT_EQ(desk->starts.size(), 1u) << c.setting;
        EXPECT_EQ(desk->starts[0].file, backslashed() + u"Marvolen.exe");
        EXPECT_EQ(desk->starts[0].parameters, u"-noupdate -debug");
        EXPECT_EQ(desk->starts[0].directory, backslashed());
        EXPECT_EQ(desk->liveShellObjects(), 0) << c.setting;
    }
}

TEST_F(ShellRoute, ALaunchTheShellRefusesIsLoggedWithItsCode) {
    state.writeSettings({"shell running", "shell fail execute 80070005"});
    EXPECT_EQ(runWriteProtected(), 0);
    std::vector<std::string> lines = logLines();
    auto it =
        std::find(lines.begin(), lines.end(), "The desktop shell did not execute the new version.");
    ASSERT_NE(it, lines.end());
    ASSERT_LT(it + 2, lines.end());
    EXPECT_EQ(*(it + 1), "Error code: 2147942405");
    EXPECT_EQ(*(it + 2), "Error message: Access is denied.\r");
    EXPECT_EQ(desk->starts.size(), 1u);
    EXPECT_EQ(desk->liveShellObjects(), 0);
}

TEST_F(ShellRoute, AnElevatedUpdaterDoesNotStartTheClientItself) {
    state.writeSettings({"token elevated"});
    EXPECT_EQ(runWriteProtected(), 0);
    EXPECT_TRUE(desk->starts.empty());
    std::vector<std::string> lines = logLines();
    EXPECT_TRUE(contains(lines, "Error: could not reach the shell windows."));
    EXPECT_TRUE(
        contains(lines, "Error: the updater runs elevated; not starting the client directly."));
}

}  // namespace
}  // namespace updater::testing
