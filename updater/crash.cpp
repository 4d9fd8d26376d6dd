#include "updater/crash.h"

#include "platform/desktop/text.h"
#include "updater/log.h"

namespace updater {

using namespace desktop;

namespace {

// The run whose process the filter guards; the filter is a plain function.
Context* gCrashContext = nullptr;

constexpr uint32_t kPathChars = 2600;
constexpr char16_t kProgramBaseName[] = u"Updater";
constexpr char16_t kUpdaterVersion[] = u"0.1.0";
constexpr char16_t kProductFolder[] = u"Marvolen Desktop";

bool makeFolder(Desktop& os, const std::u16string& path) {
    return os.createDirectory(path) || os.getLastError() == kErrorAlreadyExists;
}

bool usable(Handle h) {
    return h != kNullHandle && h != kInvalidHandle;
}

}  // namespace

void installCrashFilter(Context& ctx) {
    gCrashContext = &ctx;
    ExceptionFilter previous = ctx.os.setUnhandledExceptionFilter(crashFilter);
    // Chaining to itself would call the filter without end.
    ctx.previousFilter = previous == crashFilter ? nullptr : previous;
}

void removeCrashFilter(Context& ctx) {
    if (gCrashContext != &ctx) return;
    ctx.os.setUnhandledExceptionFilter(ctx.previousFilter);
    gCrashContext = nullptr;
}

int32_t crashFilter(ExceptionPointers* pointers) {
    Context* ctx = gCrashContext;
    if (ctx == nullptr) return kExceptionContinueSearch;
    writeCrashDump(*ctx, pointers);
    if (ctx->previousFilter != nullptr) return ctx->previousFilter(pointers);
    return kExceptionContinueSearch;
}

Handle openDumpFile(Context& ctx, std::u16string_view base) {
    Desktop& os = ctx.os;
    std::u16string folder(base);
    if (!makeFolder(os, folder + u"mdata\\")) return kNullHandle;
    if (!makeFolder(os, folder + u"dumps\\")) return kNullHandle;
    SystemTime t = os.getLocalTime();
    uint32_t thread = os.getCurrentThreadId();
    uint32_t process = os.getCurrentProcessId();
    std::u16string name = folder + u"dumps\\" + kProgramBaseName + u"-" + kUpdaterVersion + u"-" +
                          decimalPadded(t.year, 4) + decimalPadded(t.month, 2) +
                          decimalPadded(t.day, 2) + u"-" + decimalPadded(t.hour, 2) +
                          decimalPadded(t.minute, 2) + decimalPadded(t.second, 2) + u"-" +
                          decimalU64(process) + u"-" + decimalU64(thread) + u".dmp";
    return os.createFile(name, kGenericRead | kGenericWrite, kFileShareRead | kFileShareWrite,
                         kCreateAlways, 0);
}

void writeCrashDump(Context& ctx, ExceptionPointers* pointers) {
    Desktop& os = ctx.os;
    closeDebugLog(ctx);
    Library dbghelp = os.loadLibrary(u"DBGHELP.DLL");
    if (dbghelp == 0 || !os.hasProcedure(dbghelp, "MiniDumpWriteDump")) return;
    std::u16string path;
    uint32_t n = os.getModuleFileName(kPathChars, path);
    if (n == 0) return;

    // A path that does not fit the buffer is no base for the dump.
    Handle file = kNullHandle;
    if (n < kPathChars && endsWithIgnoreAsciiCase(path, kUpdaterFileName)) {
        path.resize(path.size() - std::char_traits<char16_t>::length(kUpdaterFileName));
        file = openDumpFile(ctx, path);
    }
    if (!usable(file)) {
        std::u16string appData;
        n = os.getEnvironmentVariable(u"APPDATA", kPathChars, appData);
        if (n == 0 || n >= kPathChars) return;
        file = openDumpFile(ctx, appData + u"\\" + kProductFolder + u"\\");
        if (!usable(file)) return;
    }
    MinidumpExceptionInformation info;
    info.threadId = os.getCurrentThreadId();
    info.exceptionPointers = pointers;
    info.clientPointers = true;
    // The file stays open until the process ends.
    os.miniDumpWriteDump(os.getCurrentProcessId(), file, kMiniDumpWithDataSegs, &info);
}

}  // namespace updater
