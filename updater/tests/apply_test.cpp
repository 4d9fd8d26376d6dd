/*
 * Runs applyUpdate on real folders in a temporary installation and checks the copied files, the
 * log, the message boxes and the version record. The fixture aims the target at app/ below the
 * current folder, while the tests fill mupdates/ready or mupdates/temp, which applyUpdate finds by
 * relative path. Failures come from real file state, such as an open handle, or from the error
 * fields of FakeDesktop, which stay set across calls and are reset between cases. The log has to
 * be closed before it is read, so log checks follow the last applyUpdate they cover.
 */
#include "updater/apply.h"

#include <sys/wait.h>

#include "updater/log.h"
#include "updater/tests/harness.h"

namespace updater::testing {
namespace {

class Apply : public UpdaterTest {
  protected:
    void SetUp() override {
        ctx.debugMode = true;
        openDebugLog(ctx);
        // The trailing separator is part of the value: the updater's path here and the expected
        // paths in the tests are built by plain appending.
        ctx.updateTo = folder() + u"app/";
        ctx.updaterName = ctx.updateTo + u"Updater.exe";
        ctx.exeName = u"Marvolen.exe";
        std::filesystem::create_directories(at("app"));
    }
    // Closes the log first, so call it once, after the last applyUpdate whose lines matter. A test
    // that wants a log per case opens a new one, as the delete-sharing test does.
    std::vector<std::string> lines() {
        closeDebugLog(ctx);
        return logLines();
    }
    std::string target(const std::string& relative) { return read("app/" + relative); }
    // Builds a version file: two 32-bit little-endian numbers, then the text. Version 7 with
    // length 0 gives 07 00 00 00 00 00 00 00. The length is written as passed and not taken from
    // the text, so a case can make the two disagree.
    static std::string versionFile(int32_t version, uint32_t length, const std::string& text) {
        std::string bytes;
        for (uint32_t v : {static_cast<uint32_t>(version), length}) {
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
        }
        return bytes + text;
    }
    std::string u8(const std::u16string& s) { return d::toUtf8(s); }
};

TEST_F(Apply, NoUpdateFolderIsNothingToUpdate) {
    EXPECT_TRUE(applyUpdate(ctx));
    // The whole list is compared, so a further log line would fail the test too. With no update to
    // apply the call still returns true.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "Update started..",
                           "Could not open version file to update registry :(",
                       }));
    EXPECT_EQ(ctx.versionRecord.version, 0);
}

TEST_F(Apply, CopiesTheReadyFolderBreadthFirstAndClearsIt) {
    write("mupdates/ready/Marvolen.exe", "client");
    // A file called "ready" marks a finished download only inside mupdates/temp. In mupdates/ready
    // it has no such meaning and has to reach the target.
    write("mupdates/ready/ready", "a file like any other");
    write("mupdates/ready/lib/deep/data.bin", "deep");
    write("mupdates/ready/lib/mdata/kept", "mdata below the root is copied");
    write("mupdates/ready/mdata/version", versionFile(7, 0, ""));
    write("mupdates/ready/MDATA/other", "another letter case is copied");
    std::filesystem::create_directories(at("mupdates/ready/empty"));
    // The old file makes lib and lib/deep exist beforehand, so one run covers both overwriting a
    // file and meeting folders that are already there.
    write("app/lib/deep/data.bin", "old");

    EXPECT_TRUE(applyUpdate(ctx));
    EXPECT_EQ(target("Marvolen.exe"), "client");
    EXPECT_EQ(target("ready"), "a file like any other");
    EXPECT_EQ(target("lib/deep/data.bin"), "deep");
    EXPECT_EQ(target("lib/mdata/kept"), "mdata below the root is copied");
    EXPECT_EQ(target("MDATA/other"), "another letter case is copied");
    // A folder without files is still created in the target, so folders cannot be derived from the
    // file list alone.
    EXPECT_TRUE(std::filesystem::is_directory(at("app/empty")));
    EXPECT_FALSE(exists(at("app/mdata")));
    EXPECT_FALSE(exists(at("mupdates")));
    // The number comes from mdata/version, which is neither copied nor present any more. The
    // version file therefore has to be read before the update folder is cleared.
    EXPECT_EQ(ctx.versionRecord.version, 7);

    std::vector<std::string> l = lines();
    std::string to = u8(ctx.updateTo);
    EXPECT_TRUE(contains(l, "Skipped 'mdata' path 'mupdates\\ready\\mdata'"));
    EXPECT_TRUE(contains(l, "Added dir 'mupdates\\ready\\lib' in update tree.."));
    EXPECT_TRUE(contains(l, "Parsing dir '" + to + "lib\\' in update tree.."));
    EXPECT_TRUE(contains(l, "Added file 'mupdates\\ready\\lib\\deep\\data.bin' to be copied to '" +
                                to + "lib\\deep\\data.bin'"));
    EXPECT_TRUE(contains(l, "Forcing dir '" + to + "lib\\'.."));
    EXPECT_TRUE(contains(l, "Copying file 'mupdates\\ready\\ready' to '" + to + "ready'.."));
    EXPECT_TRUE(contains(l, "Already exists!"));
    EXPECT_TRUE(contains(l, "Update succeed! Clearing folder.."));
    EXPECT_TRUE(contains(l, "Fully clearing path 'mupdates\\ready'.."));
    EXPECT_TRUE(contains(l, "Fully clearing path 'mupdates\\temp'.."));
    EXPECT_TRUE(contains(l, "Error: failed to clear path! :("));  // there was no temp folder
    // Parents are listed, and so created, before their children.
    auto pos = [&](const std::string& line) { return std::find(l.begin(), l.end(), line); };
    EXPECT_LT(pos("Forcing dir '" + to + "lib\\'.."), pos("Forcing dir '" + to + "lib\\deep\\'.."));
}

// Both folders hold file.txt with different content, which shows which one was the source. The
// marker itself is skipped, and the unused ready folder is cleared along with temp.
TEST_F(Apply, TheMarkerMakesTheTempFolderTheSource) {
    write("mupdates/temp/ready", "");
    write("mupdates/temp/file.txt", "from temp");
    write("mupdates/temp/mdata/version", versionFile(9, 0, ""));
    write("mupdates/ready/file.txt", "from ready");
    EXPECT_TRUE(applyUpdate(ctx));
    EXPECT_EQ(target("file.txt"), "from temp");
    EXPECT_FALSE(exists(at("app/ready")));
    EXPECT_FALSE(exists(at("mupdates")));
    EXPECT_EQ(ctx.versionRecord.version, 9);
    EXPECT_TRUE(contains(lines(), "Skipped ready file 'mupdates\\temp\\ready'"));
}

TEST_F(Apply, AnUpdateHoldingTheUpdaterIsRefusedBeforeAnyCopy) {
    write("app/Updater.exe", "running updater");
    // Each case names the file in the update, the updater's own path and the client's executable
    // name. In the first case the file differs from the updater in letter case only.
    struct Case {
        const char* file;
        std::u16string updaterName;
        std::u16string exeName;
    } cases[] = {
        {"UPDATER.exe", folder() + u"app/Updater.exe", u"Marvolen.exe"},
        // Another spelling of the same path names the same file.
        {"Updater.exe", folder() + u"app/./sub/../Updater.exe", u"Marvolen.exe"},
        {"Updater.exe", folder() + u"APP\\Updater.exe", u"Marvolen.exe"},
        // The client's executable name must not redirect a file onto the updater.
        {"Marvolen.exe", folder() + u"app/Updater.exe", u"updater.exe"},
    };
    for (const Case& c : cases) {
        // An ordinary file accompanies the bad one. If the check ran file by file during copying,
        // this one could already be in the target when the updater is found; the empty copies list
        // shows that the check comes first.
        write("mupdates/ready/a-first.txt", "new");
        write(std::string("mupdates/ready/") + c.file, "bad");
        ctx.updaterName = c.updaterName;
        ctx.exeName = c.exeName;
        // copies grows across calls, so it is emptied for each case.
        os.copies.clear();
        EXPECT_FALSE(applyUpdate(ctx)) << c.file;
        EXPECT_TRUE(os.copies.empty()) << c.file;
        EXPECT_EQ(target("Updater.exe"), "running updater");
        // A refused update is cleared as well, so the next start does not find the same bad files
        // again.
        EXPECT_FALSE(exists(at("mupdates")));
    }
    std::vector<std::string> l = lines();
    // The message shows both spellings as they were given: the path built from the update's file
    // name, then ctx.updaterName. They count as equal although the text differs.
    EXPECT_TRUE(contains(l, "Error: bad update, has Updater.exe! '" + u8(ctx.updateTo) +
                                "UPDATER.exe' equal '" + u8(folder()) + "app/Updater.exe'"));
    // The refusal goes to the log only; the user sees no box.
    EXPECT_TRUE(boxes().empty());
}

// The update always carries the client as Marvolen.exe. When ctx.exeName differs, the file is
// written under that name and nothing is left under the original one.
TEST_F(Apply, TheClientBinaryFollowsItsExecutableName) {
    write("mupdates/ready/Marvolen.exe", "client");
    ctx.exeName = u"Other.exe";
    EXPECT_TRUE(applyUpdate(ctx));
    EXPECT_EQ(target("Other.exe"), "client");
    EXPECT_FALSE(exists(at("app/Marvolen.exe")));
    EXPECT_TRUE(contains(lines(), "Target binary found: '" + u8(ctx.updateTo) +
                                      "Marvolen.exe', changing to '" + u8(ctx.updateTo) +
                                      "Other.exe'"));
}

TEST_F(Apply, VersionFileFieldsAndDamage) {
    struct Case {
        const char* name;
        // The full case holds "1.2.3" as UTF-16LE, ten bytes. Its literals are split before the
        // digits because \0 followed by 2 would be read as one octal escape, and the explicit size
        // keeps the zero bytes in the string.
        std::string bytes;
        // The version is kept only if the rest of the file could be read. With length 8 and just
        // three bytes of text, the record keeps length 8 and "abc" but version 0. From 0x7FFFFFFE
        // on, reading stops after the version, so the 99 that follows is ignored and the length
        // stays 0.
        int32_t version;
        uint32_t length;
        std::string display;
    } cases[] = {
        {"full",
         versionFile(42, 10,
                     std::string("1\0.\0"
                                 "2\0.\0"
                                 "3\0",
                                 10)),
         42, 10,
         std::string("1\0.\0"
                     "2\0.\0"
                     "3\0",
                     10)},
        {"ends at 0x7FFFFFFE", versionFile(0x7FFFFFFE, 99, "ignored"), 0x7FFFFFFE, 0, ""},
        {"ends at 0x7FFFFFFF", versionFile(0x7FFFFFFF, 99, ""), 0x7FFFFFFF, 0, ""},
        {"display length 64", versionFile(42, 64, std::string(64, 'x')), 0, 64, ""},
        {"short display", versionFile(42, 8, "abc"), 0, 8, "abc"},
        {"short length", versionFile(42, 0, "").substr(0, 6), 0, 0, ""},
        {"short version", "ab", 0, 0, ""},
    };
    for (const Case& c : cases) {
        // Damaged files leave some fields untouched, so values from the case before would show
        // through without this reset.
        ctx.versionRecord = {};
        write("mupdates/ready/mdata/version", c.bytes);
        // Damage to the version file does not fail the update.
        EXPECT_TRUE(applyUpdate(ctx)) << c.name;
        EXPECT_EQ(ctx.versionRecord.version, c.version) << c.name;
        EXPECT_EQ(ctx.versionRecord.displayLength, c.length) << c.name;
        // Compared by explicit size because the display text contains zero bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.versionRecord.displayVersion),
                              c.display.size()),
                  c.display)
            << c.name;
    }
    EXPECT_TRUE(contains(lines(), "Version file read."));
}

// The old file is deleted at the next restart when the token may schedule
// that (an administrator's); otherwise it is deleted at once, and the system
// removes it when its holder closes it.
TEST_F(Apply, ATargetHeldWithDeleteSharingIsMovedAside) {
    struct Case {
        const char* what;
        // elevated decides whether a deletion at restart can be scheduled; deleteFails makes the
        // immediate deletion fail too.
        bool elevated, deleteFails;
        // pending expects one scheduled deletion; oldRemains tells whether the .old file is still
        // there after the holder has closed it.
        bool pending, oldRemains;
        std::vector<std::string> logged;
    };
    const std::string old = u8(ctx.updateTo) + "Marvolen.exe.old";
    const Case cases[] = {
        {"an administrator", true, false, true, true, {}},
        {"a user",
         false,
         false,
         false,
         false,
         {"Could not schedule the deletion of '" + old + "' at the next restart.", "Error code: 5",
          "Deleted '" + old + "' once it is closed."}},
        {"a user, the old file undeletable",
         false,
         true,
         false,
         true,
         {"Could not schedule the deletion of '" + old + "' at the next restart.",
          "Could not delete '" + old + "'; it stays.", "Error code: 32"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.writeSettings(c.elevated ? std::vector<std::string>{"token elevated"}
                                       : std::vector<std::string>{});
        // Scheduled deletions are kept in the state folder, so those of the previous case would be
        // counted again.
        std::filesystem::remove(stateDir / "pending-deletes");
        os.deleteErrors.clear();
        if (c.deleteFails) os.deleteErrors[u".old"] = d::kErrorSharingViolation;
        std::filesystem::remove(at("app/Marvolen.exe.old"));
        closeDebugLog(ctx);
        // Each case gets its own log: lines of an earlier case must not satisfy this one, and the
        // log reader expects a single file in the folder.
        std::filesystem::remove_all(at("DebugLogs"));
        openDebugLog(ctx);
        write("mupdates/ready/Marvolen.exe", "new client");
        write("app/Marvolen.exe", "running client");
        // Sharing for delete but not for write lets the file be renamed while it is open, yet
        // blocks a copy over it. That is the situation in which moving it aside works.
        d::Handle holder =
            os.createFile(d::fromUtf8(at("app/Marvolen.exe")), d::kGenericRead,
                          d::kFileShareRead | d::kFileShareDelete, d::kOpenExisting, 0);
        ASSERT_NE(holder, d::kInvalidHandle);
        EXPECT_TRUE(applyUpdate(ctx));
        EXPECT_EQ(target("Marvolen.exe"), "new client");
        // No .new file may remain beside the target after the exchange.
        EXPECT_FALSE(exists(at("app/Marvolen.exe.new")));
        // The holder keeps reading the file it opened.
        char buffer[32];
        uint32_t n = 0;
        ASSERT_TRUE(os.readFile(holder, buffer, sizeof buffer, &n));
        EXPECT_EQ(std::string(buffer, n), "running client");
        os.closeHandle(holder);
        // Checked after closeHandle because a deleted file goes away only when its last holder
        // closes it.
        EXPECT_EQ(exists(at("app/Marvolen.exe.old")), c.oldRemains);
        std::vector<std::u16string> pending = state.pendingDeletes();
        ASSERT_EQ(pending.size(), c.pending ? 1u : 0u);
        if (c.pending) {
            EXPECT_TRUE(d::endsWithIgnoreAsciiCase(pending[0], u"\\app\\Marvolen.exe.old"));
        }
        std::vector<std::string> l = lines();
        EXPECT_TRUE(
            contains(l, "Replaced the shared target aside: " + u8(ctx.updateTo) + "Marvolen.exe"));
        for (const std::string& line : c.logged) EXPECT_TRUE(contains(l, line)) << line;
        if (c.logged.empty()) {
            // An administrator's case must not even report a failed scheduling.
            EXPECT_FALSE(contains(
                l, "Could not schedule the deletion of '" + old + "' at the next restart."));
        }
        // Moving aside happens without any of the waits between copy attempts.
        EXPECT_TRUE(os.sleeps.empty());
    }
}

// The target is open for the whole update without delete sharing, so it can be neither overwritten
// nor moved aside. Each test closes the handle itself.
class HeldTarget : public Apply {
  protected:
    void SetUp() override {
        Apply::SetUp();
        write("mupdates/ready/Marvolen.exe", "new client");
        write("app/Marvolen.exe", "running client");
        holder = os.createFile(d::fromUtf8(at("app/Marvolen.exe")), d::kGenericRead,
                               d::kFileShareRead, d::kOpenExisting, 0);
        ASSERT_NE(holder, d::kInvalidHandle);
    }
    std::u16string boxText() {
        return u"Failed to update Marvolen :(\nCould not "
               u"copy:\nmupdates\\ready\\Marvolen.exe\nTo:\n" +
               ctx.updateTo +
               u"Marvolen.exe\nError code: 32\nError message: The process cannot access the "
               u"file because it is being used by another process.\r\n";
    }
    d::Handle holder = d::kInvalidHandle;
};

TEST_F(HeldTarget, WithoutDeleteSharingItGetsAHundredAttemptsThenTheBox) {
    EXPECT_FALSE(applyUpdate(ctx));  // no answer queued: the user closes the box
    // One hundred pauses of 100 ms each, about ten seconds for the user if they were really slept.
    EXPECT_EQ(os.sleeps, std::vector<uint32_t>(100, 100));
    std::vector<d::MessageBoxRecord> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, u"Update error!");
    EXPECT_EQ(shown[0].style, 0x15u);
    EXPECT_EQ(shown[0].text, boxText());
    EXPECT_EQ(target("Marvolen.exe"), "running client");
    // The failed move aside left nothing behind.
    EXPECT_FALSE(exists(at("app/Marvolen.exe.new")));
    EXPECT_FALSE(exists(at("app/Marvolen.exe.old")));
    // Giving up also discards the downloaded update.
    EXPECT_FALSE(exists(at("mupdates")));
    std::vector<std::string> l = lines();
    EXPECT_TRUE(contains(l, "Failed to update Marvolen :("));
    os.closeHandle(holder);
}

TEST_F(HeldTarget, RetryStartsANewSeriesForTheSameFile) {
    state.queueAnswers({d::kIdRetry});
    // The hook runs before the queued answer is returned, so the file is already free when the new
    // series begins.
    os.onMessageBox = [this] {
        os.closeHandle(holder);  // the user closes the program, then answers Retry
    };
    EXPECT_TRUE(applyUpdate(ctx));
    EXPECT_EQ(target("Marvolen.exe"), "new client");
    EXPECT_EQ(boxes().size(), 1u);
    std::vector<std::string> l = lines();
    // The line is logged once per series, not once per attempt: two series, two lines.
    EXPECT_EQ(std::count(l.begin(), l.end(),
                         "Copying file 'mupdates\\ready\\Marvolen.exe' to '" + u8(ctx.updateTo) +
                             "Marvolen.exe'.."),
              2);
}

TEST_F(Apply, AFileWhereTheUpdateHasAFolderFailsTheCopiesBelowIt) {
    write("mupdates/ready/lib/a.dll", "new");
    write("app/lib", "a file, not a folder");
    EXPECT_FALSE(applyUpdate(ctx));
    // Creating lib reports that it already exists, which is accepted, so the problem shows only
    // when the copy below it fails and uses up its full series of attempts.
    EXPECT_EQ(os.sleeps.size(), 100u);
    std::vector<d::MessageBoxRecord> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(u"\nError code: 3\n"), std::u16string::npos);
    EXPECT_EQ(target("lib"), "a file, not a folder");
    EXPECT_TRUE(contains(lines(), "Already exists!"));
}

TEST_F(Apply, ListingAndFolderErrorsEndTheUpdate) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* logLine;
        std::u16string box;
    } cases[] = {
        {"next entry fails",
         [this] {
             // Only the listing of sub fails. The root is listed normally, so the error arises
             // after a.txt has been found.
             os.findNextFailsIn = u"sub";
             os.findNextError = d::kErrorAccessDenied;
         },
         "Error: failed to find next update file :(",
         u"Failed to find next update file\nError code: 5\n"},
        // A folder that vanishes after it was queued is no empty update.
        {"queued folder vanishes",
         [this] {
             // By the time sub is listed, the root listing has already queued it; the hook then
             // removes it from disk.
             os.beforeListing = u"sub";
             os.beforeListingHook = [this] {
                 std::filesystem::remove_all(at("mupdates/ready/sub"));
             };
         },
         "Error: failed to find update files :(", u"Failed to find update files\nError code: 3\n"},
        {"folder cannot be made",
         [this] { os.createDirectoryErrors[u"sub\\"] = d::kErrorAccessDenied; },
         "Error: failed to create dir '", u"Failed to create directory\nError code: 5\n"},
    };
    for (const Case& c : cases) {
        // Were copying to start before all folders are listed and created, this file would show up
        // in os.copies.
        write("mupdates/ready/a.txt", "new");
        write("mupdates/ready/sub/b.txt", "new");
        std::filesystem::remove(stateDir / "message-boxes.log");
        // Clears what an earlier case armed. The listing hook needs no reset because it disarms
        // itself when it runs.
        os.findNextError = 0;
        os.createDirectoryErrors.clear();
        os.copies.clear();
        c.arrange();
        EXPECT_FALSE(applyUpdate(ctx)) << c.name;
        EXPECT_TRUE(os.copies.empty()) << c.name;
        EXPECT_FALSE(exists(at("mupdates"))) << c.name;
        std::vector<d::MessageBoxRecord> shown = boxes();
        ASSERT_EQ(shown.size(), 1u) << c.name;
        // Only the beginning is compared; the text after it is left open.
        EXPECT_EQ(shown[0].text.substr(0, c.box.size()), c.box) << c.name;
    }
    std::vector<std::string> l = lines();
    for (const Case& c : cases) {
        bool found = false;
        // A prefix match, since the folder message continues with a path. All cases share one log,
        // so it is read once after the loop.
        for (const std::string& line : l) found = found || line.rfind(c.logLine, 0) == 0;
        EXPECT_TRUE(found) << c.logLine;
    }
}

}  // namespace
}  // namespace updater::testing
