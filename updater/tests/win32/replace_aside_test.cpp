// A target that another process holds with delete sharing, replaced on the
// real file system while the system refuses to schedule the old file's
// deletion at restart, as it refuses a user who is no administrator. Wine's
// user is one, so the refusal is fed in through the desktop's seam.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/desktop/system_desktop.h"
#include "platform/desktop/text.h"
#include "platform/desktop/win32/seams.h"
#include "platform/desktop/win32/testing.h"
#include "updater/apply.h"
#include "updater/log.h"

namespace {

namespace fs = std::filesystem;
namespace d = platform::desktop;

// Binary mode keeps the bytes as given. The stream closes on return, so the test can then open the
// file without sharing write access.
void writeAsideFile(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// A file that cannot be opened reads as an empty string, so a missing target shows up as a failed
// comparison.
std::string readAsideFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of the one debug log in `folder`, decoded from UTF-16.
std::vector<std::string> logLines(const fs::path& folder) {
    std::vector<std::string> lines;
    for (const fs::directory_entry& e : fs::directory_iterator(folder / "DebugLogs")) {
        const std::string bytes = readAsideFile(e.path());
        // Two bytes make one unit, so an odd last byte is dropped.
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
        size_t start = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            // Only text ended by a newline becomes a line; a tail after the last newline is left
            // out.
            if (text[i] != u'\n') continue;
            std::u16string line = text.substr(start, i - start);
            if (!line.empty() && line.back() == u'\r') line.pop_back();
            lines.push_back(d::toUtf8(line));
            start = i + 1;
        }
    }
    return lines;
}

// Answers the error a move should fail with, or 0 to let it through. Only moves carrying the delay
// flag are refused, so ordinary renames still reach the file system.
uint32_t refuseDeletionAtRestart(uint32_t flags) {
    return (flags & MOVEFILE_DELAY_UNTIL_REBOOT) != 0 ? ERROR_ACCESS_DENIED : 0;
}

// Gives each test an empty folder of its own as working directory, with the refusal in force until
// teardown.
class ReplaceAside : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = fs::path(temp) / (L"mw-aside-" + std::to_wstring(GetCurrentProcessId()));
        // A folder left by an earlier process with the same id would otherwise bring old files and
        // logs into the test.
        fs::remove_all(folder);
        fs::create_directories(folder);
        previous = fs::current_path();
        fs::current_path(folder);
        d::seams::set_move_file_refusal(refuseDeletionAtRestart);
    }
    void TearDown() override {
        d::seams::set_move_file_refusal(nullptr);
        // Windows does not remove a directory that is a process's current one, so this comes
        // before the removal.
        fs::current_path(previous);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::u16string at(const char* name) const { return (folder / name).u16string(); }

    fs::path folder, previous;
};

TEST_F(ReplaceAside, ARefusedDeletionAtRestartDeletesTheOldFileWhenItsHolderClosesIt) {
    writeAsideFile(folder / "a.txt", "old a");
    writeAsideFile(folder / "a.txt.src", "new a");
    // Delete sharing lets the open file be renamed or deleted, while the lack of write sharing
    // keeps others from opening it to overwrite it in place.
    HANDLE holder =
        CreateFileW((folder / "a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // The system may already hold entries of other programs, so the list is compared with this
    // copy and not with an empty one.
    const std::wstring before = d::testing::pendingRenames();

    std::unique_ptr<d::Desktop> os = d::systemDesktop(0, nullptr);
    updater::Context ctx(*os);
    ctx.debugMode = true;
    updater::openDebugLog(ctx);
    EXPECT_TRUE(updater::replaceTargetAside(ctx, at("a.txt.src"), at("a.txt")));
    updater::closeDebugLog(ctx);

    EXPECT_EQ(readAsideFile(folder / "a.txt"), "new a");
    EXPECT_FALSE(fs::exists(folder / "a.txt.new"));
    // The holder still reads the file it opened, now deleted when it closes.
    char buffer[16] = {};
    DWORD n = 0;
    // A handle follows the file and not its name: a.txt already holds "new a", yet this reads the
    // five bytes "old a".
    ASSERT_TRUE(ReadFile(holder, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "old a");
    // A file marked for deletion goes with its last handle, so this must come before a.txt.old is
    // checked.
    CloseHandle(holder);
    EXPECT_FALSE(fs::exists(folder / "a.txt.old"));
    EXPECT_EQ(d::testing::pendingRenames(), before);

    const std::string old = d::toUtf8(at("a.txt.old"));
    const std::vector<std::string> lines = logLines(folder);
    // The std::string in the middle gives all three elements one type, which the braced list
    // needs. Lines are matched whole, in whatever order they were logged.
    for (const std::string& expected :
         {"Could not schedule the deletion of '" + old + "' at the next restart.",
          std::string("Error code: 5"), "Deleted '" + old + "' once it is closed."}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    }
}

}  // namespace
