#include <gtest/gtest.h>

#include "platform/desktop/linux_desktop.h"
#include "platform/desktop/testing.h"
#include "platform/desktop/text.h"

namespace platform::desktop {
namespace {

using testing::TempFolder;

class Simulated : public ::testing::Test {
  protected:
    TempFolder stateDir;
    DesktopState state{stateDir.path()};
    LinuxDesktop desktop{u"Updater.exe", DesktopState(stateDir.path())};
};

TEST_F(Simulated, RegistryKeepsTypedValuesInItsFile) {
    const std::u16string key = u"HKEY_CURRENT_USER\\Software\\Test";
    state.createRegistryKey(key);
    Handle h = 0;
    EXPECT_EQ(desktop.regOpenKeyEx(kHkeyCurrentUser, u"software\\missing", 0, 3, &h),
              static_cast<int32_t>(kErrorFileNotFound));
    ASSERT_EQ(desktop.regOpenKeyEx(kHkeyCurrentUser, u"SOFTWARE\\test", 0, 3, &h), 0);
    const uint8_t dword[] = {1, 0, 0, 0};
    ASSERT_EQ(desktop.regSetValueEx(h, u"Count", kRegDword, dword, 4), 0);
    const char16_t text[] = u"hello";
    ASSERT_EQ(desktop.regSetValueEx(h, u"Name", kRegSz, reinterpret_cast<const uint8_t*>(text),
                                    sizeof text),
              0);
    desktop.regCloseKey(h);

    // Another process (here: another instance) reads what was stored.
    LinuxDesktop reader(u"x", DesktopState(stateDir.path()));
    ASSERT_EQ(reader.regOpenKeyEx(kHkeyCurrentUser, u"Software\\Test", 0, kKeyQueryValue, &h), 0);
    uint32_t type = 0, size = 4;
    uint8_t small[4];
    EXPECT_EQ(reader.regQueryValueEx(h, u"name", &type, small, &size),
              static_cast<int32_t>(kErrorMoreData));
    EXPECT_EQ(size, 12u);
    uint8_t buffer[64];
    size = sizeof buffer;
    ASSERT_EQ(reader.regQueryValueEx(h, u"name", &type, buffer, &size), 0);
    EXPECT_EQ(type, kRegSz);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), u"hello");
    EXPECT_EQ(reader.regQueryValueEx(h, u"Missing", &type, buffer, &size),
              static_cast<int32_t>(kErrorFileNotFound));
    // Opened for reading only.
    EXPECT_EQ(reader.regSetValueEx(h, u"Count", kRegDword, dword, 4),
              static_cast<int32_t>(kErrorAccessDenied));
    reader.regCloseKey(h);
}

TEST_F(Simulated, MessageBoxesAreAnsweredFromTheQueueThenClosed) {
    state.queueAnswers({kIdRetry});
    EXPECT_EQ(desktop.messageBox(u"first\nline", u"Update error!", 0x15), kIdRetry);
    EXPECT_EQ(desktop.messageBox(u"second", u"Update error!", 0x15), kIdCancel);
    EXPECT_EQ(desktop.messageBox(u"third", u"Fatal Error", 0x10), kIdOk);
    std::vector<MessageBoxRecord> boxes = state.messageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, u"first\nline");
    EXPECT_EQ(boxes[0].style, 0x15u);
    EXPECT_EQ(boxes[0].answer, kIdRetry);
    EXPECT_EQ(boxes[2].caption, u"Fatal Error");
}

TEST_F(Simulated, EnvironmentExpansionReportsTheSizeNeeded) {
    setenv("MW_TEST_VAR", "value", 1);
    unsetenv("MW_TEST_UNSET");
    std::u16string out;
    EXPECT_EQ(desktop.expandEnvironmentStrings(u"a%MW_TEST_VAR%b%MW_TEST_UNSET%c%", 100, out), 25u);
    EXPECT_EQ(out, u"avalueb%MW_TEST_UNSET%c%");
    std::u16string untouched = u"keep";
    EXPECT_EQ(desktop.expandEnvironmentStrings(u"%MW_TEST_VAR%", 3, untouched), 6u);
    EXPECT_EQ(untouched, u"keep");
}

// Walks the shell chain as a client of it would, releasing everything.
HResult walkChain(LinuxDesktop& d, std::u16string* failedAt) {
    void* p = nullptr;
    auto failed = [&](const char16_t* step, HResult hr) {
        *failedAt = step;
        return hr == kSOk ? kEFail : hr;
    };
    HResult hr = d.coCreateInstance(kClsidShellWindows, kClsctxLocalServer, kIidShellWindows, &p);
    if (hr != kSOk || !p) return failed(u"create", hr);
    auto* windows = static_cast<ShellWindows*>(p);
    Variant loc{kVtI4, kCsidlDesktop, nullptr}, root{};
    int32_t hwnd = 0;
    ComUnknown* desktopWindow = nullptr;
    hr = windows->FindWindowSW(loc, root, kSwcDesktop, &hwnd, kSwfoNeedDispatch, &desktopWindow);
    windows->Release();
    if (hr != kSOk || !desktopWindow) return failed(u"find-window", hr);
    hr = desktopWindow->QueryInterface(kIidServiceProvider, &p);
    desktopWindow->Release();
    if (hr != kSOk || !p) return failed(u"service-provider", hr);
    auto* provider = static_cast<ServiceProvider*>(p);
    hr = provider->QueryService(kSidTopLevelBrowser, kIidShellBrowser, &p);
    provider->Release();
    if (hr != kSOk || !p) return failed(u"query-service", hr);
    auto* browser = static_cast<ShellBrowser*>(p);
    ShellView* view = nullptr;
    hr = browser->QueryActiveShellView(&view);
    browser->Release();
    if (hr != kSOk || !view) return failed(u"active-view", hr);
    hr = view->GetItemObject(kSvgioBackground, kIidDispatch, &p);
    view->Release();
    if (hr != kSOk || !p) return failed(u"item-object", hr);
    auto* background = static_cast<ComUnknown*>(p);
    hr = background->QueryInterface(kIidShellFolderViewDual, &p);
    background->Release();
    if (hr != kSOk || !p) return failed(u"folder-view", hr);
    auto* folderView = static_cast<ShellFolderViewDual*>(p);
    ComUnknown* app = nullptr;
    hr = folderView->get_Application(&app);
    folderView->Release();
    if (hr != kSOk || !app) return failed(u"application", hr);
    hr = app->QueryInterface(kIidShellDispatch2, &p);
    app->Release();
    if (hr != kSOk || !p) return failed(u"dispatch2", hr);
    static_cast<ShellDispatch2*>(p)->Release();
    return kSOk;
}

TEST_F(Simulated, ShellChainBreaksAtEveryConfiguredLink) {
    ASSERT_EQ(desktop.coInitialize(), kSOk);
    std::u16string at;
    EXPECT_NE(walkChain(desktop, &at), kSOk);  // no desktop shell is running
    EXPECT_EQ(at, u"create");

    state.writeSettings({"shell running"});
    at.clear();
    EXPECT_EQ(walkChain(desktop, &at), kSOk);
    EXPECT_EQ(desktop.liveShellObjects(), 0);

    const char* steps[] = {"create",        "find-window", "service-provider",
                           "query-service", "active-view", "item-object",
                           "folder-view",   "application", "dispatch2"};
    for (const char* step : steps) {
        for (const char* mode : {"fail", "empty"}) {
            state.writeSettings(
                {"shell running", std::string("shell ") + mode + " " + step +
                                      (std::string(mode) == "fail" ? " 80004005" : "")});
            at.clear();
            EXPECT_NE(walkChain(desktop, &at), kSOk) << step << " " << mode;
            EXPECT_EQ(toUtf8(at), step) << mode;
            EXPECT_EQ(desktop.liveShellObjects(), 0) << step << " " << mode;
        }
    }
    desktop.coUninitialize();
}

}  // namespace
}  // namespace platform::desktop
