#include "updater/log.h"

#include "updater/tests/harness.h"

namespace updater::testing {
namespace {

class Log : public UpdaterTest {
  protected:
    void SetUp() override {
        os.localTime = d::SystemTime{2024, 1, 3, 31, 23, 59, 59, 0};
        ctx.debugMode = true;
    }
    static constexpr const char* kName = "DebugLogs/20240131_235959_upd.txt";
};

TEST_F(Log, NothingIsWrittenWithoutDebug) {
    ctx.debugMode = false;
    openDebugLog(ctx);
    writeLog(ctx, u"dropped");
    closeDebugLog(ctx);
    EXPECT_FALSE(exists(at("DebugLogs")));
}

TEST_F(Log, LinesAreUtf16LittleEndianWithLineFeedsAndNoMark) {
    openDebugLog(ctx);
    writeLog(ctx, u"A\u00e9\U0001F600");
    writeLog(ctx, u"two\nlines");
    closeDebugLog(ctx);
    writeLog(ctx, u"after close");
    std::string bytes = read(kName);
    // "two\nlines" keeps its own line feed; the writer adds one more.
    std::string want;
    for (char c : std::string("A")) want += std::string{c, '\0'};
    want += std::string("\xe9\0", 2) + std::string("\x3d\xd8\x00\xde", 4) + std::string("\n\0", 2);
    for (char c : std::string("two\nlines\n")) want += std::string{c, '\0'};
    EXPECT_EQ(bytes, want);
}

TEST_F(Log, AnExistingFolderIsUsedAndAnExistingLogReplaced) {
    write("DebugLogs/keep.txt", "keep");
    write(kName, "old content that is longer than the new");
    openDebugLog(ctx);
    writeLog(ctx, u"x");
    closeDebugLog(ctx);
    EXPECT_EQ(read("DebugLogs/keep.txt"), "keep");
    EXPECT_EQ(read(kName), std::string("x\0\n\0", 4));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Log, AFolderThatCannotBeMadeShowsOneBoxAndTheRunGoesOn) {
    os.createDirectoryErrors[u"DebugLogs"] = d::kErrorAccessDenied;
    openDebugLog(ctx);
    writeLog(ctx, u"dropped");
    EXPECT_EQ(ctx.logFile, d::kNullHandle);
    std::vector<d::MessageBoxRecord> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, u"Update error!");
    EXPECT_EQ(shown[0].style, 0x10u);
    EXPECT_EQ(shown[0].text,
              u"Failed to create log directory\nError code: 5\nError message: Access is "
              u"denied.\r\n");
}

TEST_F(Log, AFileThatCannotBeMadeShowsOneBox) {
    std::filesystem::create_directories(at(kName));  // a folder in the file's place
    openDebugLog(ctx);
    EXPECT_EQ(ctx.logFile, d::kNullHandle);
    std::vector<d::MessageBoxRecord> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.substr(0, 39), u"Failed to create log file\nError code: 5");
}

TEST_F(Log, AFailedWriteOrFlushClosesTheLogForGood) {
    struct Case {
        int32_t failWrite;
        bool failFlush;
        const char16_t* box;
    } cases[] = {
        {2, false, u"Failed to write log entry 'second'\nError code: 112\n"},
        {0, true, u"Failed to flush log on entry 'first'\nError code: 112\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(at("DebugLogs"));
        std::filesystem::remove(stateDir / "message-boxes.log");
        os.writes = 0;
        os.failWriteNumber = c.failWrite;
        os.flushFails = c.failFlush;
        openDebugLog(ctx);
        writeLog(ctx, u"first");
        writeLog(ctx, u"second");
        writeLog(ctx, u"third");
        EXPECT_EQ(ctx.logFile, d::kNullHandle);
        std::vector<d::MessageBoxRecord> shown = boxes();
        ASSERT_EQ(shown.size(), 1u);
        std::u16string box = c.box;
        EXPECT_EQ(shown[0].text.substr(0, box.size()), box);
        os.flushFails = false;
        os.failWriteNumber = 0;
        // The log is not reopened by a later "-debug" line either way.
        EXPECT_EQ(read(kName).find(std::string("t\0h\0i\0r\0d", 9)), std::string::npos);
    }
}

TEST_F(Log, ErrorTextsNameTheCodeAndTheSystemMessage) {
    EXPECT_EQ(systemErrorText(ctx, u"Failed to create log file", 5),
              u"Failed to create log file\nError code: 5\nError message: Access is denied.\r\n");
    EXPECT_EQ(systemErrorText(ctx, u"x", 4000000000u),
              u"x\nError code: 4000000000\nError message: (Unknown error)");
    // An HRESULT prints unsigned.
    EXPECT_EQ(systemErrorText(ctx, u"x", 0x80004005u),
              u"x\nError code: 2147500037\nError message: Unspecified error\r\n");
    EXPECT_EQ(decimalText(0), u"0");
    EXPECT_EQ(decimalText(4294967295u), u"4294967295");
}

TEST_F(Log, FatalErrorShowsItsBoxAndEndsTheProcess) {
    struct Case {
        uint32_t code, lastError;
        const char16_t* body;
    } cases[] = {
        {0, 0, u"Broken"},
        {0, 5, u"Broken\n\nError Code: 5"},
        {32, 5, u"Broken\n\nError Code: 32"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(stateDir / "message-boxes.log");
        EXPECT_EXIT(
            {
                os.setLastError(c.lastError);
                fatalError(ctx, u"Broken", c.code);
            },
            ::testing::ExitedWithCode(3), "");
        std::vector<d::MessageBoxRecord> shown = boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, u"Fatal Error");
        EXPECT_EQ(shown[0].text, c.body);
    }
}

}  // namespace
}  // namespace updater::testing
