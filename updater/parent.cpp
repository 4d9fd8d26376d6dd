#include "updater/parent.h"

#include "platform/desktop/text.h"
#include "updater/log.h"

namespace updater {

using namespace desktop;

namespace {
constexpr uint32_t kWaitMilliseconds = 5000;
constexpr uint32_t kTerminatedExitCode = 1067;  // ERROR_PROCESS_ABORTED

struct ProcessHandle {
    Desktop& os;
    Handle handle = kNullHandle;
    ~ProcessHandle() {
        if (handle != kNullHandle) os.closeHandle(handle);
    }
};
}  // namespace

uint32_t waitForUpdateParent(Context& ctx, uint32_t processId, uint64_t creationTime) {
    Desktop& os = ctx.os;
    if (processId == 0 || creationTime == 0 || processId == os.getCurrentProcessId()) {
        return kErrorInvalidParameter;
    }
    writeLog(ctx, u"Waiting for update parent " + decimalText(processId) + u" (created " +
                      decimalU64(creationTime) + u").");

    ProcessHandle first{
        os, os.openProcess(kSynchronize | kProcessQueryLimitedInformation, false, processId)};
    if (first.handle == kNullHandle) {
        uint32_t err = os.getLastError();
        return err == kErrorInvalidParameter ? 0 : err;
    }
    uint64_t created = 0;
    if (!os.getProcessTimes(first.handle, &created)) return os.getLastError();
    if (created != creationTime) {
        writeLog(ctx, u"Update parent already exited; process id was reused.");
        return 0;
    }
    uint32_t wait = os.waitForSingleObject(first.handle, kWaitMilliseconds);
    if (wait == kWaitObject0) return 0;
    if (wait != kWaitTimeout) return os.getLastError();

    ProcessHandle second{
        os, os.openProcess(kProcessTerminate | kProcessQueryLimitedInformation, false, processId)};
    if (second.handle == kNullHandle) return os.getLastError();
    if (!os.getProcessTimes(second.handle, &created)) return os.getLastError();
    if (created != creationTime) return 0;

    writeLog(ctx, u"Update parent teardown timed out; terminating it.");
    if (os.terminateProcess(second.handle, kTerminatedExitCode)) {
        wait = os.waitForSingleObject(first.handle, kWaitMilliseconds);
        if (wait == kWaitObject0) return 0;
        if (wait == kWaitTimeout) return kErrorTimeout;
        return os.getLastError();
    }
    uint32_t terminateError = os.getLastError();
    wait = os.waitForSingleObject(first.handle, kWaitMilliseconds);
    return wait == kWaitObject0 ? 0 : terminateError;
}

}  // namespace updater
