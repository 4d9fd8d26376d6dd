#include "updater/log.h"

#include <cstdlib>
#include <vector>

#include "platform/desktop/text.h"

namespace updater {

using namespace desktop;

std::u16string decimalText(uint32_t n) {
    return decimalU64(n);
}

void openDebugLog(Context& ctx) {
    if (!ctx.debugMode || ctx.logFile != kNullHandle) return;
    if (!ctx.os.createDirectory(u"DebugLogs")) {
        uint32_t err = ctx.os.getLastError();
        if (err != 0 && err != kErrorAlreadyExists) {
            showUpdateError(ctx, u"Failed to create log directory", err);
            return;
        }
    }
    SystemTime t = ctx.os.getLocalTime();
    std::u16string name = u"DebugLogs\\" + decimalPadded(t.year, 4) + decimalPadded(t.month, 2) +
                          decimalPadded(t.day, 2) + u"_" + decimalPadded(t.hour, 2) +
                          decimalPadded(t.minute, 2) + decimalPadded(t.second, 2) + u"_upd.txt";
    Handle file =
        ctx.os.createFile(name, kGenericWrite, kFileShareRead | kFileShareWrite | kFileShareDelete,
                          kCreateAlways, kFileAttributeNormal);
    if (file == kInvalidHandle) {
        showUpdateError(ctx, u"Failed to create log file", ctx.os.getLastError());
        return;
    }
    ctx.logFile = file;
}

void writeLog(Context& ctx, std::u16string_view text) {
    if (ctx.logFile == kNullHandle) return;
    std::vector<uint8_t> bytes;
    bytes.reserve((text.size() + 1) * 2);
    auto put = [&](char16_t c) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    };
    for (char16_t c : text) put(c);
    put(u'\n');
    uint32_t written = 0;
    if (!ctx.os.writeFile(ctx.logFile, bytes.data(), static_cast<uint32_t>(bytes.size()),
                          &written)) {
        uint32_t err = ctx.os.getLastError();
        showUpdateError(ctx, u"Failed to write log entry '" + std::u16string(text) + u"'", err);
        closeDebugLog(ctx);
        return;
    }
    if (!ctx.os.flushFileBuffers(ctx.logFile)) {
        uint32_t err = ctx.os.getLastError();
        showUpdateError(ctx, u"Failed to flush log on entry '" + std::u16string(text) + u"'", err);
        closeDebugLog(ctx);
    }
}

void closeDebugLog(Context& ctx) {
    if (ctx.logFile == kNullHandle) return;
    ctx.os.closeHandle(ctx.logFile);
    ctx.logFile = kNullHandle;
}

std::u16string systemErrorText(Context& ctx, std::u16string_view text, uint32_t code) {
    std::optional<std::u16string> message = ctx.os.formatMessage(code);
    return std::u16string(text) + u"\nError code: " + decimalText(code) + u"\nError message: " +
           message.value_or(u"(Unknown error)");
}

void showUpdateError(Context& ctx, std::u16string_view text, uint32_t code) {
    ctx.os.messageBox(systemErrorText(ctx, text, code), u"Update error!", kMbOk | kMbIconError);
}

void fatalError(Context& ctx, std::u16string_view text, uint32_t code) {
    if (code == 0) code = ctx.os.getLastError();
    std::u16string body(text);
    if (code != 0) body += u"\n\nError Code: " + decimalText(code);
    ctx.os.messageBox(body, u"Fatal Error", kMbOk | kMbIconError);
    ctx.os.abortProcess();
    std::abort();  // abortProcess never returns
}

}  // namespace updater
