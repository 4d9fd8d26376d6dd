#pragma once
// In-process test bench for the updater: a temporary installation folder as
// the current folder, a desktop state folder, and a desktop whose calls can
// be made to fail one by one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/command_line.h"
#include "platform/desktop/linux_desktop.h"
#include "platform/desktop/testing.h"
#include "platform/desktop/text.h"
#include "updater/context.h"

namespace updater::testing {

namespace d = platform::desktop;
using d::testing::exists;
using d::testing::readText;
using d::testing::TempFolder;

struct Start {
    std::u16string file, parameters;
    std::optional<std::u16string> directory;
};

class FakeDesktop : public d::LinuxDesktop {
  public:
    using LinuxDesktop::LinuxDesktop;

    // GetModuleFileNameW answers this path when set.
    std::optional<std::u16string> moduleFileName;
    uint32_t getModuleFileName(uint32_t bufferChars, std::u16string& out) override {
        if (!moduleFileName) return LinuxDesktop::getModuleFileName(bufferChars, out);
        if (moduleFileName->size() >= bufferChars) {
            out = moduleFileName->substr(0, bufferChars - 1);
            return bufferChars;
        }
        out = *moduleFileName;
        return static_cast<uint32_t>(out.size());
    }

    // Sleeps are counted, not slept.
    std::vector<uint32_t> sleeps;
    void sleep(uint32_t ms) override { sleeps.push_back(ms); }

    // Waits answer these results first (each without waiting), then really wait.
    std::vector<uint32_t> waitResults;
    std::vector<uint32_t> waitTimeouts;
    uint32_t waitForSingleObject(d::Handle h, uint32_t ms) override {
        waitTimeouts.push_back(ms);
        if (!waitResults.empty()) {
            uint32_t r = waitResults.front();
            waitResults.erase(waitResults.begin());
            return r;
        }
        return LinuxDesktop::waitForSingleObject(h, ms);
    }

    // The next opens fail with these errors, one per call; 0 opens for real.
    std::vector<uint32_t> openProcessErrors;
    d::Handle openProcess(uint32_t access, bool inherit, uint32_t pid) override {
        if (!openProcessErrors.empty()) {
            uint32_t err = openProcessErrors.front();
            openProcessErrors.erase(openProcessErrors.begin());
            if (err != 0) {
                setLastError(err);
                return d::kNullHandle;
            }
        }
        return LinuxDesktop::openProcess(access, inherit, pid);
    }
    bool terminateFails = false;
    bool terminateProcess(d::Handle h, uint32_t code) override {
        terminateCodes.push_back(code);
        if (terminateFails) {
            setLastError(d::kErrorAccessDenied);
            return false;
        }
        return LinuxDesktop::terminateProcess(h, code);
    }
    std::vector<uint32_t> terminateCodes;

    bool splitFails = false;
    std::optional<std::vector<std::u16string>> commandLineToArgv(
        std::u16string_view line) override {
        if (splitFails) return std::nullopt;
        return LinuxDesktop::commandLineToArgv(line);
    }

    std::optional<d::SystemTime> localTime;
    d::SystemTime getLocalTime() override {
        return localTime ? *localTime : LinuxDesktop::getLocalTime();
    }

    // createDirectory fails with the error for a path that ends with the key.
    std::map<std::u16string, uint32_t> createDirectoryErrors;
    bool createDirectory(std::u16string_view path) override {
        for (const auto& [suffix, err] : createDirectoryErrors) {
            if (d::endsWithIgnoreAsciiCase(path, suffix)) {
                setLastError(err);
                return false;
            }
        }
        return LinuxDesktop::createDirectory(path);
    }

    // findNextFile fails with this error inside a folder whose pattern holds
    // the text.
    std::u16string findNextFailsIn;
    uint32_t findNextError = 0;
    std::map<d::Handle, std::u16string> findPatterns;
    // Runs once, before the first listing whose pattern holds `beforeListing`.
    std::u16string beforeListing;
    std::function<void()> beforeListingHook;
    d::Handle findFirstFile(std::u16string_view pattern, d::FindData& data) override {
        if (beforeListingHook && !beforeListing.empty() &&
            pattern.find(beforeListing) != std::u16string_view::npos) {
            auto hook = std::move(beforeListingHook);
            beforeListingHook = nullptr;
            hook();
        }
        d::Handle h = LinuxDesktop::findFirstFile(pattern, data);
        findPatterns[h] = std::u16string(pattern);
        return h;
    }
    bool findNextFile(d::Handle h, d::FindData& data) override {
        if (findNextError != 0 && findPatterns[h].find(findNextFailsIn) != std::u16string::npos) {
            setLastError(findNextError);
            return false;
        }
        return LinuxDesktop::findNextFile(h, data);
    }

    // The nth write of the log (from 1) fails; flushes fail when set.
    int32_t failWriteNumber = 0;
    int32_t writes = 0;
    bool flushFails = false;
    bool writeFile(d::Handle h, const void* data, uint32_t size, uint32_t* written) override {
        if (++writes == failWriteNumber) {
            setLastError(d::kErrorDiskFull);
            return false;
        }
        return LinuxDesktop::writeFile(h, data, size, written);
    }
    bool flushFileBuffers(d::Handle h) override {
        if (flushFails) {
            setLastError(d::kErrorDiskFull);
            return false;
        }
        return LinuxDesktop::flushFileBuffers(h);
    }

    // Starts are recorded; they run for real only when asked.
    std::vector<Start> starts;
    bool reallyStart = false;
    intptr_t shellExecute(std::u16string_view file, std::u16string_view parameters,
                          std::optional<std::u16string_view> directory, int32_t show) override {
        starts.push_back({std::u16string(file), std::u16string(parameters),
                          directory ? std::optional<std::u16string>(*directory) : std::nullopt});
        if (!reallyStart) return 42;
        return LinuxDesktop::shellExecute(file, parameters, directory, show);
    }

    // Runs when a message box is shown, before it is answered.
    std::function<void()> onMessageBox;
    int32_t messageBox(std::u16string_view text, std::u16string_view caption,
                       uint32_t style) override {
        if (onMessageBox) onMessageBox();
        return LinuxDesktop::messageBox(text, caption, style);
    }

    // deleteFile fails with this error for a path that ends with the key.
    std::map<std::u16string, uint32_t> deleteErrors;
    bool deleteFile(std::u16string_view path) override {
        for (const auto& [suffix, err] : deleteErrors) {
            if (d::endsWithIgnoreAsciiCase(path, suffix)) {
                setLastError(err);
                return false;
            }
        }
        return LinuxDesktop::deleteFile(path);
    }

    std::vector<std::u16string> copies;
    bool copyFile(std::u16string_view from, std::u16string_view to, bool failIfExists) override {
        copies.push_back(std::u16string(to));
        return LinuxDesktop::copyFile(from, to, failIfExists);
    }
};

// The current folder is a fresh installation folder for each test.
class UpdaterTest : public ::testing::Test {
  protected:
    UpdaterTest() {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(install.path());
    }
    ~UpdaterTest() override { std::filesystem::current_path(previous_); }

    std::string at(const std::string& relative) const { return install / relative; }
    void write(const std::string& relative, const std::string& content) const {
        d::testing::writeText(install / relative, content);
    }
    std::string read(const std::string& relative) const { return readText(install / relative); }
    // The installation folder as the updater names it, with its separator.
    std::u16string folder() const { return d::fromUtf8(install.path() + "/"); }

    // The lines of the single debug log, decoded from UTF-16LE.
    std::vector<std::string> logLines() const { return logLinesIn(install.path()); }

  public:
    static std::vector<std::string> logLinesIn(const std::string& folder);
    static std::string logBytes(const std::string& folder);

  protected:
    std::vector<d::MessageBoxRecord> boxes() const { return state.messageBoxes(); }

    TempFolder install;
    TempFolder stateDir;
    d::DesktopState state{stateDir.path()};
    FakeDesktop os{u"Updater.exe", d::DesktopState(stateDir.path())};
    Context ctx{os};

  private:
    std::filesystem::path previous_;
};

inline std::string UpdaterTest::logBytes(const std::string& folder) {
    std::string logs = folder + "/DebugLogs";
    if (!exists(logs)) return {};
    std::string found;
    for (const auto& e : std::filesystem::directory_iterator(logs)) {
        EXPECT_TRUE(found.empty()) << "more than one log";
        found = e.path().string();
    }
    return found.empty() ? std::string() : readText(found);
}

inline std::vector<std::string> UpdaterTest::logLinesIn(const std::string& folder) {
    std::string bytes = logBytes(folder);
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                             static_cast<uint8_t>(bytes[i + 1]) << 8));
    }
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            lines.push_back(d::toUtf8(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    EXPECT_EQ(start, text.size()) << "the log ends inside a line";
    return lines;
}

inline bool contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines) {
        if (l == line) return true;
    }
    return false;
}

}  // namespace updater::testing
