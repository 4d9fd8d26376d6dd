#include "updater/startup.h"

#include <vector>

#include "platform/desktop/command_line.h"
#include "platform/desktop/text.h"
#include "updater/apply.h"
#include "updater/crash.h"
#include "updater/log.h"
#include "updater/parent.h"
#include "updater/shell.h"
#include "updater/uninstall.h"

namespace updater {

using namespace desktop;

std::optional<uint64_t> parseDecimalU64(std::u16string_view text) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        uint64_t digit = c - u'0';
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (value == 0) return std::nullopt;
    return value;
}

void hardenDllSearch(Context& ctx) {
    Library kernel = ctx.os.loadLibrary(u"kernel32.dll");
    if (kernel != 0 && ctx.os.hasProcedure(kernel, "SetDefaultDllDirectories")) {
        // A system that has the call but refuses it would leave the program
        // folder and the current folder in the search of every library
        // loaded later: the updater does not go on with that.
        if (!ctx.os.setDefaultDllDirectories(0x800)) {  // LOAD_LIBRARY_SEARCH_SYSTEM32
            fatalError(ctx, u"Could not limit the library search to the system folder!",
                       ctx.os.getLastError());
        }
        return;
    }
    checkUnknownDlls(ctx);
}

void checkUnknownDlls(Context& ctx) {
    std::u16string path;
    uint32_t n = ctx.os.getModuleFileName(32768, path);
    if (n == 0 || n >= 32768) fatalError(ctx, u"Could not get executable path!", 0);
    size_t sep = path.find_last_of(u"\\/");
    if (sep == std::u16string::npos) fatalError(ctx, u"Could not get executable directory!", 0);
    std::u16string folder = path.substr(0, sep + 1);
    std::u16string programName = path.substr(sep + 1);
    FindData entry;
    Handle find = ctx.os.findFirstFile(folder + u"*.dll", entry);
    if (find == kInvalidHandle) {
        uint32_t err = ctx.os.getLastError();
        if (err == kErrorFileNotFound) return;
        fatalError(ctx, u"Could not enumerate executable path!", err);
    }
    do {
        if (entry.attributes & kFileAttributeDirectory) continue;
        fatalError(ctx,
                   u"Unknown DLL library \"" + entry.name + u"\" found in the directory with " +
                       programName +
                       u".\n\nThis may be a virus or a malicious program. \n\nPlease remove all "
                       u"DLL libraries from this directory:\n\n" +
                       path.substr(0, sep) + u"\n\nAlternatively, you can move " + programName +
                       u" to a new directory.",
                   0);
    } while (ctx.os.findNextFile(find, entry));
    ctx.os.findClose(find);
}

namespace {

struct RunFlags {
    bool needUpdate = false;
    bool handoffValid = true;
    uint32_t parentPid = 0;
    uint64_t parentCreationTime = 0;
    bool autostart = false;
    bool justUpdate = false;
    bool startInTray = false;
    bool writeProtected = false;
    bool updateSucceeded = false;
};

bool isSwitch(std::u16string_view arg, std::u16string_view name) {
    return equalsIgnoreAsciiCase(arg, name);
}

void scanArguments(Context& ctx, const std::vector<std::u16string>& args, RunFlags& f) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::u16string& arg = args[i];
        writeLog(ctx, u"Argument: " + arg);
        if (isSwitch(arg, u"-update")) {
            f.needUpdate = true;
        } else if (isSwitch(arg, u"-finishprocess")) {
            std::optional<uint64_t> pid, created;
            if (f.parentPid == 0 && i + 2 < args.size()) {
                pid = parseDecimalU64(args[i + 1]);
                created = parseDecimalU64(args[i + 2]);
            }
            if (pid && *pid <= 0xFFFFFFFFu && created) {
                f.parentPid = static_cast<uint32_t>(*pid);
                f.parentCreationTime = *created;
                writeLog(ctx, u"Argument: " + args[i + 1]);
                writeLog(ctx, u"Argument: " + args[i + 2]);
                i += 2;
            } else {
                f.handoffValid = false;
            }
        } else if (isSwitch(arg, u"-autostart")) {
            f.autostart = true;
        } else if (isSwitch(arg, u"-justupdate")) {
            f.justUpdate = true;
        } else if (isSwitch(arg, u"-debug")) {
            ctx.debugMode = true;
            openDebugLog(ctx);
        } else if (isSwitch(arg, u"-startintray")) {
            f.startInTray = true;
        } else if (isSwitch(arg, u"-writeprotected") || isSwitch(arg, u"-workdir") ||
                   isSwitch(arg, u"-key") || isSwitch(arg, u"-exename")) {
            if (i + 1 >= args.size()) return;  // a value switch at the end ends the scan
            const std::u16string& value = args[++i];
            writeLog(ctx, u"Argument: " + value);
            if (isSwitch(arg, u"-writeprotected")) {
                ctx.updateTo = value;
                for (char16_t& c : ctx.updateTo) {
                    if (c == u'/') c = u'\\';
                }
                f.writeProtected = true;
            } else if (isSwitch(arg, u"-workdir")) {
                ctx.customWorkingDir = value;
            } else if (isSwitch(arg, u"-key")) {
                ctx.customKey = value;
            } else {
                bool hasSeparator = value.find_first_of(u"\\/") != std::u16string::npos;
                ctx.exeName = hasSeparator ? std::u16string(kDefaultExeName) : value;
            }
        }
    }
}

// The switches passed on to the client. Values are quoted by the Windows
// rules, so that a quote or a trailing backslash in them cannot end the
// value early and add switches of its own.
std::u16string relaunchArguments(const Context& ctx, const RunFlags& f) {
    std::u16string args;
    if (f.autostart) args += u" -autostart";
    if (ctx.debugMode) args += u" -debug";
    if (f.startInTray) args += u" -startintray";
    if (!ctx.customWorkingDir.empty()) {
        args += u" -workdir " + quoteArgument(ctx.customWorkingDir, true);
    }
    if (!ctx.customKey.empty()) args += u" -key " + quoteArgument(ctx.customKey, true);
    return args;
}

void plainStart(Context& ctx, const std::u16string& relaunchArgs) {
    std::u16string file = ctx.updateTo + ctx.exeName;
    if (file.empty()) return;  // the command line could not be split: nothing to name
    std::optional<std::u16string_view> folder;
    if (!ctx.updateTo.empty()) folder = ctx.updateTo;
    ctx.os.shellExecute(file, u"-noupdate" + relaunchArgs, folder, kSwShowNormal);
}

void restartClient(Context& ctx, const RunFlags& f, const std::u16string& relaunchArgs) {
    if (f.justUpdate) {
        writeLog(ctx, u"Just updating, the parent relaunches..");
        return;
    }
    if (f.writeProtected) {
        writeLog(ctx, u"Trying to run un-elevated through the desktop shell..");
        bool launched = false;
        if (ctx.os.coInitialize() < 0) {
            writeLog(ctx, u"Error: Could not initialize COM");
        } else {
            std::u16string args = relaunchArgs.empty() ? u"" : relaunchArgs.substr(1);
            launched = runThroughDesktopShell(ctx, ctx.updateTo + ctx.exeName, args);
            if (launched) writeLog(ctx, u"Executed un-elevated through the desktop shell.");
            ctx.os.coUninitialize();
        }
        if (launched) return;
        // A direct start would hand the client the updater's raised rights.
        if (ctx.os.isElevated()) {
            writeLog(ctx, u"Error: the updater runs elevated; not starting the client directly.");
            return;
        }
    }
    plainStart(ctx, relaunchArgs);
}

}  // namespace

int32_t run(Context& ctx) {
    hardenDllSearch(ctx);
    installCrashFilter(ctx);

    RunFlags f;
    std::optional<std::vector<std::u16string>> args =
        ctx.os.commandLineToArgv(ctx.os.getCommandLine());
    if (!args || args->empty()) {
        writeLog(ctx, u"Error: No command line arguments!");
    } else {
        scanArguments(ctx, *args, f);
        if (ctx.exeName.empty()) ctx.exeName = kDefaultExeName;
        if (!f.handoffValid) {
            writeLog(ctx, u"Invalid update process arguments; continuing without process handoff.");
        }
        if (f.needUpdate) writeLog(ctx, u"Need to update!");
        if (f.autostart) writeLog(ctx, u"From autostart!");
        if (f.writeProtected) writeLog(ctx, u"Write Protected folder!");
        if (!ctx.customWorkingDir.empty()) {
            writeLog(ctx, u"Will pass custom working dir: " + ctx.customWorkingDir);
        }
        ctx.updaterName = (*args)[0];
        writeLog(ctx, u"Updater name is: " + ctx.updaterName);
        const size_t nameLength = std::char_traits<char16_t>::length(kUpdaterFileName);
        if (ctx.updaterName.size() <= nameLength) {
            writeLog(ctx, u"Error: short exe name!");
        } else if (!endsWithIgnoreAsciiCase(ctx.updaterName, kUpdaterFileName)) {
            writeLog(ctx, u"Error: bad exe name!");
        } else {
            ctx.updaterDir = ctx.updaterName.substr(0, ctx.updaterName.size() - nameLength);
            writeLog(ctx, u"Updater dir is: " + ctx.updaterDir);
            if (!f.writeProtected) ctx.updateTo = ctx.updaterDir;
            writeLog(ctx, u"Update to: " + ctx.updateTo);
            if (f.needUpdate && f.parentPid != 0 && f.handoffValid) {
                uint32_t err = waitForUpdateParent(ctx, f.parentPid, f.parentCreationTime);
                if (err != 0) {
                    writeLog(ctx, systemErrorText(ctx,
                                                  u"Could not finish closing Marvolen; continuing "
                                                  u"with copy retries.",
                                                  err));
                }
            }
            if (f.needUpdate && applyUpdate(ctx)) {
                f.updateSucceeded = true;
                updateUninstallEntry(ctx);
            }
            if (f.writeProtected) {
                bool deleted = ctx.os.deleteFile(u"mupdates\\temp\\mdata\\version") ||
                               ctx.os.deleteFile(u"mupdates\\ready\\mdata\\version");
                writeLog(ctx, deleted ? u"Version file deleted!"
                                      : u"Error: could not delete version file");
            }
        }
    }

    std::u16string relaunchArgs = relaunchArguments(ctx, f);
    writeLog(ctx, u"Result arguments: " + relaunchArgs);
    restartClient(ctx, f, relaunchArgs);
    writeLog(ctx, u"Closing log and quitting..");
    closeDebugLog(ctx);
    removeCrashFilter(ctx);
    return f.needUpdate && !f.updateSucceeded ? 1 : 0;
}

}  // namespace updater
