/*
 * Checks where a crash dump is written, when none is, and how the filter hands a crash on. The
 * fixture fixes the clock and the module path and puts APPDATA inside the temporary installation,
 * so the dump's name and both candidate folders are known. The tests pass made-up exception
 * pointers straight to the code, except the last one, which raises a real signal in a child
 * process.
 */
#include "updater/crash.h"

#include <signal.h>

#include "updater/log.h"
#include "updater/tests/harness.h"

namespace updater::testing {
namespace {

int32_t gPreviousCalls = 0;
// Returns a value other than the one crashFilter gives by itself, so the result shows who decided.
int32_t previousFilter(d::ExceptionPointers*) {
    ++gPreviousCalls;
    return d::kExceptionExecuteHandler;
}

class Crash : public UpdaterTest {
  protected:
    void SetUp() override {
        // The third number is the day of the week: Tuesday, 5 March 2024, 07:08:09, which becomes
        // 20240305-070809 in the name.
        os.localTime = d::SystemTime{2024, 3, 2, 5, 7, 8, 9, 0};
        os.moduleFileName = folder() + u"Updater.exe";
        setenv("APPDATA", (install / "appdata").c_str(), 1);
        // The client made its folder under the application data.
        std::filesystem::create_directories(at("appdata/Marvolen Desktop"));
    }
    // Holds the ids of the calling process and thread, so it matches only dumps written by the
    // test's own thread.
    std::string dumpName() const {
        return "Updater-0.1.0-20240305-070809-" + std::to_string(getpid()) + "-" +
               std::to_string(gettid()) + ".dmp";
    }
    d::ExceptionPointers pointers{static_cast<uint32_t>(SIGSEGV), 0x1234, nullptr, nullptr};
};

TEST_F(Crash, TheDumpGoesBesideTheUpdater) {
    write("mdata/existing", "kept");
    writeCrashDump(ctx, &pointers);
    std::string dump = read("dumps/" + dumpName());
    // A minidump begins with a 32-byte header that starts with MDMP.
    ASSERT_GE(dump.size(), 32u);
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    EXPECT_EQ(read("mdata/existing"), "kept");
    EXPECT_FALSE(exists(at("appdata/Marvolen Desktop/dumps")));
}

TEST_F(Crash, TheApplicationDataFolderIsTheFallback) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"renamed updater", [this] { os.moduleFileName = folder() + u"Renamed.exe"; }},
        {"a path too long for the buffer",
         [this] { os.moduleFileName = folder() + std::u16string(3000, u'x') + u"/Updater.exe"; }},
        {"a file named dumps", [this] { write("dumps", "not a folder"); }},
        {"an updater folder that cannot be written",
         [this] { os.createDirectoryErrors[d::fromUtf8(install.path()) + u"/mdata\\"] = 5; }},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(at("appdata/Marvolen Desktop"));
        std::filesystem::create_directories(at("appdata/Marvolen Desktop"));
        // Removes either a dumps folder or the plain file that one case puts in its place.
        std::filesystem::remove_all(at("dumps"));
        os.moduleFileName = folder() + u"Updater.exe";
        // Runs after the resets, which would otherwise undo it. createDirectoryErrors is not
        // reset, so the case that sets it stands last.
        c.arrange();
        writeCrashDump(ctx, &pointers);
        EXPECT_TRUE(exists(at("appdata/Marvolen Desktop/dumps/" + dumpName()))) << c.name;
        EXPECT_TRUE(std::filesystem::is_directory(at("appdata/Marvolen Desktop/mdata"))) << c.name;
    }
}

TEST_F(Crash, NoDumpWithoutTheLibraryOrAUsableFolder) {
    os.moduleFileName = folder() + u"Renamed.exe";
    unsetenv("APPDATA");
    writeCrashDump(ctx, &pointers);
    EXPECT_FALSE(exists(at("dumps")));
    // With a usable folder back, only the missing library or procedure can prevent the dump.
    setenv("APPDATA", (install / "appdata").c_str(), 1);
    state.writeSettings({"library missing DBGHELP.DLL"});
    writeCrashDump(ctx, &pointers);
    state.writeSettings({"procedure missing MiniDumpWriteDump"});
    writeCrashDump(ctx, &pointers);
    EXPECT_FALSE(exists(at("appdata/Marvolen Desktop/dumps")));
}

TEST_F(Crash, TheLogIsClosedBeforeTheDumpAndKeepsItsLines) {
    ctx.debugMode = true;
    openDebugLog(ctx);
    writeLog(ctx, u"before the crash");
    writeCrashDump(ctx, &pointers);
    EXPECT_EQ(ctx.logFile, d::kNullHandle);
    EXPECT_EQ(logLines(), std::vector<std::string>{"before the crash"});
}

TEST_F(Crash, TheFilterChainsToThePreviousOne) {
    installCrashFilter(ctx);
    installCrashFilter(ctx);  // never chains to itself
    // Had the second install recorded crashFilter as its own predecessor, a crash would call it
    // without end.
    EXPECT_EQ(ctx.previousFilter, nullptr);
    gPreviousCalls = 0;
    EXPECT_EQ(crashFilter(&pointers), d::kExceptionContinueSearch);
    ctx.previousFilter = previousFilter;
    EXPECT_EQ(crashFilter(&pointers), d::kExceptionExecuteHandler);
    EXPECT_EQ(gPreviousCalls, 1);
    EXPECT_TRUE(exists(at("dumps/" + dumpName())));
    // ctx dies with the fixture, so the filter must not stay installed.
    removeCrashFilter(ctx);
}

TEST_F(Crash, ARealFaultWritesTheDumpThenEndsTheProcess) {
    EXPECT_EXIT(
        {
            installCrashFilter(ctx);
            raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    bool found = false;
    // The child's process id is unknown here, so only the start of the name is compared. Death by
    // SIGSEGV shows that the filter let the fault continue.
    for (const auto& e : std::filesystem::directory_iterator(at("dumps"))) {
        std::string name = e.path().filename().string();
        found = found || (name.rfind("Updater-0.1.0-20240305-070809-", 0) == 0 &&
                          name.ends_with(".dmp") && read("dumps/" + name).substr(0, 4) == "MDMP");
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace updater::testing
