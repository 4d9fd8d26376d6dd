#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/desktop/linux_desktop.h"
#include "platform/desktop/testing.h"
#include "platform/desktop/text.h"

namespace platform::desktop {
namespace {

using testing::exists;
using testing::readText;
using testing::TempFolder;
using testing::writeText;

class Files : public ::testing::Test {
  protected:
    std::u16string w(const std::string& relative) { return fromUtf8(dir / relative); }

    TempFolder dir;
    TempFolder stateDir;
    LinuxDesktop desktop{u"Updater.exe", DesktopState(stateDir.path())};
};

TEST_F(Files, ErrorCodesOfMissingFilesAndFolders) {
    writeText(dir / "file", "x");
    struct Case {
        const char* path;
        uint32_t code;
    } cases[] = {
        {"missing", kErrorFileNotFound},
        {"nofolder/missing", kErrorPathNotFound},
        {"file/below", kErrorPathNotFound},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktop.createFile(w(c.path), kGenericRead, kFileShareRead, kOpenExisting, 0),
                  kInvalidHandle);
        EXPECT_EQ(desktop.getLastError(), c.code) << c.path;
    }
    EXPECT_FALSE(desktop.deleteFile(w("missing")));
    EXPECT_EQ(desktop.getLastError(), kErrorFileNotFound);
    EXPECT_FALSE(desktop.createDirectory(w("nofolder/sub")));
    EXPECT_EQ(desktop.getLastError(), kErrorPathNotFound);
    ASSERT_TRUE(desktop.createDirectory(w("sub")));
    EXPECT_FALSE(desktop.createDirectory(w("sub")));
    EXPECT_EQ(desktop.getLastError(), kErrorAlreadyExists);
    // A folder opens as no file, and deletes as no file.
    EXPECT_EQ(desktop.createFile(w("sub"), kGenericRead, kFileShareRead, kOpenExisting, 0),
              kInvalidHandle);
    EXPECT_EQ(desktop.getLastError(), kErrorAccessDenied);
    EXPECT_FALSE(desktop.deleteFile(w("sub")));
    EXPECT_EQ(desktop.getLastError(), kErrorAccessDenied);
    writeText(dir / "sub/child", "c");
    EXPECT_FALSE(desktop.removeDirectory(w("sub")));
    EXPECT_EQ(desktop.getLastError(), kErrorDirNotEmpty);
}

TEST_F(Files, NamesMatchIgnoringAsciiCase) {
    writeText(dir / "Folder/Data.BIN", "payload");
    Handle h =
        desktop.createFile(w("FOLDER\\data.bin"), kGenericRead, kFileShareRead, kOpenExisting, 0);
    ASSERT_NE(h, kInvalidHandle);
    char buffer[16] = {};
    uint32_t read = 0;
    ASSERT_TRUE(desktop.readFile(h, buffer, sizeof buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "payload");
    desktop.closeHandle(h);
    // A new file in an existing folder keeps the folder's own spelling.
    ASSERT_TRUE(desktop.copyFile(w("folder\\DATA.bin"), w("FOLDER\\Copy.bin"), false));
    EXPECT_EQ(readText(dir / "Folder/Copy.bin"), "payload");
}

TEST_F(Files, CreateAlwaysReplacesInPlaceAndCopyKeepsTheMode) {
    writeText(dir / "src", "new content");
    chmod((dir / "src").c_str(), 0755);
    writeText(dir / "dst", "old content that is longer");
    ASSERT_TRUE(desktop.copyFile(w("src"), w("dst"), false));
    EXPECT_EQ(readText(dir / "dst"), "new content");
    struct stat st {};
    stat((dir / "dst").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_FALSE(desktop.copyFile(w("src"), w("dst"), true));
    EXPECT_EQ(desktop.getLastError(), kErrorFileExists);
}

TEST_F(Files, ListingGivesDotsFirstThenNamesIgnoringCase) {
    writeText(dir / "b.txt", "");
    writeText(dir / "A.dll", "");
    writeText(dir / "c.DLL", "");
    std::filesystem::create_directory(dir / "sub.dll");
    FindData data;
    Handle find = desktop.findFirstFile(w("*"), data);
    ASSERT_NE(find, kInvalidHandle);
    std::vector<std::pair<std::string, uint32_t>> seen{{toUtf8(data.name), data.attributes}};
    while (desktop.findNextFile(find, data)) seen.push_back({toUtf8(data.name), data.attributes});
    EXPECT_EQ(desktop.getLastError(), kErrorNoMoreFiles);
    desktop.findClose(find);
    std::vector<std::pair<std::string, uint32_t>> want{
        {".", kFileAttributeDirectory},  {"..", kFileAttributeDirectory},
        {"A.dll", kFileAttributeNormal}, {"b.txt", kFileAttributeNormal},
        {"c.DLL", kFileAttributeNormal}, {"sub.dll", kFileAttributeDirectory}};
    EXPECT_EQ(seen, want);

    find = desktop.findFirstFile(w("*.dll"), data);
    ASSERT_NE(find, kInvalidHandle);
    EXPECT_EQ(data.name, u"A.dll");
    desktop.findClose(find);

    EXPECT_EQ(desktop.findFirstFile(w("*.exe"), data), kInvalidHandle);
    EXPECT_EQ(desktop.getLastError(), kErrorFileNotFound);
    EXPECT_EQ(desktop.findFirstFile(w("missing\\*"), data), kInvalidHandle);
    EXPECT_EQ(desktop.getLastError(), kErrorPathNotFound);
}

// Share modes: a holder opens the file; the operations of another open must
// fail with a sharing violation exactly when the holder does not share.
TEST_F(Files, ShareModesDecideCopyMoveAndDelete) {
    struct Case {
        const char* name;
        uint32_t access, share;
        bool overwrite, rename, remove;
    } cases[] = {
        {"read, shares all", kGenericRead, kFileShareRead | kFileShareWrite | kFileShareDelete,
         false, true, true},
        {"read, shares read and delete", kGenericRead, kFileShareRead | kFileShareDelete, false,
         true, true},
        {"read, shares read", kGenericRead, kFileShareRead, false, false, false},
        {"write, shares nothing", kGenericWrite, 0, false, false, false},
    };
    writeText(dir / "src", "new");
    for (const Case& c : cases) {
        writeText(dir / "target", "old");
        Handle holder = desktop.createFile(w("target"), c.access, c.share, kOpenExisting, 0);
        ASSERT_NE(holder, kInvalidHandle) << c.name;
        EXPECT_EQ(desktop.copyFile(w("src"), w("target"), false), c.overwrite) << c.name;
        if (!c.overwrite) {
            EXPECT_EQ(desktop.getLastError(), kErrorSharingViolation) << c.name;
        }
        EXPECT_EQ(desktop.moveFileEx(w("target"), w("moved"), 0), c.rename) << c.name;
        if (c.rename) {
            ASSERT_TRUE(desktop.moveFileEx(w("moved"), w("target"), 0));
        } else {
            EXPECT_EQ(desktop.getLastError(), kErrorSharingViolation) << c.name;
        }
        EXPECT_EQ(desktop.deleteFile(w("target")), c.remove) << c.name;
        desktop.closeHandle(holder);
    }
    // Once closed, nothing holds the file any more.
    writeText(dir / "target", "old");
    EXPECT_TRUE(desktop.copyFile(w("src"), w("target"), false));
}

TEST_F(Files, ShareModesHoldAcrossProcesses) {
    writeText(dir / "target", "old");
    writeText(dir / "src", "new");
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    if (child == 0) {
        LinuxDesktop other(u"holder", DesktopState(stateDir.path()));
        Handle h = other.createFile(w("target"), kGenericRead, kFileShareRead, kOpenExisting, 0);
        char c = h == kInvalidHandle ? 'n' : 'y';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_FALSE(desktop.copyFile(w("src"), w("target"), false));
    EXPECT_EQ(desktop.getLastError(), kErrorSharingViolation);
    EXPECT_FALSE(desktop.moveFileEx(w("target"), w("aside"), kMoveFileReplaceExisting));
    EXPECT_EQ(desktop.getLastError(), kErrorSharingViolation);
    (void)!write(release[1], "x", 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(desktop.copyFile(w("src"), w("target"), false));
    EXPECT_EQ(readText(dir / "target"), "new");
}

TEST_F(Files, MoveNeedsReplaceForAnExistingTargetAndDelaysDeletion) {
    writeText(dir / "a", "a");
    writeText(dir / "b", "b");
    EXPECT_FALSE(desktop.moveFileEx(w("a"), w("b"), 0));
    EXPECT_EQ(desktop.getLastError(), kErrorAlreadyExists);
    ASSERT_TRUE(desktop.moveFileEx(w("a"), w("b"), kMoveFileReplaceExisting));
    EXPECT_EQ(readText(dir / "b"), "a");
    // Only an elevated token may schedule a deletion at the next restart.
    EXPECT_FALSE(desktop.moveFileEx(w("b"), std::nullopt, kMoveFileDelayUntilReboot));
    EXPECT_EQ(desktop.getLastError(), kErrorAccessDenied);
    EXPECT_TRUE(desktop.state().pendingDeletes().empty());
    desktop.state().writeSettings({"token elevated"});
    ASSERT_TRUE(desktop.moveFileEx(w("b"), std::nullopt, kMoveFileDelayUntilReboot));
    EXPECT_TRUE(exists(dir / "b"));
    std::vector<std::u16string> pending = desktop.state().pendingDeletes();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(endsWithIgnoreAsciiCase(pending[0], u"\\b"));
}

TEST_F(Files, ShellDeleteRemovesTreesAndStopsAtAHeldFile) {
    writeText(dir / "tree/a/b/file", "x");
    writeText(dir / "tree/top", "y");
    EXPECT_EQ(desktop.shFileOperationDelete({w("tree")}, 0x0414), 0);
    EXPECT_FALSE(exists(dir / "tree"));
    EXPECT_NE(desktop.shFileOperationDelete({w("tree")}, 0x0414), 0);

    writeText(dir / "held/file", "x");
    Handle h = desktop.createFile(w("held/file"), kGenericRead, kFileShareRead, kOpenExisting, 0);
    EXPECT_EQ(desktop.shFileOperationDelete({w("held")}, 0x0414),
              static_cast<int32_t>(kErrorSharingViolation));
    desktop.closeHandle(h);
    EXPECT_EQ(desktop.shFileOperationDelete({w("held")}, 0x0414), 0);
}

TEST_F(Files, FullPathsAndCanonicalForms) {
    std::u16string out;
    ASSERT_GT(desktop.getFullPathName(u"/a/b/../c/./d\\", 4096, out), 0u);
    EXPECT_EQ(out, u"\\a\\c\\d\\");
    EXPECT_EQ(desktop.getFullPathName(u"/abc", 4, out), 5u);  // needs 5 with its terminator
    ASSERT_TRUE(desktop.pathCanonicalize(u"\\x\\y\\..\\.\\z", out));
    EXPECT_EQ(out, u"\\x\\z");
    EXPECT_FALSE(desktop.pathCanonicalize(u"\\" + std::u16string(300, u'a'), out));
}

}  // namespace
}  // namespace platform::desktop
