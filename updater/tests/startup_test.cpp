#include "updater/startup.h"

#include "platform/desktop/command_line.h"
#include "updater/tests/harness.h"

namespace updater::testing {
namespace {

// A bench whose command line is set before the run.
class Run : public UpdaterTest {
  protected:
    int32_t run(const std::u16string& line) {
        desk = std::make_unique<FakeDesktop>(line, d::DesktopState(stateDir.path()));
        // One log name for every run of a test: a later run replaces the log.
        desk->localTime = d::SystemTime{2024, 3, 2, 5, 7, 8, 9, 0};
        configure(*desk);
        ctx2 = std::make_unique<Context>(*desk);
        return updater::run(*ctx2);
    }
    int32_t runSwitches(const std::u16string& switches) {
        return run(d::quoteProgramName(folder() + u"Updater.exe") +
                   (switches.empty() ? u"" : u" " + switches));
    }
    std::function<void(FakeDesktop&)> configure = [](FakeDesktop&) {};
    std::unique_ptr<FakeDesktop> desk;
    std::unique_ptr<Context> ctx2;
};

TEST_F(Run, OnlyTheUpdaterPathStartsTheClientFromItsFolder) {
    EXPECT_EQ(runSwitches(u""), 0);
    ASSERT_EQ(desk->starts.size(), 1u);
    EXPECT_EQ(desk->starts[0].file, folder() + u"Marvolen.exe");
    EXPECT_EQ(desk->starts[0].parameters, u"-noupdate");
    EXPECT_EQ(desk->starts[0].directory, folder());
    EXPECT_FALSE(exists(at("DebugLogs")));
}

TEST_F(Run, SwitchesMatchWholeArgumentsIgnoringCase) {
    struct Case {
        const char16_t* switches;
        bool needUpdate;
    } cases[] = {
        {u"-UPDATE -debug", true},
        {u"-Update -debug", true},
        {u"--update -debug", false},
        {u"-update=1 -debug", false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(at("DebugLogs"));
        runSwitches(c.switches);
        EXPECT_EQ(contains(logLines(), "Need to update!"), c.needUpdate) << d::toUtf8(c.switches);
    }
}

TEST_F(Run, RelaunchArgumentsKeepTheirOrderAndQuoteValuesSafely) {
    struct Case {
        std::vector<std::u16string> args;
        std::u16string parameters;
    } cases[] = {
        {{u"-startintray", u"-autostart"}, u"-noupdate -autostart -startintray"},
        {{u"-key", u"k", u"-workdir", u"C:\\w\\", u"-debug"},
         u"-noupdate -debug -workdir \"C:\\w\\\\\" -key \"k\""},
        {{u"-workdir", u"C:\\My Files"}, u"-noupdate -workdir \"C:\\My Files\""},
        // A quote in a value cannot close it and add switches.
        {{u"-key", u"x\" -justupdate -exename \"evil.exe"},
         u"-noupdate -key \"x\\\" -justupdate -exename \\\"evil.exe\""},
    };
    for (const Case& c : cases) {
        std::u16string line = d::quoteProgramName(folder() + u"Updater.exe");
        for (const std::u16string& a : c.args) line += u" " + d::quoteArgument(a);
        run(line);
        ASSERT_EQ(desk->starts.size(), 1u);
        EXPECT_EQ(desk->starts[0].parameters, c.parameters);
        // The client's splitter gives every value back as it was.
        std::vector<std::u16string> split = d::splitArguments(desk->starts[0].parameters);
        for (size_t i = 0; i + 1 < c.args.size(); ++i) {
            if (c.args[i] == u"-key" || c.args[i] == u"-workdir") {
                auto it = std::find(split.begin(), split.end(), c.args[i]);
                ASSERT_NE(it, split.end());
                ASSERT_NE(it + 1, split.end());
                EXPECT_EQ(*(it + 1), c.args[i + 1]);
            }
        }
        EXPECT_EQ(std::count(split.begin(), split.end(), u"-justupdate"), 0);
    }
}

TEST_F(Run, AValueSwitchTakesTheNextArgumentWhateverItIs) {
    // "-update" is the key here, not a switch.
    EXPECT_EQ(runSwitches(u"-key -update"), 0);
    EXPECT_EQ(desk->starts.at(0).parameters, u"-noupdate -key \"-update\"");
    // At the very end it takes nothing, and the run goes on.
    for (const char16_t* last : {u"-writeprotected", u"-workdir", u"-key", u"-exename"}) {
        EXPECT_EQ(runSwitches(std::u16string(u"-autostart ") + last), 0);
        ASSERT_EQ(desk->starts.size(), 1u);
        EXPECT_EQ(desk->starts[0].file, folder() + u"Marvolen.exe");
        EXPECT_EQ(desk->starts[0].parameters, u"-noupdate -autostart");
    }
}

TEST_F(Run, ExeNameWithASeparatorFallsBackToTheDefault) {
    struct Case {
        const char16_t* value;
        const char16_t* started;
    } cases[] = {{u"C:\\x\\Other.exe", u"Marvolen.exe"},
                 {u"sub/Other.exe", u"Marvolen.exe"},
                 {u"Other.exe", u"Other.exe"}};
    for (const Case& c : cases) {
        runSwitches(u"-exename " + d::quoteArgument(c.value));
        EXPECT_EQ(desk->starts.at(0).file, folder() + c.started);
    }
}

TEST_F(Run, WriteProtectedFolderTurnsSlashesAndDeletesTheVersionFile) {
    write("mupdates/temp/mdata/version", "v");
    write("mupdates/ready/mdata/version", "v");
    std::string other = install / "Programs/App/";
    std::filesystem::create_directories(other);
    EXPECT_EQ(runSwitches(u"-debug -writeprotected " + d::fromUtf8(other)), 0);
    std::u16string expected = d::fromUtf8(other);
    std::replace(expected.begin(), expected.end(), u'/', u'\\');
    std::vector<std::string> lines = logLines();
    EXPECT_TRUE(contains(lines, "Update to: " + d::toUtf8(expected)));
    EXPECT_TRUE(contains(lines, "Write Protected folder!"));
    EXPECT_TRUE(contains(lines, "Version file deleted!"));
    // Only the first of the two is deleted.
    EXPECT_FALSE(exists(at("mupdates/temp/mdata/version")));
    EXPECT_TRUE(exists(at("mupdates/ready/mdata/version")));
    // No desktop shell runs here: the plain start follows, with "-noupdate".
    EXPECT_TRUE(contains(lines, "Error: could not reach the shell windows."));
    ASSERT_EQ(desk->starts.size(), 1u);
    EXPECT_EQ(desk->starts[0].file, expected + u"Marvolen.exe");
    EXPECT_EQ(desk->starts[0].parameters, u"-noupdate -debug");

    std::filesystem::remove_all(at("DebugLogs"));
    runSwitches(u"-debug -writeprotected " + d::fromUtf8(other));
    runSwitches(u"-debug -writeprotected " + d::fromUtf8(other));
    EXPECT_TRUE(contains(logLines(), "Error: could not delete version file"));
}

TEST_F(Run, RejectedFinishProcessArgumentsTurnTheWaitOff) {
    const char16_t* cases[] = {
        u"-finishprocess 0 5",
        u"-finishprocess 4294967296 5",
        u"-finishprocess 12 x",
        u"-finishprocess 12",
        u"-finishprocess 12 5 -finishprocess 13 6",
    };
    for (const char16_t* c : cases) {
        std::filesystem::remove_all(at("DebugLogs"));
        EXPECT_EQ(runSwitches(std::u16string(u"-debug -update ") + c), 0);
        std::vector<std::string> lines = logLines();
        EXPECT_TRUE(contains(lines,
                             "Invalid update process arguments; continuing without process "
                             "handoff."))
            << d::toUtf8(c);
        EXPECT_TRUE(contains(lines, "Update started..")) << d::toUtf8(c);
        for (const std::string& l : lines) {
            EXPECT_EQ(l.find("Waiting for update parent"), std::string::npos) << d::toUtf8(c);
        }
        EXPECT_TRUE(desk->waitTimeouts.empty());
    }
}

TEST_F(Run, AcceptedFinishProcessWaitsBeforeTheUpdate) {
    // The id is our own: refused with 87, logged, and the update goes on.
    std::u16string pid = d::decimalU64(static_cast<uint32_t>(getpid()));
    EXPECT_EQ(runSwitches(u"-debug -update -finishprocess " + pid + u" 18446744073709551615"), 0);
    std::vector<std::string> lines = logLines();
    EXPECT_TRUE(contains(lines, "Argument: " + d::toUtf8(pid)));
    EXPECT_TRUE(contains(lines, "Argument: 18446744073709551615"));
    auto it = std::find(lines.begin(), lines.end(),
                        "Could not finish closing Marvolen; continuing with copy retries.");
    ASSERT_NE(it, lines.end());
    ASSERT_NE(it + 2, lines.end());
    EXPECT_EQ(*(it + 1), "Error code: 87");
    EXPECT_EQ(*(it + 2), "Error message: The parameter is incorrect.\r");
    EXPECT_TRUE(contains(lines, "Update started.."));
}

TEST(ParseDecimal, AcceptsOnlyPlainDigitsWithinRange) {
    struct Case {
        const char16_t* text;
        std::optional<uint64_t> value;
    } cases[] = {
        {u"1", 1},
        {u"4294967296", 4294967296ull},
        {u"18446744073709551615", UINT64_MAX},
        {u"18446744073709551616", std::nullopt},
        {u"99999999999999999999", std::nullopt},
        {u"0", std::nullopt},
        {u"000", std::nullopt},
        {u"007", 7},
        {u"", std::nullopt},
        {u"+5", std::nullopt},
        {u"-5", std::nullopt},
        {u" 5", std::nullopt},
        {u"0x10", std::nullopt},
        {u"1,000", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseDecimalU64(c.text), c.value) << d::toUtf8(c.text);
}

TEST_F(Run, TheFirstArgumentMustNameTheUpdater) {
    struct Case {
        std::u16string name;
        const char* line;
        std::u16string dir;
    } cases[] = {
        {u"Updater.exe", "Error: short exe name!", u""},
        {u"C:\\App\\Other.exe", "Error: bad exe name!", u""},
        {u"C:\\App\\UPDATER.EXE", "Updater dir is: C:\\App\\", u"C:\\App\\"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(at("DebugLogs"));
        int32_t code = run(d::quoteProgramName(c.name) + u" -debug -update");
        std::vector<std::string> lines = logLines();
        EXPECT_TRUE(contains(lines, c.line)) << c.line;
        ASSERT_EQ(desk->starts.size(), 1u);
        if (c.dir.empty()) {
            // Nothing is updated; the client is named alone, with no folder.
            EXPECT_EQ(code, 1);
            EXPECT_FALSE(contains(lines, "Update started.."));
            EXPECT_EQ(desk->starts[0].file, u"Marvolen.exe");
            EXPECT_EQ(desk->starts[0].directory, std::nullopt);
        } else {
            EXPECT_EQ(desk->starts[0].file, c.dir + u"Marvolen.exe");
        }
    }
}

TEST_F(Run, DebugInTheMiddleLogsOnlyWhatFollowsIt) {
    runSwitches(u"-autostart -debug -startintray");
    std::vector<std::string> lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Argument: -startintray");
    EXPECT_FALSE(contains(lines, "Argument: -autostart"));
    EXPECT_FALSE(contains(lines, "Argument: -debug"));
    EXPECT_TRUE(contains(lines, "From autostart!"));
    EXPECT_EQ(lines.back(), "Closing log and quitting..");
}

TEST_F(Run, JustUpdateRunsTheUpdateAndStartsNothing) {
    write("mupdates/ready/file.txt", "new");
    EXPECT_EQ(runSwitches(u"-debug -update -justupdate"), 0);
    EXPECT_EQ(read("file.txt"), "new");
    EXPECT_TRUE(desk->starts.empty());
    std::vector<std::string> lines = logLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Just updating, the parent relaunches..");
    EXPECT_EQ(lines.back(), "Closing log and quitting..");
}

TEST_F(Run, ExitCodeTellsWhetherTheUpdateSucceeded) {
    write("mupdates/ready/file.txt", "new");
    EXPECT_EQ(runSwitches(u"-update"), 0);
    EXPECT_EQ(read("file.txt"), "new");
    // An update that holds the updater itself is refused.
    write("mupdates/ready/updater.EXE", "bad");
    EXPECT_EQ(runSwitches(u"-update"), 1);
    EXPECT_FALSE(exists(at("updater.EXE")));
    ASSERT_EQ(desk->starts.size(), 1u);  // the client is started all the same
}

TEST_F(Run, AFailedSplitStartsNothing) {
    configure = [](FakeDesktop& f) { f.splitFails = true; };
    EXPECT_EQ(runSwitches(u"-update"), 0);
    EXPECT_TRUE(desk->starts.empty());
}

TEST_F(Run, LibrarySearchIsRestrictedWhenTheSystemCan) {
    write("planted.dll", "x");
    configure = [this](FakeDesktop& f) { f.moduleFileName = folder() + u"Updater.exe"; };
    EXPECT_EQ(runSwitches(u""), 0);
    EXPECT_TRUE(boxes().empty());
}

// A system that has the call but refuses it: the search would still take
// the program's folder and the current folder, so the updater stops.
TEST_F(Run, ALibrarySearchThatCannotBeRestrictedStopsIt) {
    state.writeSettings({"dll-directories fail 87"});
    configure = [this](FakeDesktop& f) { f.moduleFileName = folder() + u"Updater.exe"; };
    write("mupdates/ready/file.txt", "new");
    EXPECT_EXIT(runSwitches(u"-update"), ::testing::ExitedWithCode(3), "");
    std::vector<d::MessageBoxRecord> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, u"Fatal Error");
    EXPECT_EQ(shown[0].text,
              u"Could not limit the library search to the system folder!\n\nError Code: 87");
    EXPECT_FALSE(exists(at("file.txt")));
}

class DllCheck : public Run {
  protected:
    void SetUp() override {
        state.writeSettings({"procedure missing SetDefaultDllDirectories"});
        configure = [this](FakeDesktop& f) { f.moduleFileName = folder() + u"Updater.exe"; };
    }
};

TEST_F(DllCheck, PassesWithNoLibraryBesideTheProgram) {
    std::filesystem::create_directory(at("folder.dll"));
    EXPECT_EQ(runSwitches(u""), 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(DllCheck, AnyLibraryBesideTheProgramStopsIt) {
    write("a.txt", "");
    write("Helper.DLL", "x");
    EXPECT_EXIT(runSwitches(u"-update"), ::testing::ExitedWithCode(3), "");
    std::vector<d::MessageBoxRecord> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, u"Fatal Error");
    EXPECT_EQ(shown[0].style, 0x10u);
    std::u16string dir = d::fromUtf8(install.path());
    EXPECT_EQ(shown[0].text,
              u"Unknown DLL library \"Helper.DLL\" found in the directory with Updater.exe.\n\n"
              u"This may be a virus or a malicious program. \n\nPlease remove all DLL libraries "
              u"from this directory:\n\n" +
                  dir + u"\n\nAlternatively, you can move Updater.exe to a new directory.");
}

TEST_F(DllCheck, AnUnusableOwnPathStopsIt) {
    struct Case {
        std::u16string path;
        std::u16string text;
    } cases[] = {
        {u"", u"Could not get executable path!"},
        {std::u16string(40000, u'a'), u"Could not get executable path!"},
        {u"Updater.exe", u"Could not get executable directory!"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(stateDir / "message-boxes.log");
        configure = [&](FakeDesktop& f) { f.moduleFileName = c.path; };
        EXPECT_EXIT(runSwitches(u""), ::testing::ExitedWithCode(3), "");
        std::vector<d::MessageBoxRecord> shown = boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text.substr(0, c.text.size()), c.text);
    }
}

}  // namespace
}  // namespace updater::testing
