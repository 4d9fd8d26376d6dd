// The desktop shell's automation objects, simulated: the chain from the
// shell's window list to the shell application object, each link of which
// can be made to fail (`shell fail <step> [hresult]`) or to give no object
// (`shell empty <step>`) by the desktop settings. Steps: create, find-window,
// service-provider, query-service, active-view, item-object, folder-view,
// application, dispatch2, execute. The launch itself is a real process start.
#include <string>

#include "platform/desktop/command_line.h"
#include "platform/desktop/linux_desktop.h"
#include "platform/desktop/shell_sim.h"
#include "platform/desktop/text.h"

namespace platform::desktop {

namespace {

// Gives a new `Object` for an out-parameter, unless the settings break the
// step; the object is handed out as a `Via` (the interface the caller asked
// for, or ComUnknown for IDispatch).
template <class Object, class Via = Object, class Out>
HResult makeObject(LinuxDesktop::Shell& shell, std::string_view stepName, Out** out) {
    *out = nullptr;
    HResult hr = shell.step(stepName);
    if (hr == 1) return kSOk;
    if (hr != kSOk) return hr;
    *out = static_cast<Via*>(new Object(shell));
    return kSOk;
}

template <class Interface>
class SimObject : public Interface {
  public:
    explicit SimObject(LinuxDesktop::Shell& shell) : shell_(shell) { ++shell_.live; }
    virtual ~SimObject() = default;

    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        uint32_t left = --refs_;
        if (left == 0) {
            --shell_.live;
            delete this;
        }
        return left;
    }

  protected:
    // Answers QueryInterface for the identifiers this object supports; a
    // step name lets the settings break the answer.
    HResult answer(const Guid& iid, void** out, std::initializer_list<Guid> supported,
                   std::string_view stepName = {}) {
        *out = nullptr;
        bool known = iid == kIidUnknown;
        for (const Guid& g : supported) known = known || iid == g;
        if (!known) return kENoInterface;
        if (!stepName.empty()) {
            HResult hr = shell_.step(stepName);
            if (hr == 1) return kSOk;
            if (hr != kSOk) return hr;
        }
        AddRef();
        // IUnknown and IDispatch are handed out as ComUnknown, every other
        // interface as itself.
        if (iid == kIidUnknown || iid == kIidDispatch) {
            *out = static_cast<ComUnknown*>(static_cast<Interface*>(this));
        } else {
            *out = static_cast<Interface*>(this);
        }
        return kSOk;
    }

    LinuxDesktop::Shell& shell_;

  private:
    uint32_t refs_ = 1;
};

bool isBstr(const Variant& v) {
    return v.vt == kVtBstr && v.bstrVal != nullptr;
}

class Application : public SimObject<ShellDispatch2> {
  public:
    using SimObject::SimObject;
    HResult QueryInterface(const Guid& iid, void** out) override {
        return answer(iid, out, {kIidDispatch, kIidShellDispatch2}, "dispatch2");
    }
    HResult ShellExecute(Bstr file, const Variant& arguments, const Variant& directory,
                         const Variant& operation, const Variant& show) override {
        if (file == nullptr || !isBstr(arguments) || !isBstr(directory) || !isBstr(operation) ||
            show.vt != kVtI4) {
            return static_cast<HResult>(0x80070057u);  // E_INVALIDARG
        }
        if (HResult hr = shell_.step("execute"); hr != kSOk && hr != 1) return hr;
        // The shell's own process starts the program, with the shell's rights.
        std::vector<std::string> args;
        for (const std::u16string& a : splitArguments(arguments.bstrVal)) {
            args.push_back(toUtf8(a));
        }
        std::string dir = hostPath(directory.bstrVal);
        uint32_t err = LinuxDesktop::startDetached(hostPath(file), args, dir);
        return err == 0 ? kSOk : static_cast<HResult>(0x80070000u | err);
    }
};

class BackgroundObject : public SimObject<ShellFolderViewDual> {
  public:
    using SimObject::SimObject;
    HResult QueryInterface(const Guid& iid, void** out) override {
        return answer(iid, out, {kIidDispatch, kIidShellFolderViewDual},
                      iid == kIidShellFolderViewDual ? "folder-view" : "");
    }
    HResult get_Application(ComUnknown** application) override {
        return makeObject<Application>(shell_, "application", application);
    }
};

class View : public SimObject<ShellView> {
  public:
    using SimObject::SimObject;
    HResult QueryInterface(const Guid& iid, void** out) override { return answer(iid, out, {}); }
    HResult GetItemObject(uint32_t item, const Guid& iid, void** out) override {
        *out = nullptr;
        if (item != kSvgioBackground || !(iid == kIidDispatch)) return kENoInterface;
        return makeObject<BackgroundObject, ComUnknown>(shell_, "item-object", out);
    }
};

class Browser : public SimObject<ShellBrowser> {
  public:
    using SimObject::SimObject;
    HResult QueryInterface(const Guid& iid, void** out) override {
        return answer(iid, out, {kIidShellBrowser});
    }
    HResult QueryActiveShellView(ShellView** view) override {
        return makeObject<View>(shell_, "active-view", view);
    }
};

class DesktopWindow : public SimObject<ServiceProvider> {
  public:
    using SimObject::SimObject;
    HResult QueryInterface(const Guid& iid, void** out) override {
        return answer(iid, out, {kIidDispatch, kIidServiceProvider},
                      iid == kIidServiceProvider ? "service-provider" : "");
    }
    HResult QueryService(const Guid& service, const Guid& iid, void** out) override {
        *out = nullptr;
        if (!(service == kSidTopLevelBrowser) || !(iid == kIidShellBrowser)) {
            return kENoInterface;
        }
        return makeObject<Browser, ShellBrowser>(shell_, "query-service", out);
    }
};

class WindowList : public SimObject<ShellWindows> {
  public:
    using SimObject::SimObject;
    HResult QueryInterface(const Guid& iid, void** out) override {
        return answer(iid, out, {kIidShellWindows, kIidDispatch});
    }
    HResult FindWindowSW(const Variant& location, const Variant&, int32_t windowClass,
                         int32_t* window, int32_t options, ComUnknown** dispatch) override {
        *dispatch = nullptr;
        // Only the desktop window is registered; S_FALSE means "not found".
        if (location.vt != kVtI4 || location.lVal != kCsidlDesktop || windowClass != kSwcDesktop) {
            return 1;
        }
        if (window) *window = 0x10010;
        if (!(options & kSwfoNeedDispatch)) return kSOk;
        return makeObject<DesktopWindow, ServiceProvider>(shell_, "find-window", dispatch);
    }
};

}  // namespace

int32_t LinuxDesktop::liveShellObjects() const {
    return shell_ ? shell_->live : 0;
}

HResult LinuxDesktop::coInitialize() {
    if (auto hr = state_.settingValue({"com", "fail"})) {
        return hr->empty() ? kEFail : static_cast<HResult>(std::stoul(*hr, nullptr, 16));
    }
    return comDepth_++ == 0 ? kSOk : 1;
}

void LinuxDesktop::coUninitialize() {
    if (comDepth_ > 0) --comDepth_;
}

HResult LinuxDesktop::coCreateInstance(const Guid& clsid, uint32_t context, const Guid& iid,
                                       void** out) {
    *out = nullptr;
    if (comDepth_ == 0) return static_cast<HResult>(0x800401F0u);  // CO_E_NOTINITIALIZED
    if (!(clsid == kClsidShellWindows)) return kClassNotRegistered;
    if (!(context & kClsctxLocalServer)) return kClassNotRegistered;
    if (!(iid == kIidShellWindows)) return kENoInterface;
    // Without a running desktop shell the local server cannot be reached.
    if (!state_.hasSetting({"shell", "running"})) return static_cast<HResult>(0x80080005u);
    if (!shell_) {
        shell_ = std::make_unique<Shell>();
        shell_->state = &state_;
    }
    return makeObject<WindowList, ShellWindows>(*shell_, "create", out);
}

}  // namespace platform::desktop
