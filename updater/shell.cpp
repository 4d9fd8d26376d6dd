#include "updater/shell.h"

#include "updater/log.h"

namespace updater {

using namespace desktop;

namespace {

// Holds one reference and gives it back when it goes.
template <class T>
struct Ref {
    T* p = nullptr;
    ~Ref() {
        if (p) p->Release();
    }
    T* take() {
        T* out = p;
        p = nullptr;
        return out;
    }
};

ShellDispatch2* broken(Context& ctx, const char16_t* why) {
    writeLog(ctx, why);
    return nullptr;
}

}  // namespace

ShellDispatch2* getDesktopShellDispatch(Context& ctx) {
    Desktop& os = ctx.os;
    void* out = nullptr;

    Ref<ShellWindows> windows;
    if (os.coCreateInstance(kClsidShellWindows, kClsctxLocalServer, kIidShellWindows, &out) !=
            kSOk ||
        out == nullptr) {
        return broken(ctx, u"Error: could not reach the shell windows.");
    }
    windows.p = static_cast<ShellWindows*>(out);

    Variant location{kVtI4, kCsidlDesktop, nullptr};
    Variant root{};
    int32_t window = 0;
    Ref<ComUnknown> desktopWindow;
    if (windows.p->FindWindowSW(location, root, kSwcDesktop, &window, kSwfoNeedDispatch,
                                &desktopWindow.p) != kSOk ||
        desktopWindow.p == nullptr) {
        return broken(ctx, u"Error: could not find the desktop window.");
    }

    Ref<ServiceProvider> provider;
    Ref<ShellBrowser> browser;
    out = nullptr;
    if (desktopWindow.p->QueryInterface(kIidServiceProvider, &out) != kSOk || out == nullptr) {
        return broken(ctx, u"Error: could not reach the desktop browser.");
    }
    provider.p = static_cast<ServiceProvider*>(out);
    out = nullptr;
    if (provider.p->QueryService(kSidTopLevelBrowser, kIidShellBrowser, &out) != kSOk ||
        out == nullptr) {
        return broken(ctx, u"Error: could not reach the desktop browser.");
    }
    browser.p = static_cast<ShellBrowser*>(out);

    Ref<ShellView> view;
    if (browser.p->QueryActiveShellView(&view.p) != kSOk || view.p == nullptr) {
        return broken(ctx, u"Error: could not reach the desktop view.");
    }

    Ref<ComUnknown> background;
    out = nullptr;
    if (view.p->GetItemObject(kSvgioBackground, kIidDispatch, &out) != kSOk || out == nullptr) {
        return broken(ctx, u"Error: could not reach the desktop automation object.");
    }
    background.p = static_cast<ComUnknown*>(out);

    Ref<ShellFolderViewDual> folderView;
    Ref<ComUnknown> application;
    out = nullptr;
    if (background.p->QueryInterface(kIidShellFolderViewDual, &out) != kSOk || out == nullptr) {
        return broken(ctx, u"Error: could not reach the desktop shell application.");
    }
    folderView.p = static_cast<ShellFolderViewDual*>(out);
    if (folderView.p->get_Application(&application.p) != kSOk || application.p == nullptr) {
        return broken(ctx, u"Error: could not reach the desktop shell application.");
    }

    Ref<ShellDispatch2> dispatch;
    out = nullptr;
    if (application.p->QueryInterface(kIidShellDispatch2, &out) != kSOk || out == nullptr) {
        return broken(ctx, u"Error: the desktop shell application is not scriptable.");
    }
    dispatch.p = static_cast<ShellDispatch2*>(out);
    return dispatch.take();
}

bool runThroughDesktopShell(Context& ctx, std::u16string_view path, std::u16string_view arguments) {
    Desktop& os = ctx.os;
    Ref<ShellDispatch2> dispatch{getDesktopShellDispatch(ctx)};
    if (dispatch.p == nullptr) return false;

    struct Strings {
        Desktop& os;
        Bstr file, args, folder, verb;
        ~Strings() {
            os.sysFreeString(file);
            os.sysFreeString(args);
            os.sysFreeString(folder);
            os.sysFreeString(verb);
        }
    } s{os, os.sysAllocString(path), os.sysAllocString(arguments), os.sysAllocString(ctx.updateTo),
        os.sysAllocString(u"open")};
    if (!s.file || !s.args || !s.folder || !s.verb) {
        writeLog(ctx, u"Error: could not allocate the launch strings.");
        return false;
    }
    Variant args{kVtBstr, 0, s.args};
    Variant folder{kVtBstr, 0, s.folder};
    Variant verb{kVtBstr, 0, s.verb};
    Variant show{kVtI4, kSwShowNormal, nullptr};
    HResult hr = dispatch.p->ShellExecute(s.file, args, folder, verb, show);
    if (hr != kSOk) {
        writeLog(ctx, systemErrorText(ctx, u"The desktop shell did not execute the new version.",
                                      static_cast<uint32_t>(hr)));
        return false;
    }
    return true;
}

}  // namespace updater
