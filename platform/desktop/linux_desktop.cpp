/*
 * Carries out Win32-style desktop calls with Linux system calls, /proc and a DesktopState that
 * supplies the registry, preset failures and message box answers. Paths given by callers go
 * through hostPath before they reach the system. Open things live as Objects in objects_, found by
 * handle number and destroyed, with their descriptors, by the close call for their kind. Most
 * failures become Win32 codes in the thread's last error through fail, while registry and shell
 * calls return their code instead. Share modes are locks that createFile takes and that deleting
 * and renaming consult.
 */
#include "platform/desktop/linux_desktop.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <variant>

#include "platform/desktop/command_line.h"
#include "platform/desktop/shell_sim.h"
#include "platform/desktop/text.h"

namespace platform::desktop {
namespace {

// Each thread has its own code, as with the Win32 last error. Many successful calls leave it as it
// was, so it tells something only after a failure or after calls that set it on success too, such
// as createFile.
thread_local uint32_t tLastError = 0;

// Process descriptors through the system calls themselves: the C library's
// wrappers and their header are not the same in every release of it.
int openPidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u));
}

int signalPidfd(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0u));
}

// Share modes are kept as open-file-description locks on bytes far past any
// content: a shared lock on kAccessBase + i says "open with access i", one on
// kDenyBase + i says "open without sharing i" (i: 0 read, 1 write, 2 delete).
// Locks are advisory, so they never get in the way of reading or writing.
constexpr off_t kAccessBase = 0x7FFFFF00;
constexpr off_t kDenyBase = 0x7FFFFF08;
constexpr int kKinds = 3;

// Asks whether a write lock on the byte would be refused, which is so once another open file
// description holds even a shared one. Locks of the same description are not reported, so an open
// does not conflict with itself, but a second handle in this process counts as another.
bool othersHold(int fd, off_t offset) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = offset;
    probe.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
    return probe.l_type != F_UNLCK;
}

// The lock is shared, so several opens can hold the same byte. It belongs to the open file
// description, not to the process, so closing some unrelated descriptor of the same file does not
// drop it. It needs a descriptor that is open for reading.
bool holdShared(int fd, off_t offset) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Bit i stands for byte offset i in both lock groups, and shareAllows tests the share flags with
// the same bits. Read with delete gives 1 | 4 = 5, hence offsets 0 and 2.
uint32_t accessKinds(uint32_t access) {
    uint32_t kinds = 0;
    if (access & kGenericRead) kinds |= 1;
    if (access & kGenericWrite) kinds |= 2;
    if (access & kDeleteAccess) kinds |= 4;
    return kinds;
}

// Whether an open with these access kinds and share flags can coexist with
// every other open of the file.
bool shareAllows(int lockFd, uint32_t kinds, uint32_t share) {
    // Tests both directions: what this open wants against what others deny, then what it denies
    // against the access others already have. With kinds 1 and share 1, an existing writer is
    // found at kAccessBase + 1 and the open is refused, although nobody denied reading.
    for (int i = 0; i < kKinds; ++i) {
        if ((kinds & (1u << i)) && othersHold(lockFd, kDenyBase + i)) return false;
        if (!(share & (1u << i)) && othersHold(lockFd, kAccessBase + i)) return false;
    }
    return true;
}

// Takes the locks of an open, then checks for conflicts: two opens racing
// each other can both fail, but never both succeed.
bool acquireShare(int lockFd, uint32_t kinds, uint32_t share) {
    for (int i = 0; i < kKinds; ++i) {
        if (kinds & (1u << i)) holdShared(lockFd, kAccessBase + i);
        if (!(share & (1u << i))) holdShared(lockFd, kDenyBase + i);
    }
    return shareAllows(lockFd, kinds, share);
}

// Whether another open of the file forbids deleting or renaming it.
bool deleteDenied(const std::string& path) {
    // The new descriptor has its own description, so deny locks held by this process's own handles
    // are seen as well. With O_NOFOLLOW a symbolic link fails to open and is not judged by the
    // locks of the file it points to.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool denied = othersHold(fd, kDenyBase + 2);
    close(fd);
    return denied;
}

std::string parentOf(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path matters only for ENOENT, where Win32 tells a missing file from a missing folder by
// whether the parent is there. Callers that have only a descriptor pass an empty path. Callers
// that make other calls first must save errno, since those calls may overwrite it.
uint32_t errnoCode(int err, const std::string& path) {
    switch (err) {
        case 0:
            return kErrorSuccess;
        case ENOENT:
            return isDirectory(parentOf(path)) ? kErrorFileNotFound : kErrorPathNotFound;
        case ENOTDIR:
            return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
            return kErrorAccessDenied;
        case EEXIST:
            return kErrorAlreadyExists;
        case ENOTEMPTY:
            return kErrorDirNotEmpty;
        case EROFS:
            return kErrorWriteProtect;
        case ETXTBSY:
        case EBUSY:
            return kErrorSharingViolation;
        case ENOSPC:
            return kErrorDiskFull;
        case ENAMETOOLONG:
            return kErrorFilenameTooLong;
        case EMFILE:
        case ENFILE:
            return kErrorTooManyOpenFiles;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case EXDEV:
            return kErrorNotSameDevice;
        case EINVAL:
            return kErrorInvalidParameter;
        case EBADF:
            return kErrorInvalidHandle;
        default:
            return kErrorGenFailure;
    }
}

bool equalsIgnoreCaseUtf8(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Keeps one point of return: star is the latest asterisk, mark the place in the name where the
// text after it is tried. On a mismatch the asterisk takes one more character and matching resumes
// behind it. For *.txt against a.b.txt, the dot at 1 fits but b does not fit t, so mark moves to 2
// and then 3, where .txt matches to the end.
bool wildcardMatch(std::u16string_view pattern, std::u16string_view name) {
    size_t p = 0, n = 0, star = std::u16string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == u'?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = n;
        } else if (star != std::u16string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

uint64_t bootTimeSeconds() {
    std::ifstream in("/proc/stat");
    std::string word;
    while (in >> word) {
        if (word == "btime") {
            uint64_t t = 0;
            in >> t;
            return t;
        }
    }
    return 0;
}

// Windows file times count steps of 100 ns from the start of 1601; this is the distance to 1970,
// 11,644,473,600 seconds times 10,000,000.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

// Removes "." and ".." components; keeps the kind of the leading part (a
// root separator, or none) and a trailing separator. Separators become `sep`.
std::u16string collapse(std::u16string_view path, char16_t sep) {
    bool absolute = !path.empty() && (path[0] == u'\\' || path[0] == u'/');
    bool trailing = !path.empty() && (path.back() == u'\\' || path.back() == u'/');
    std::vector<std::u16string> parts;
    std::u16string cur;
    // Ends one component. Empty ones, from doubled separators, and single dots vanish, and a
    // double dot removes the component before it. With none left to remove, an absolute path drops
    // the double dot and a relative one keeps it, so a/../../b becomes a double dot followed by b.
    auto flush = [&] {
        if (cur == u"..") {
            if (!parts.empty() && parts.back() != u"..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(cur);
            }
        } else if (!cur.empty() && cur != u".") {
            parts.push_back(cur);
        }
        cur.clear();
    };
    for (char16_t c : path) {
        if (c == u'\\' || c == u'/') {
            flush();
        } else {
            cur.push_back(c);
        }
    }
    flush();
    std::u16string out;
    if (absolute) out.push_back(sep);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out.push_back(sep);
        out += parts[i];
    }
    if (trailing && !parts.empty()) out.push_back(sep);
    return out;
}

}  // namespace

// Finds the real spelling of a Windows-style path on a case-sensitive file system. Components are
// resolved from the left, each inside the folder found so far. An exact name wins; only if it is
// missing is the folder read for a name that differs in ASCII case, and the first hit is taken. A
// component without a match stays as written, so paths of files yet to be created work too.
std::string hostPath(std::u16string_view path) {
    std::string p = toUtf8(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    std::string out;
    size_t i = 0;
    if (!p.empty() && p[0] == '/') {
        out = "/";
        i = 1;
    }
    while (i <= p.size()) {
        size_t next = p.find('/', i);
        if (next == std::string::npos) next = p.size();
        std::string part = p.substr(i, next - i);
        if (!part.empty()) {
            std::string dir = out.empty() ? "." : out;
            std::string candidate = out + part;
            struct stat st {};
            if (part != "." && part != ".." && lstat(candidate.c_str(), &st) != 0) {
                if (DIR* d = opendir(dir.c_str())) {
                    while (dirent* e = readdir(d)) {
                        if (equalsIgnoreCaseUtf8(e->d_name, part)) {
                            candidate = out + e->d_name;
                            break;
                        }
                    }
                    closedir(d);
                }
            }
            out = candidate;
        }
        if (next < p.size()) out.push_back('/');
        i = next + 1;
    }
    return out;
}

// Gives the start time as a Windows file time: clock ticks since boot, turned into 100 ns steps
// and added to the boot time. At 100 ticks a second one tick is 100,000 steps, so 250 ticks add
// 25,000,000, or 2.5 seconds.
std::optional<uint64_t> processCreationTime(uint32_t processId) {
    std::ifstream in("/proc/" + std::to_string(processId) + "/stat");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself hold spaces and parentheses, so fields
    // can be counted only from the last closing one; close + 2 skips it and the space.
    size_t close = content.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(content.substr(close + 2));
    std::string field;
    // Fields after the name start at the third; the start time is the 22nd.
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field)) return std::nullopt;
    }
    uint64_t ticks = std::strtoull(field.c_str(), nullptr, 10);
    uint64_t hz = static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
    if (hz == 0) hz = 100;
    uint64_t boot = bootTimeSeconds();
    return kUnixEpochAsFileTime + boot * 10'000'000ull + ticks * (10'000'000ull / hz);
}

// ---------------------------------------------------------------- handles

struct FileObject {
    int fd = -1;
    // Carries the share locks. It equals fd when fd can read; otherwise it is normally a second,
    // read-only open of the same file.
    int lockFd = -1;
    uint32_t access = 0;
};
struct FindObject {
    std::vector<FindData> entries;
    size_t next = 0;
};
struct ProcessObject {
    int pidfd = -1;
    uint32_t pid = 0;
    uint32_t access = 0;
    uint64_t creationTime = 0;
};
struct KeyObject {
    // Only the path is kept, because the registry is loaded anew for each call and pointers into
    // it would not outlive that call.
    std::u16string path;
    uint32_t access = 0;
};

struct LinuxDesktop::Object {
    std::variant<FileObject, FindObject, ProcessObject, KeyObject> value;
    // Closing the descriptors also releases a file's share locks. lockFd may be the same number as
    // fd, and a second close could hit a descriptor that another thread has just opened.
    ~Object() {
        if (auto* f = std::get_if<FileObject>(&value)) {
            if (f->fd >= 0) ::close(f->fd);
            if (f->lockFd >= 0 && f->lockFd != f->fd) ::close(f->lockFd);
        } else if (auto* p = std::get_if<ProcessObject>(&value)) {
            if (p->pidfd >= 0) ::close(p->pidfd);
        }
    }
};

LinuxDesktop::LinuxDesktop(std::u16string commandLine, DesktopState state)
    : commandLine_(std::move(commandLine)), state_(std::move(state)) {}

LinuxDesktop::~LinuxDesktop() = default;

// Takes ownership of the object. Numbers go up by 4 and closed ones are not put back into use, so
// a stale handle finds no object instead of a newer one.
Handle LinuxDesktop::addObject(std::unique_ptr<Object> o) {
    Handle h = nextHandle_;
    nextHandle_ += 4;
    objects_[h] = std::move(o);
    return h;
}

LinuxDesktop::Object* LinuxDesktop::object(Handle handle) {
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second.get();
}

// Returns false so that bool methods can set the code and leave in one statement; methods with
// other results call it and then return their own failure value.
bool LinuxDesktop::fail(uint32_t code) {
    tLastError = code;
    return false;
}

// ---------------------------------------------------------------- errors

uint32_t LinuxDesktop::getLastError() {
    return tLastError;
}
void LinuxDesktop::setLastError(uint32_t code) {
    tLastError = code;
}

std::optional<std::u16string> LinuxDesktop::formatMessage(uint32_t code) {
    struct Message {
        uint32_t code;
        const char16_t* text;
    };
    static const Message messages[] = {
        {0, u"The operation completed successfully.\r\n"},
        {2, u"The system cannot find the file specified.\r\n"},
        {3, u"The system cannot find the path specified.\r\n"},
        {4, u"The system cannot open the file.\r\n"},
        {5, u"Access is denied.\r\n"},
        {6, u"The handle is invalid.\r\n"},
        {8, u"Not enough memory resources are available to process this command.\r\n"},
        {17, u"The system cannot move the file to a different disk drive.\r\n"},
        {18, u"There are no more files.\r\n"},
        {19, u"The media is write protected.\r\n"},
        {31, u"A device attached to the system is not functioning.\r\n"},
        {32,
         u"The process cannot access the file because it is being used by another "
         u"process.\r\n"},
        {80, u"The file exists.\r\n"},
        {87, u"The parameter is incorrect.\r\n"},
        {112, u"There is not enough space on the disk.\r\n"},
        {122, u"The data area passed to a system call is too small.\r\n"},
        {145, u"The directory is not empty.\r\n"},
        {183, u"Cannot create a file when that file already exists.\r\n"},
        {206, u"The filename or extension is too long.\r\n"},
        {234, u"More data is available.\r\n"},
        {267, u"The directory name is invalid.\r\n"},
        {1460, u"This operation returned because the timeout period expired.\r\n"},
        {0x80004002u, u"No such interface supported\r\n"},
        {0x80004005u, u"Unspecified error\r\n"},
        {0x80070005u, u"Access is denied.\r\n"},
        {0x8007000Eu,
         u"Not enough memory resources are available to complete this "
         u"operation.\r\n"},
        {0x80040154u, u"Class not registered\r\n"},
        {0x80080005u, u"Server execution failed\r\n"},
    };
    for (const Message& m : messages) {
        if (m.code == code) return std::u16string(m.text);
    }
    // Asking for an unknown code replaces the last error, so a caller that still needs the old one
    // must have saved it.
    tLastError = 317;  // ERROR_MR_MID_NOT_FOUND
    return std::nullopt;
}

// ---------------------------------------------------------------- libraries

Library LinuxDesktop::loadLibrary(std::u16string_view name) {
    std::string n = toUtf8(name);
    // A settings row of library, missing and a name makes that library fail to load. The rows are
    // checked before the built-in names, so they can hide those too. The returned 1 and 2 are the
    // values that hasProcedure compares with.
    for (const std::vector<std::string>& w : state_.settings()) {
        if (w.size() >= 3 && w[0] == "library" && w[1] == "missing" &&
            equalsIgnoreCaseUtf8(w[2], n)) {
            fail(126);  // ERROR_MOD_NOT_FOUND
            return 0;
        }
    }
    if (equalsIgnoreCaseUtf8(n, "kernel32.dll")) return 1;
    if (equalsIgnoreCaseUtf8(n, "dbghelp.dll")) return 2;
    fail(126);
    return 0;
}

bool LinuxDesktop::hasProcedure(Library library, std::string_view name) {
    bool known = (library == 1 && name == "SetDefaultDllDirectories") ||
                 (library == 2 && name == "MiniDumpWriteDump");
    if (!known || state_.hasSetting({"procedure", "missing", name})) return fail(127);
    return true;
}

bool LinuxDesktop::setDefaultDllDirectories(uint32_t) {
    if (auto code = state_.settingValue({"dll-directories", "fail"})) {
        return fail(code->empty() ? kErrorAccessDenied : static_cast<uint32_t>(std::stoul(*code)));
    }
    return true;
}

// bufferChars includes the terminating NUL. A path of 10 characters fits into 11 and returns 10.
// With 10, out gets the first 9 characters and the result equals the buffer size, which tells the
// caller to retry with a larger one.
uint32_t LinuxDesktop::getModuleFileName(uint32_t bufferChars, std::u16string& out) {
    char buffer[8192];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || bufferChars == 0) {
        fail(kErrorGenFailure);
        return 0;
    }
    std::u16string path = fromUtf8(std::string_view(buffer, static_cast<size_t>(n)));
    if (path.size() >= bufferChars) {
        out = path.substr(0, bufferChars - 1);
        fail(kErrorInsufficientBuffer);
        return bufferChars;
    }
    out = path;
    return static_cast<uint32_t>(path.size());
}

// ---------------------------------------------------------------- files

Handle LinuxDesktop::createFile(std::u16string_view path, uint32_t access, uint32_t share,
                                uint32_t disposition, uint32_t attributes) {
    std::string hp = hostPath(path);
    bool rd = access & kGenericRead, wr = access & kGenericWrite;
    int flags = O_CLOEXEC | (rd && wr ? O_RDWR : wr ? O_WRONLY : O_RDONLY);
    if (disposition == kCreateNew) flags |= O_CREAT | O_EXCL;
    if (disposition == kCreateAlways || disposition == kOpenAlways) flags |= O_CREAT;
    if (disposition < kCreateNew || disposition > kTruncateExisting) {
        fail(kErrorInvalidParameter);
        return kInvalidHandle;
    }
    struct stat before {};
    // Must be learned before the open, which may create the file: both the truncation and the last
    // error on success depend on it.
    bool existed = stat(hp.c_str(), &before) == 0;
    if (existed && S_ISDIR(before.st_mode)) {
        fail(kErrorAccessDenied);
        return kInvalidHandle;
    }
    if (existed && disposition == kCreateNew) {
        fail(kErrorFileExists);
        return kInvalidHandle;
    }
    mode_t mode = (attributes & kFileAttributeReadonly) ? 0444 : 0666;
    int fd = ::open(hp.c_str(), flags, mode);
    if (fd < 0) {
        int err = errno;
        // The file can appear between the stat above and this open. Creating a new file then
        // reports the same code as the earlier check, not the one errnoCode has for EEXIST.
        fail(err == EEXIST ? kErrorFileExists : errnoCode(err, hp));
        return kInvalidHandle;
    }
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    // Shared locks need a descriptor that can read, so a handle without read access opens the same
    // file once more through /proc, which does not depend on the path still leading there.
    int lockFd = rd ? fd : ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
    if (lockFd < 0) lockFd = fd;
    auto o = std::make_unique<Object>();
    o->value = FileObject{fd, lockFd, access};
    if (!acquireShare(lockFd, accessKinds(access), share)) {
        fail(kErrorSharingViolation);
        return kInvalidHandle;  // `o` closes both descriptors
    }
    // Truncation waits until the share check has passed, which is why O_TRUNC is not among the
    // flags: an open refused for sharing must leave the content as it was.
    if ((disposition == kCreateAlways && existed) || disposition == kTruncateExisting) {
        if (ftruncate(fd, 0) != 0) {
            fail(errnoCode(errno, hp));
            return kInvalidHandle;
        }
    }
    tLastError = (existed && (disposition == kCreateAlways || disposition == kOpenAlways))
                     ? kErrorAlreadyExists
                     : kErrorSuccess;
    return addObject(std::move(o));
}

// Reads on until the buffer is full or the file ends, since one system read may return less. The
// end of the file is a success with a smaller count, possibly 0, so callers must look at the count
// as well as the result.
bool LinuxDesktop::readFile(Handle file, void* buffer, uint32_t size, uint32_t* read) {
    Object* o = object(file);
    auto* f = o ? std::get_if<FileObject>(&o->value) : nullptr;
    if (read) *read = 0;
    if (!f) return fail(kErrorInvalidHandle);
    if (!(f->access & kGenericRead)) return fail(kErrorAccessDenied);
    uint32_t total = 0;
    while (total < size) {
        ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + total, size - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errnoCode(errno, ""));
        }
        if (n == 0) break;
        total += static_cast<uint32_t>(n);
    }
    if (read) *read = total;
    return true;
}

bool LinuxDesktop::writeFile(Handle file, const void* data, uint32_t size, uint32_t* written) {
    Object* o = object(file);
    auto* f = o ? std::get_if<FileObject>(&o->value) : nullptr;
    if (written) *written = 0;
    if (!f) return fail(kErrorInvalidHandle);
    if (!(f->access & kGenericWrite)) return fail(kErrorAccessDenied);
    uint32_t total = 0;
    while (total < size) {
        ssize_t n = ::write(f->fd, static_cast<const char*>(data) + total, size - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errnoCode(errno, ""));
        }
        total += static_cast<uint32_t>(n);
    }
    if (written) *written = total;
    return true;
}

bool LinuxDesktop::flushFileBuffers(Handle file) {
    Object* o = object(file);
    auto* f = o ? std::get_if<FileObject>(&o->value) : nullptr;
    if (!f) return fail(kErrorInvalidHandle);
    if (!(f->access & kGenericWrite)) return fail(kErrorAccessDenied);
    // EINVAL means that the descriptor, a pipe for example, does not support synchronizing; that
    // is not treated as a failure.
    if (fsync(f->fd) != 0 && errno != EINVAL) return fail(errnoCode(errno, ""));
    return true;
}

// Refuses search and registry handles, which have their own close calls, findClose and
// regCloseKey. Erasing the entry destroys the Object and thereby closes what it holds.
bool LinuxDesktop::closeHandle(Handle handle) {
    auto it = objects_.find(handle);
    if (it == objects_.end() || std::holds_alternative<FindObject>(it->second->value) ||
        std::holds_alternative<KeyObject>(it->second->value)) {
        return fail(kErrorInvalidHandle);
    }
    objects_.erase(it);
    return true;
}

Handle LinuxDesktop::findFirstFile(std::u16string_view pattern, FindData& data) {
    // The separator stays with the folder part, so \*.txt searches the root. A pattern that ends
    // in a separator leaves an empty name, which matches no entry and ends in kErrorFileNotFound.
    size_t sep = pattern.find_last_of(u"\\/");
    std::u16string dir =
        sep == std::u16string_view::npos ? u"." : std::u16string(pattern.substr(0, sep + 1));
    std::u16string name(sep == std::u16string_view::npos ? pattern : pattern.substr(sep + 1));
    std::string hd = hostPath(dir);
    DIR* d = opendir(hd.c_str());
    if (d == nullptr) {
        int err = errno;
        fail(err == ENOENT || err == ENOTDIR ? kErrorPathNotFound : errnoCode(err, hd));
        return kInvalidHandle;
    }
    auto find = std::make_unique<Object>();
    FindObject entries;
    // The folder is read to its end here, so a search is a snapshot: files added or removed later
    // do not change what findNextFile returns.
    while (dirent* e = readdir(d)) {
        std::u16string entry = fromUtf8(e->d_name);
        if (!wildcardMatch(name, entry)) continue;
        std::string full = hd + (hd.empty() || hd.back() == '/' ? "" : "/") + e->d_name;
        struct stat st {};
        uint32_t attributes = kFileAttributeNormal;
        if (stat(full.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                attributes = kFileAttributeDirectory;
            } else if (!(st.st_mode & 0222)) {
                attributes = kFileAttributeReadonly;
            }
        }
        entries.entries.push_back({attributes, std::move(entry)});
    }
    closedir(d);
    // NTFS lists "." and ".." first, then the names in upper-case order.
    auto rank = [](const std::u16string& n) { return n == u"." ? 0 : n == u".." ? 1 : 2; };
    std::sort(entries.entries.begin(), entries.entries.end(),
              [&](const FindData& a, const FindData& b) {
                  if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
                  std::u16string x = a.name, y = b.name;
                  for (char16_t& c : x) c = asciiLower(c);
                  for (char16_t& c : y) c = asciiLower(c);
                  // Names that differ only in case are ordered by their raw characters, so the
                  // result does not depend on the order in which readdir gives them.
                  return x != y ? x < y : a.name < b.name;
              });
    if (entries.entries.empty()) {
        fail(kErrorFileNotFound);
        return kInvalidHandle;
    }
    data = entries.entries[0];
    entries.next = 1;
    find->value = std::move(entries);
    tLastError = kErrorSuccess;
    return addObject(std::move(find));
}

bool LinuxDesktop::findNextFile(Handle handle, FindData& data) {
    Object* o = object(handle);
    auto* f = o ? std::get_if<FindObject>(&o->value) : nullptr;
    if (!f) return fail(kErrorInvalidHandle);
    if (f->next >= f->entries.size()) return fail(kErrorNoMoreFiles);
    data = f->entries[f->next++];
    return true;
}

bool LinuxDesktop::findClose(Handle handle) {
    auto it = objects_.find(handle);
    if (it == objects_.end() || !std::holds_alternative<FindObject>(it->second->value)) {
        return fail(kErrorInvalidHandle);
    }
    objects_.erase(it);
    return true;
}

bool LinuxDesktop::createDirectory(std::u16string_view path) {
    std::string hp = hostPath(path);
    if (mkdir(hp.c_str(), 0777) != 0) return fail(errnoCode(errno, hp));
    return true;
}

bool LinuxDesktop::copyFile(std::u16string_view source, std::u16string_view target,
                            bool failIfExists) {
    // Going through createFile makes the share modes apply: others may read the source meanwhile,
    // but no other handle may have the target open. Copying a file onto itself therefore fails,
    // since the source's read access conflicts with the target's share of 0 before anything is
    // truncated.
    Handle in = createFile(source, kGenericRead, kFileShareRead, kOpenExisting, 0);
    if (in == kInvalidHandle) return false;
    // Closes the handles on every way out, the target first. A close that succeeds leaves the last
    // error alone, so a code set by fail survives it.
    struct Closer {
        LinuxDesktop* d;
        Handle h;
        ~Closer() { d->closeHandle(h); }
    } closeIn{this, in};
    Handle out = createFile(target, kGenericWrite, 0, failIfExists ? kCreateNew : kCreateAlways,
                            kFileAttributeNormal);
    if (out == kInvalidHandle) return false;
    Closer closeOut{this, out};
    int from = std::get<FileObject>(object(in)->value).fd;
    int to = std::get<FileObject>(object(out)->value).fd;
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errnoCode(errno, ""));
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return fail(errnoCode(errno, ""));
            done += w;
        }
    }
    struct stat st {};
    if (fstat(from, &st) == 0) fchmod(to, st.st_mode & 07777);
    tLastError = kErrorSuccess;
    return true;
}

bool LinuxDesktop::moveFileEx(std::u16string_view source, std::optional<std::u16string_view> target,
                              uint32_t flags) {
    std::string hs = hostPath(source);
    // Without a target the call asks for deletion, and only the delayed form is allowed. The full
    // path is recorded, since a relative one depends on this process's current folder.
    if (!target) {
        if (!(flags & kMoveFileDelayUntilReboot)) return fail(kErrorInvalidParameter);
        // The system keeps the list in the machine's part of the registry,
        // which only an elevated token may write.
        if (!isElevated()) return fail(kErrorAccessDenied);
        std::u16string full;
        getFullPathName(source, 32768, full);
        state_.recordPendingDelete(full);
        return true;
    }
    struct stat st {};
    if (lstat(hs.c_str(), &st) != 0) return fail(errnoCode(errno, hs));
    if (!S_ISDIR(st.st_mode) && deleteDenied(hs)) return fail(kErrorSharingViolation);
    std::string ht = hostPath(*target);
    struct stat tst {};
    if (lstat(ht.c_str(), &tst) == 0) {
        // rename replaces an existing file without asking, so the replace flag has to be enforced
        // before it is called.
        if (!(flags & kMoveFileReplaceExisting)) return fail(kErrorAlreadyExists);
        if (S_ISDIR(tst.st_mode)) return fail(kErrorAccessDenied);
        if (deleteDenied(ht)) return fail(kErrorSharingViolation);
    }
    if (rename(hs.c_str(), ht.c_str()) != 0) return fail(errnoCode(errno, ht));
    return true;
}

bool LinuxDesktop::deleteFile(std::u16string_view path) {
    std::string hp = hostPath(path);
    struct stat st {};
    if (lstat(hp.c_str(), &st) != 0) return fail(errnoCode(errno, hp));
    if (S_ISDIR(st.st_mode)) return fail(kErrorAccessDenied);
    if (deleteDenied(hp)) return fail(kErrorSharingViolation);
    if (unlink(hp.c_str()) != 0) return fail(errnoCode(errno, hp));
    return true;
}

bool LinuxDesktop::removeDirectory(std::u16string_view path) {
    std::string hp = hostPath(path);
    if (rmdir(hp.c_str()) != 0) {
        int err = errno;
        return fail(err == ENOTDIR ? kErrorDirectory : errnoCode(err, hp));
    }
    return true;
}

namespace {
// Deletes a file or a folder tree; 0 or the Win32 error that stopped it.
uint32_t removeTree(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errnoCode(errno, path);
    if (S_ISDIR(st.st_mode)) {
        DIR* d = opendir(path.c_str());
        if (d == nullptr) return errnoCode(errno, path);
        // Names are collected and the folder is closed before descending, so entries are not
        // removed while readdir walks them and open folders do not pile up with the depth.
        std::vector<std::string> children;
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") children.push_back(path + "/" + n);
        }
        closedir(d);
        for (const std::string& c : children) {
            if (uint32_t err = removeTree(c)) return err;
        }
        if (rmdir(path.c_str()) != 0) return errnoCode(errno, path);
        return 0;
    }
    if (deleteDenied(path)) return kErrorSharingViolation;
    if (unlink(path.c_str()) != 0) return errnoCode(errno, path);
    return 0;
}
}  // namespace

int32_t LinuxDesktop::shFileOperationDelete(const std::vector<std::u16string>& paths, uint32_t) {
    if (paths.empty()) return static_cast<int32_t>(kErrorInvalidParameter);
    for (const std::u16string& p : paths) {
        // Slashes at the end are stripped because one of them would make lstat follow a link to
        // its folder, and removeTree would then empty that folder instead of removing the link.
        std::string hp = hostPath(p);
        while (hp.size() > 1 && hp.back() == '/') hp.pop_back();
        if (uint32_t err = removeTree(hp)) return static_cast<int32_t>(err);
    }
    return 0;
}

// Returns the length without the NUL on success, or the size needed with it when the buffer is too
// small, leaving out untouched. A result of 4 characters gives 5 for a bufferChars of 4, and 4 for
// a bufferChars of 5. A return of 0 is a failure.
uint32_t LinuxDesktop::getFullPathName(std::u16string_view path, uint32_t bufferChars,
                                       std::u16string& out) {
    if (path.empty()) {
        fail(kErrorInvalidParameter);
        return 0;
    }
    std::u16string full(path);
    if (full[0] != u'/' && full[0] != u'\\') {
        char cwd[8192];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            fail(errnoCode(errno, ""));
            return 0;
        }
        full = fromUtf8(cwd) + u"/" + full;
    }
    bool endsInDot = full.size() >= 2 && full.back() == u'.' &&
                     (full[full.size() - 2] == u'/' || full[full.size() - 2] == u'\\');
    std::u16string result = collapse(full, u'\\');
    // "C:\dir\." names the folder itself, without a separator at its end.
    if (endsInDot && result.size() > 1 && result.back() == u'\\') result.pop_back();
    if (result.size() + 1 > bufferChars) return static_cast<uint32_t>(result.size() + 1);
    out = result;
    return static_cast<uint32_t>(result.size());
}

// Works on the text alone, without the current folder or the disk. The limit of 260 leaves room
// for a NUL, so 259 characters still pass. A path that cancels itself out, such as a\.., becomes a
// single separator.
bool LinuxDesktop::pathCanonicalize(std::u16string_view path, std::u16string& out) {
    std::u16string result = collapse(path, u'\\');
    if (result.size() >= 260) return fail(kErrorInvalidParameter);
    if (result.empty() && !path.empty()) result = u"\\";
    out = result;
    return true;
}

// ---------------------------------------------------------------- processes

uint32_t LinuxDesktop::getCurrentProcessId() {
    return static_cast<uint32_t>(getpid());
}
uint32_t LinuxDesktop::getCurrentThreadId() {
    return static_cast<uint32_t>(gettid());
}

Handle LinuxDesktop::openProcess(uint32_t access, bool, uint32_t processId) {
    if (processId == 0) {
        fail(kErrorInvalidParameter);
        return kNullHandle;
    }
    // The descriptor is taken before anything is looked up by number, as it keeps meaning this
    // process even if the number is used again. An id without a process is reported as an invalid
    // parameter, as in Win32.
    int fd = openPidfd(static_cast<pid_t>(processId));
    if (fd < 0) {
        fail(errno == ESRCH ? kErrorInvalidParameter : errnoCode(errno, ""));
        return kNullHandle;
    }
    std::optional<uint64_t> created = processCreationTime(processId);
    // Signal 0 sends nothing and only tests the permission, so a missing right shows when opening
    // and not first in terminateProcess. Other errors pass: a process that has ended meanwhile can
    // still be waited for through its descriptor.
    if ((access & kProcessTerminate) && kill(static_cast<pid_t>(processId), 0) != 0 &&
        errno == EPERM) {
        ::close(fd);
        fail(kErrorAccessDenied);
        return kNullHandle;
    }
    auto o = std::make_unique<Object>();
    o->value = ProcessObject{fd, processId, access, created.value_or(0)};
    return addObject(std::move(o));
}

bool LinuxDesktop::getProcessTimes(Handle process, uint64_t* creationTime) {
    Object* o = object(process);
    auto* p = o ? std::get_if<ProcessObject>(&o->value) : nullptr;
    if (!p) return fail(kErrorInvalidHandle);
    if (!(p->access & kProcessQueryLimitedInformation)) return fail(kErrorAccessDenied);
    if (p->creationTime == 0) return fail(kErrorAccessDenied);
    *creationTime = p->creationTime;
    return true;
}

uint32_t LinuxDesktop::waitForSingleObject(Handle handle, uint32_t milliseconds) {
    Object* o = object(handle);
    auto* p = o ? std::get_if<ProcessObject>(&o->value) : nullptr;
    if (!p) {
        fail(kErrorInvalidHandle);
        return kWaitFailed;
    }
    if (!(p->access & kSynchronize)) {
        fail(kErrorAccessDenied);
        return kWaitFailed;
    }
    pollfd pfd{p->pidfd, POLLIN, 0};
    int timeout = milliseconds == 0xFFFFFFFFu ? -1 : static_cast<int>(milliseconds);
    while (true) {
        // A process descriptor becomes readable when the process ends, which also works for
        // processes that are not children of this one. Nothing is consumed, so waiting again on an
        // ended process succeeds at once.
        int r = poll(&pfd, 1, timeout);
        if (r > 0) return kWaitObject0;
        if (r == 0) return kWaitTimeout;
        if (errno != EINTR) {
            fail(errnoCode(errno, ""));
            return kWaitFailed;
        }
    }
}

// The signal goes through the descriptor, so it cannot reach a newer process with the same number.
// True means that the signal was accepted, not that the process is gone; wait on the handle for
// that.
bool LinuxDesktop::terminateProcess(Handle process, uint32_t) {
    Object* o = object(process);
    auto* p = o ? std::get_if<ProcessObject>(&o->value) : nullptr;
    if (!p) return fail(kErrorInvalidHandle);
    if (!(p->access & kProcessTerminate)) return fail(kErrorAccessDenied);
    // A Linux process cannot be given an exit code from outside: it ends by
    // SIGKILL.
    if (signalPidfd(p->pidfd, SIGKILL) != 0) {
        return fail(errno == ESRCH ? kErrorAccessDenied : errnoCode(errno, ""));
    }
    return true;
}

void LinuxDesktop::sleep(uint32_t milliseconds) {
    timespec ts{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1'000'000L};
    // A signal cuts the sleep short and leaves the remaining time in ts, so the loop sleeps only
    // what is missing.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

bool LinuxDesktop::isElevated() {
    return geteuid() != getuid() || state_.hasSetting({"token", "elevated"});
}

void LinuxDesktop::abortProcess() {
    std::_Exit(3);
}

// ---------------------------------------------------------------- command line

std::u16string LinuxDesktop::getCommandLine() {
    return commandLine_;
}

std::optional<std::vector<std::u16string>> LinuxDesktop::commandLineToArgv(
    std::u16string_view commandLine) {
    std::vector<std::u16string> args = splitCommandLine(commandLine);
    if (args.empty()) {
        std::u16string self;
        getModuleFileName(32768, self);
        args.push_back(self);
    }
    return args;
}

uint32_t LinuxDesktop::startDetached(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::string& directory) {
    // The pointers refer to program and args, which outlive their use here. The array is built
    // before the fork, because a child forked from a program with threads should call only
    // async-signal-safe functions until execv.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int report[2];
    // Reports a failed start. O_CLOEXEC closes the write end when execv succeeds, so the parent
    // then reads 0 bytes; when chdir or execv fails, the grandchild writes its errno and the
    // parent reads those 4 bytes.
    if (pipe2(report, O_CLOEXEC) != 0) return errnoCode(errno, "");
    pid_t child = fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return errnoCode(errno, "");
    }
    if (child == 0) {
        // The grandchild runs the program; the child ends at once, so the
        // program is adopted by init and never left as a zombie here.
        if (fork() == 0) {
            setsid();
            int err = 0;
            if (!directory.empty() && chdir(directory.c_str()) != 0) {
                err = errno;
            } else {
                execv(program.c_str(), argv.data());
                err = errno;
            }
            ssize_t ignored = ::write(report[1], &err, sizeof err);
            (void)ignored;
            _exit(127);
        }
        // With _exit the child neither runs the exit handlers it inherited nor writes the parent's
        // buffered output a second time.
        _exit(0);
    }
    ::close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    // Waits until the program has started or failed. The parent has already closed its own write
    // end, since with that open the read would never see the end of the pipe.
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof err)) return errnoCode(err, program);
    return 0;
}

// Keeps to the ShellExecute convention: a result above 32 means success, 42 here, and smaller ones
// are error codes. They are returned only, and the last error is not set.
intptr_t LinuxDesktop::shellExecute(std::u16string_view file, std::u16string_view parameters,
                                    std::optional<std::u16string_view> directory, int32_t) {
    std::string program = hostPath(file);
    std::string dir;
    if (directory && !directory->empty()) {
        dir = hostPath(*directory);
        if (!isDirectory(dir)) return kErrorPathNotFound;
    }
    struct stat st {};
    if (program.empty() || stat(program.c_str(), &st) != 0) return kErrorFileNotFound;
    std::vector<std::string> args;
    for (const std::u16string& a : splitArguments(parameters)) args.push_back(toUtf8(a));
    uint32_t err = startDetached(program, args, dir);
    if (err == 0) return 42;
    // Other failures become access denied, so that the result stays in the range read as an error;
    // a code such as 206 would look like success.
    return err == kErrorFileNotFound || err == kErrorPathNotFound ? err : kErrorAccessDenied;
}

// ---------------------------------------------------------------- clock, environment

SystemTime LinuxDesktop::getLocalTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    SystemTime t;
    t.year = static_cast<uint16_t>(local.tm_year + 1900);
    t.month = static_cast<uint16_t>(local.tm_mon + 1);
    t.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    t.day = static_cast<uint16_t>(local.tm_mday);
    t.hour = static_cast<uint16_t>(local.tm_hour);
    t.minute = static_cast<uint16_t>(local.tm_min);
    t.second = static_cast<uint16_t>(local.tm_sec);
    t.milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1'000'000);
    return t;
}

// A missing variable returns 0 and sets the last error. An empty one also returns 0 but leaves
// that code alone, so a caller must clear it beforehand to tell the two apart. A small buffer
// gives the size needed, NUL included.
uint32_t LinuxDesktop::getEnvironmentVariable(std::u16string_view name, uint32_t bufferChars,
                                              std::u16string& out) {
    const char* value = std::getenv(toUtf8(name).c_str());
    if (value == nullptr) {
        fail(203);  // ERROR_ENVVAR_NOT_FOUND
        return 0;
    }
    std::u16string v = fromUtf8(value);
    if (v.size() + 1 > bufferChars) return static_cast<uint32_t>(v.size() + 1);
    out = v;
    return static_cast<uint32_t>(v.size());
}

// Returns the full size with the NUL whether or not it fitted; out was written only if that is no
// more than bufferChars.
uint32_t LinuxDesktop::expandEnvironmentStrings(std::u16string_view text, uint32_t bufferChars,
                                                std::u16string& out) {
    std::u16string result;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'%') {
            size_t end = text.find(u'%', i + 1);
            if (end != std::u16string_view::npos && end > i + 1) {
                std::u16string name(text.substr(i + 1, end - i - 1));
                if (const char* v = std::getenv(toUtf8(name).c_str())) {
                    result += fromUtf8(v);
                    i = end + 1;
                    continue;
                }
                // An unknown variable stays as written, and its closing
                // percent sign may open the next one.
                result += text.substr(i, end - i);
                // Goes on at the closing sign: with only B set, to x, %A%B% first keeps %A, then
                // expands %B% and gives %Ax.
                i = end;
                continue;
            }
        }
        result.push_back(text[i++]);
    }
    if (result.size() + 1 <= bufferChars) out = result;
    return static_cast<uint32_t>(result.size() + 1);
}

// ---------------------------------------------------------------- registry

int32_t LinuxDesktop::regOpenKeyEx(uint32_t root, std::u16string_view subKey, uint32_t,
                                   uint32_t access, Handle* key) {
    if (root != kHkeyCurrentUser) return static_cast<int32_t>(kErrorInvalidHandle);
    std::u16string path = u"HKEY_CURRENT_USER\\" + std::u16string(subKey);
    std::vector<RegistryKey> keys = state_.loadRegistry();
    RegistryKey* k = DesktopState::findKey(keys, path);
    if (k == nullptr) return static_cast<int32_t>(kErrorFileNotFound);
    auto o = std::make_unique<Object>();
    o->value = KeyObject{k->path, access};
    *key = addObject(std::move(o));
    return 0;
}

int32_t LinuxDesktop::regQueryValueEx(Handle key, std::u16string_view name, uint32_t* type,
                                      uint8_t* data, uint32_t* size) {
    Object* o = object(key);
    auto* k = o ? std::get_if<KeyObject>(&o->value) : nullptr;
    if (!k) return static_cast<int32_t>(kErrorInvalidHandle);
    if (!(k->access & kKeyQueryValue)) return static_cast<int32_t>(kErrorAccessDenied);
    std::vector<RegistryKey> keys = state_.loadRegistry();
    RegistryKey* stored = DesktopState::findKey(keys, k->path);
    // The key was there when it was opened but has gone since, which shows because the registry is
    // loaded afresh here.
    if (stored == nullptr) return 1018;  // ERROR_KEY_DELETED
    const RegistryValue* v = stored->find(name);
    if (v == nullptr) return static_cast<int32_t>(kErrorFileNotFound);
    if (type) *type = v->type;
    uint32_t needed = static_cast<uint32_t>(v->data.size());
    // Without a size pointer only existence and type can be asked for, and a data buffer of
    // unknown room is refused. With a size but no data, the size needed is reported. With 4 bytes
    // of room for an 8-byte value, size becomes 8 and nothing is copied.
    if (size == nullptr) return data ? static_cast<int32_t>(kErrorInvalidParameter) : 0;
    if (data == nullptr) {
        *size = needed;
        return 0;
    }
    if (*size < needed) {
        *size = needed;
        return static_cast<int32_t>(kErrorMoreData);
    }
    std::copy(v->data.begin(), v->data.end(), data);
    *size = needed;
    return 0;
}

int32_t LinuxDesktop::regSetValueEx(Handle key, std::u16string_view name, uint32_t type,
                                    const uint8_t* data, uint32_t size) {
    Object* o = object(key);
    auto* k = o ? std::get_if<KeyObject>(&o->value) : nullptr;
    if (!k) return static_cast<int32_t>(kErrorInvalidHandle);
    if (!(k->access & kKeySetValue)) return static_cast<int32_t>(kErrorAccessDenied);
    std::vector<RegistryKey> keys = state_.loadRegistry();
    RegistryKey* stored = DesktopState::findKey(keys, k->path);
    if (stored == nullptr) return 1018;
    // Changes one value in the loaded copy, which reaches the state only through the save that
    // follows. data must hold size bytes.
    stored->set(name, type, std::vector<uint8_t>(data, data + size));
    state_.saveRegistry(keys);
    return 0;
}

int32_t LinuxDesktop::regCloseKey(Handle key) {
    auto it = objects_.find(key);
    if (it == objects_.end() || !std::holds_alternative<KeyObject>(it->second->value)) {
        return static_cast<int32_t>(kErrorInvalidHandle);
    }
    objects_.erase(it);
    return 0;
}

// ---------------------------------------------------------------- user interface

int32_t LinuxDesktop::messageBox(std::u16string_view text, std::u16string_view caption,
                                 uint32_t style) {
    // No window is shown: the answer comes from the state, and is taken first because the record
    // below includes it.
    int32_t answer = state_.takeAnswer(style);
    state_.recordMessageBox({std::u16string(caption), style, answer, std::u16string(text)});
    return answer;
}

// ---------------------------------------------------------------- automation strings

Bstr LinuxDesktop::sysAllocString(std::u16string_view text) {
    if (state_.hasSetting({"shell", "fail", "alloc-string"})) return nullptr;
    // Like a BSTR: the byte length stands before the text, a NUL after it.
    auto* block = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) + (text.size() + 1) * 2));
    if (block == nullptr) return nullptr;
    // For abc the block has 4 + (3 + 1) * 2 = 12 bytes and this length is 6, without the NUL.
    // Because it is stored, the text may contain NULs of its own.
    block[0] = static_cast<uint32_t>(text.size() * 2);
    auto* chars = reinterpret_cast<char16_t*>(block + 1);
    std::copy(text.begin(), text.end(), chars);
    chars[text.size()] = 0;
    // Points past the length, not at the start of the block, so it has to be released by
    // sysFreeString, which steps back first.
    return chars;
}

void LinuxDesktop::sysFreeString(Bstr text) {
    if (text != nullptr) std::free(reinterpret_cast<uint32_t*>(text) - 1);
}

// ---------------------------------------------------------------- crash handling

namespace {
ExceptionFilter gFilter = nullptr;
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The filter is called inside the signal handler, where the heap or a lock may have been caught
// halfway through a change, so it must do little. pointers lives in this stack frame and is valid
// only while the filter runs.
void onCrashSignal(int sig, siginfo_t* info, void* context) {
    ExceptionPointers pointers;
    pointers.code = static_cast<uint32_t>(sig);
    pointers.address = reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr);
    pointers.signalInfo = info;
    pointers.context = context;
    ExceptionFilter filter = gFilter;
    int32_t result = filter ? filter(&pointers) : kExceptionContinueSearch;
    // Returning from a fault runs the failed instruction again. The handler was reset on entry, so
    // a second fault ends the process instead of looping.
    if (result == -1) return;  // EXCEPTION_CONTINUE_EXECUTION
    // The default handling of the signal ends the process: the handler was
    // reset on entry, and the signal raised again is delivered on return.
    raise(sig);
}
}  // namespace

ExceptionFilter LinuxDesktop::setUnhandledExceptionFilter(ExceptionFilter filter) {
    // A null filter leaves the handlers installed; onCrashSignal then finds no filter and lets the
    // signal take its default course. Setting a filter anew also re-arms signals whose handler was
    // reset by an earlier crash.
    if (filter != nullptr) {
        struct sigaction action {};
        action.sa_sigaction = onCrashSignal;
        // Reset on entry, so that a fault inside the filter ends the process.
        action.sa_flags = SA_SIGINFO | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (int sig : kCrashSignals) sigaction(sig, &action, nullptr);
    }
    ExceptionFilter previous = gFilter;
    gFilter = filter;
    return previous;
}

bool LinuxDesktop::miniDumpWriteDump(uint32_t processId, Handle file, uint32_t dumpType,
                                     const MinidumpExceptionInformation* exception) {
    Object* o = object(file);
    auto* f = o ? std::get_if<FileObject>(&o->value) : nullptr;
    if (!f) return fail(kErrorInvalidHandle);
    if (!(f->access & kGenericWrite)) return fail(kErrorAccessDenied);
    // A small dump: the signature and version of a minidump header, then the
    // process, the thread, the dump type, the exception and its address.
    struct Header {
        char signature[4];
        uint32_t version;
        uint32_t processId;
        uint32_t threadId;
        uint32_t dumpType;
        uint32_t exceptionCode;
        uint64_t exceptionAddress;
    } header{{'M', 'D', 'M', 'P'}, 0xA793, processId, 0, dumpType, 0, 0};
    if (exception != nullptr) {
        header.threadId = exception->threadId;
        if (exception->exceptionPointers != nullptr) {
            header.exceptionCode = exception->exceptionPointers->code;
            header.exceptionAddress = exception->exceptionPointers->address;
        }
    }
    uint32_t written = 0;
    // Six fields of 4 bytes and one of 8 fill 32 bytes without padding, so the structure is
    // written as it stands, in the machine's byte order.
    return writeFile(file, &header, sizeof header, &written);
}

}  // namespace platform::desktop
