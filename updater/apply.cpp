/*
 * Installs an unpacked update from a folder under mupdates over the program's own files. It first
 * walks the source tree and only collects the folders to make and the files to copy, so a tree
 * that cannot be listed or that would overwrite the updater is refused before any target is
 * touched. Then it creates the folders and copies the files, moving a target that is in use aside.
 * The context carries the paths, the version record and the system interface through all steps.
 * The update folders are cleared on success and on each failure, so a failed update has to be
 * fetched again.
 */
#include "updater/apply.h"

#include <utility>
#include <vector>

#include "platform/desktop/text.h"
#include "updater/log.h"

namespace updater {

using namespace desktop;

namespace {

// Its presence selects mupdates\temp as the source. It is also compared with paths built during
// the walk, so it must keep the same relative form and separators.
constexpr char16_t kMarkerPath[] = u"mupdates\\temp\\ready";
// With the pause below, one file is retried for 100 * 100 ms, about ten seconds, before the user
// is asked.
constexpr uint32_t kCopyAttempts = 100;
constexpr uint32_t kCopyPauseMilliseconds = 100;
constexpr int32_t kVersionNone = 0;
// A file with either end value stops after its first four bytes; no display text follows.
constexpr int32_t kVersionEndA = 0x7FFFFFFF;
constexpr int32_t kVersionEndB = 0x7FFFFFFE;

// False means that the file could not be opened, which includes a refused or locked file as well
// as an absent one.
bool opensForReading(Desktop& os, std::u16string_view path) {
    Handle h =
        os.createFile(path, kGenericRead, kFileShareRead, kOpenExisting, kFileAttributeNormal);
    if (h == kInvalidHandle) return false;
    os.closeHandle(h);
    return true;
}

// A read that succeeds but comes up short, as at the end of the file, counts as a failure.
bool readExactly(Desktop& os, Handle file, void* buffer, uint32_t size) {
    uint32_t read = 0;
    return os.readFile(file, buffer, size, &read) && read == size;
}

// Reads a 4-byte version, a 4-byte length and that many bytes of text: 07 00 00 00, 03 00 00 00,
// "1.2" gives version 7 and length 3. If the file cannot be opened the record stays as it was; if
// it is cut short or malformed, version becomes kVersionNone. The other fields are not reset then,
// so version must be tested first. Neither case stops the update.
void readVersionFile(Context& ctx, std::u16string_view path) {
    Desktop& os = ctx.os;
    Handle file =
        os.createFile(path, kGenericRead, kFileShareRead, kOpenExisting, kFileAttributeNormal);
    if (file == kInvalidHandle) {
        writeLog(ctx, u"Could not open version file to update registry :(");
        return;
    }
    UpdateVersionRecord& record = ctx.versionRecord;
    uint8_t word[4];
    // Reads whatever word holds at the time of the call, lowest byte first, so each use must
    // follow a successful read into word.
    auto little = [&] {
        return static_cast<uint32_t>(word[0]) | static_cast<uint32_t>(word[1]) << 8 |
               static_cast<uint32_t>(word[2]) << 16 | static_cast<uint32_t>(word[3]) << 24;
    };
    if (!readExactly(os, file, word, 4)) {
        record.version = kVersionNone;
    } else {
        record.version = static_cast<int32_t>(little());
        if (record.version != kVersionEndA && record.version != kVersionEndB) {
            if (!readExactly(os, file, word, 4)) {
                record.version = kVersionNone;
            } else {
                record.displayLength = little();
                // The length comes from the file and sizes the next read into displayVersion, so
                // it is bounded first: 63 is accepted, 64 is not.
                if (record.displayLength > 63) {
                    record.version = kVersionNone;
                } else if (!readExactly(os, file, record.displayVersion, record.displayLength)) {
                    record.version = kVersionNone;
                }
            }
        }
    }
    os.closeHandle(file);
    writeLog(ctx, u"Version file read.");
}

// The full form of a path, for comparing two names of one file: absolute,
// without "." and "..", with one kind of separator.
std::u16string canonicalPath(Desktop& os, std::u16string_view path) {
    std::u16string full;
    uint32_t n = os.getFullPathName(path, 32768, full);
    // On failure or an overlong result the path is returned as given, and the comparison then
    // rests on its spelling.
    if (n == 0 || n >= 32768) return std::u16string(path);
    return full;
}

// Always returns false so that callers can return its result. The caller passes err because the
// calls made here could change the system's last error.
bool failListing(Context& ctx, const char16_t* logLine, const char16_t* boxText, uint32_t err) {
    writeLog(ctx, logLine);
    showUpdateError(ctx, boxText, err);
    clearUpdateFolders(ctx);
    return false;
}

}  // namespace

// Returns true when the update was installed or there was no source folder, and false after a
// failure or when the user gives up.
bool applyUpdate(Context& ctx) {
    Desktop& os = ctx.os;
    writeLog(ctx, u"Update started..");

    std::u16string source = u"mupdates\\ready";
    std::u16string dataFolder = u"mupdates\\ready\\mdata";
    if (opensForReading(os, kMarkerPath)) {
        source = u"mupdates\\temp";
        dataFolder = u"mupdates\\temp\\mdata";
    }
    readVersionFile(ctx, dataFolder + u"\\version");

    const std::u16string updaterPath = canonicalPath(os, ctx.updaterName);
    // File names are appended directly to updateTo, so it has to end with a separator unless it is
    // empty.
    const std::u16string defaultTarget = ctx.updateTo + kDefaultExeName;
    // The length of the source prefix and its separator. For "mupdates\temp" it is 13 + 1 = 14, so
    // "mupdates\temp\lib\a.dll" leaves "lib\a.dll".
    const size_t skip = source.size() + 1;
    std::vector<std::u16string> queue{source};
    std::vector<std::u16string> folders;
    std::vector<std::pair<std::u16string, std::u16string>> copies;

    // The queue grows while it is walked, hence the index and the copy of the entry: push_back may
    // move the strings. Walking level by level also puts each parent in folders before its
    // children.
    for (size_t next = 0; next < queue.size(); ++next) {
        const std::u16string folder = queue[next];
        // The source root is shorter than skip and adds no target folder.
        if (folder.size() > skip) {
            std::u16string target = ctx.updateTo + folder.substr(skip) + u"\\";
            folders.push_back(target);
            writeLog(ctx, u"Parsing dir '" + target + u"' in update tree..");
        }
        FindData entry;
        Handle find = os.findFirstFile(folder + u"\\*", entry);
        if (find == kInvalidHandle) {
            uint32_t err = os.getLastError();
            // No source folder: nothing to update. A folder that vanished
            // after it was queued is a broken update, not an empty one.
            if (err == kErrorPathNotFound && next == 0) return true;
            return failListing(ctx, u"Error: failed to find update files :(",
                               u"Failed to find update files", err);
        }
        // The first entry came with findFirstFile, so the body runs before findNextFile. A
        // continue goes to the loop condition and so still moves to the next entry.
        do {
            std::u16string path = folder + u"\\" + entry.name;
            // Tested before the directory check, so the whole data folder stays out of the queue
            // and is not installed.
            if (path == dataFolder) {
                writeLog(ctx, u"Skipped 'mdata' path '" + path + u"'");
                continue;
            }
            if (entry.attributes & kFileAttributeDirectory) {
                // Queuing these would walk the same folders again without end.
                if (entry.name == u"." || entry.name == u"..") continue;
                queue.push_back(path);
                writeLog(ctx, u"Added dir '" + path + u"' in update tree..");
                continue;
            }
            std::u16string target = ctx.updateTo + path.substr(skip);
            // The updater must not overwrite itself, under any name of its file.
            auto isUpdater = [&](const std::u16string& t) {
                if (!equalsIgnoreAsciiCase(canonicalPath(os, t), updaterPath)) return false;
                writeLog(ctx, u"Error: bad update, has Updater.exe! '" + t + u"' equal '" +
                                  ctx.updaterName + u"'");
                // The caller returns from inside the listing when this matches, so the search
                // handle has to be closed here.
                os.findClose(find);
                clearUpdateFolders(ctx);
                return true;
            };
            if (isUpdater(target)) return false;
            // The update ships the client under its default name; an installation that uses
            // another name gets the file under that one.
            if (equalsIgnoreAsciiCase(target, defaultTarget) && ctx.exeName != kDefaultExeName) {
                std::u16string actual = ctx.updateTo + ctx.exeName;
                writeLog(ctx,
                         u"Target binary found: '" + target + u"', changing to '" + actual + u"'");
                target = actual;
                // "-exename Updater.exe" must not turn the client into the updater.
                if (isUpdater(target)) return false;
            }
            if (equalsIgnoreAsciiCase(path, kMarkerPath)) {
                writeLog(ctx, u"Skipped ready file '" + path + u"'");
            } else {
                writeLog(ctx, u"Added file '" + path + u"' to be copied to '" + target + u"'");
                copies.emplace_back(path, target);
            }
        } while (os.findNextFile(find, entry));
        // Read before findClose, which could replace it. This tells the normal end of a listing
        // from one that broke off and would leave files out.
        uint32_t err = os.getLastError();
        os.findClose(find);
        if (err != 0 && err != kErrorNoMoreFiles) {
            return failListing(ctx, u"Error: failed to find next update file :(",
                               u"Failed to find next update file", err);
        }
    }

    for (const std::u16string& folder : folders) {
        writeLog(ctx, u"Forcing dir '" + folder + u"'..");
        if (folder.empty() || os.createDirectory(folder)) continue;
        uint32_t err = os.getLastError();
        if (err == 0 || err == kErrorAlreadyExists) {
            writeLog(ctx, u"Already exists!");
            continue;
        }
        writeLog(ctx, u"Error: failed to create dir '" + folder + u"'..");
        showUpdateError(ctx, u"Failed to create directory", err);
        clearUpdateFolders(ctx);
        return false;
    }

    // The outer loop is the user's Retry, which starts a full new round for the same file; the
    // inner loop is the automatic retries.
    for (const auto& [from, to] : copies) {
        while (true) {
            writeLog(ctx, u"Copying file '" + from + u"' to '" + to + u"'..");
            bool copied = false;
            uint32_t err = 0;
            for (uint32_t attempt = 0; attempt < kCopyAttempts; ++attempt) {
                if (os.copyFile(from, to, false)) {
                    copied = true;
                    break;
                }
                err = os.getLastError();
                // Only a target in use is moved aside, and without waiting first. If that fails
                // too, the pause and the next attempt follow, and err still holds the copy's own
                // error for the message.
                if (err == kErrorSharingViolation && replaceTargetAside(ctx, from, to)) {
                    writeLog(ctx, u"Replaced the shared target aside: " + to);
                    copied = true;
                    break;
                }
                os.sleep(kCopyPauseMilliseconds);
            }
            if (copied) break;
            std::u16string text = systemErrorText(
                ctx, u"Failed to update Marvolen :(\nCould not copy:\n" + from + u"\nTo:\n" + to,
                err);
            writeLog(ctx, text);
            if (os.messageBox(text, u"Update error!", kMbRetryCancel | kMbIconError) != kIdRetry) {
                clearUpdateFolders(ctx);
                return false;
            }
        }
    }

    writeLog(ctx, u"Update succeed! Clearing folder..");
    clearUpdateFolders(ctx);
    return true;
}

// Puts a new file in the place of one that is in use, since Windows can often rename such a file
// though it cannot be overwritten. For "app.exe" the new content is first written in full to
// "app.exe.new"; then "app.exe" becomes "app.exe.old" and the new file takes its name. The
// target's name is thus missing only between the two renames. The return value tells whether the
// target is new, even if the old file stays.
bool replaceTargetAside(Context& ctx, std::u16string_view source, std::u16string_view target) {
    Desktop& os = ctx.os;
    std::u16string fresh = std::u16string(target) + u".new";
    std::u16string old = std::u16string(target) + u".old";
    // Removes what an earlier run may have left; the result does not matter, as there is usually
    // nothing to delete.
    os.deleteFile(fresh);
    if (!os.copyFile(source, fresh, false)) return false;
    os.deleteFile(old);
    if (!os.moveFileEx(target, old, kMoveFileReplaceExisting)) {
        os.deleteFile(fresh);
        return false;
    }
    if (!os.moveFileEx(fresh, target, 0)) {
        // The target's name is free at this point, so the old file is moved back to it.
        os.moveFileEx(old, target, 0);
        os.deleteFile(fresh);
        return false;
    }
    // Scheduling the deletion at restart takes an administrator (the system
    // keeps the list in the machine's part of the registry). When that is
    // refused the old file is deleted now instead: the process that holds it
    // opened it with delete sharing, so the system removes it once the last
    // handle is closed. Only when that fails too does it stay behind.
    if (!os.moveFileEx(old, std::nullopt, kMoveFileDelayUntilReboot)) {
        uint32_t err = os.getLastError();
        writeLog(ctx,
                 systemErrorText(
                     ctx, u"Could not schedule the deletion of '" + old + u"' at the next restart.",
                     err));
        if (os.deleteFile(old)) {
            writeLog(ctx, u"Deleted '" + old + u"' once it is closed.");
        } else {
            writeLog(ctx, systemErrorText(ctx, u"Could not delete '" + old + u"'; it stays.",
                                          os.getLastError()));
        }
    }
    return true;
}

void fullyClearPath(Context& ctx, std::u16string_view path) {
    // The shell takes a list ended by two NULs in a buffer of 8192 bytes.
    if (path.size() > 4094) {
        writeLog(ctx, u"Error: failed to clear path! :(");
        return;
    }
    writeLog(ctx, u"Fully clearing path '" + std::u16string(path) + u"'..");
    // A failure is only logged, so clearing never changes the result of the update.
    if (ctx.os.shFileOperationDelete({std::u16string(path)},
                                     kFofSilent | kFofNoConfirmation | kFofNoErrorUi) != 0) {
        writeLog(ctx, u"Error: failed to clear path! :(");
    }
}

void clearUpdateFolders(Context& ctx) {
    fullyClearPath(ctx, u"mupdates\\ready");
    fullyClearPath(ctx, u"mupdates\\temp");
    // Comes last because only an empty folder can be removed; anything else kept in mupdates makes
    // it stay.
    ctx.os.removeDirectory(u"mupdates");
}

}  // namespace updater
