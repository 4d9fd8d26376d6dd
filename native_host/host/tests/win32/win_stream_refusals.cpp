// Handles that are no client end of a byte-mode pipe, refused at adoption.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "native_host/host/win_stream.h"

namespace {

using Platform::WidgetHelper::adopt_channel;

// GetHandleInformation fails for a handle that is no longer open in this process, so a zero result
// shows that adopt_channel closed it.
bool is_open(HANDLE h) {
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) != 0;
}

// Decimal digits without sign or leading zero, the one form that adopt_channel's parser accepts.
std::string number(HANDLE h) {
    return std::to_string(reinterpret_cast<uintptr_t>(h));
}

// A pipe instance of the given mode and the client end opened on it, by
// default for overlapped I/O.
struct NamedPipe {
    HANDLE server = INVALID_HANDLE_VALUE, client = INVALID_HANDLE_VALUE;
    // The server end is created first, because CreateFileW can only open a pipe name that already
    // has an instance. There is no destructor: adopt_channel closes one of the two ends, and each
    // test closes the other itself.
    NamedPipe(const wchar_t* name, DWORD mode, DWORD client_flags = FILE_FLAG_OVERLAPPED) {
        server = CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, mode, 1, 4096,
                                  4096, 0, nullptr);
        client = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             client_flags, nullptr);
    }
};

TEST(AdoptChannel, HandlesThatAreNoConnectedStreamAreRefusedAndClosed) {
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    ASSERT_NE(GetTempFileNameW(folder, L"mwa", 0, path), 0u);
    // GetTempFileNameW has already created the file, so OPEN_EXISTING finds it. With
    // FILE_FLAG_DELETE_ON_CLOSE the refusal that closes the handle also removes the file from the
    // disk.
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The client end is opened overlapped by default, so this case is not refused for synchronous
    // I/O.
    NamedPipe message(L"\\\\.\\pipe\\mwidget-adopt-message",
                      PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT);
    NamedPipe bytes(L"\\\\.\\pipe\\mwidget-adopt-bytes", PIPE_TYPE_BYTE | PIPE_WAIT);
    ASSERT_NE(message.client, INVALID_HANDLE_VALUE);
    ASSERT_NE(bytes.server, INVALID_HANDLE_VALUE);
    struct Case {
        const char* what;
        HANDLE handle;
    };
    const Case cases[] = {{"a file", file},
                          {"an event", event},
                          {"a message-mode pipe", message.client},
                          {"the server end of a pipe", bytes.server}};
    for (const Case& c : cases) {
        EXPECT_EQ(adopt_channel(number(c.handle)), nullptr) << c.what;
        EXPECT_FALSE(is_open(c.handle)) << c.what << " was left open";
    }
    // The handles in the case list were closed by their refusals, so only the opposite pipe ends
    // are left to close here.
    CloseHandle(message.server);
    CloseHandle(bytes.client);
}

// A client end opened without FILE_FLAG_OVERLAPPED: every read on it would
// wait for the client whatever the stop event says, so it is refused, with
// its reason, and closed.
TEST(AdoptChannel, APipeOpenedForSynchronousIoIsRefusedWithItsReason) {
    struct Case {
        const char* what;
        DWORD flags;
        bool adopted;
    };
    // The two cases differ in the open flag alone, so the outcome can only come from that flag.
    const Case cases[] = {{"opened for synchronous I/O", 0, false},
                          {"opened overlapped", FILE_FLAG_OVERLAPPED, true}};
    for (const Case& c : cases) {
        // Both passes use the same name, and the pipe allows a single instance. Each pass must
        // therefore close both ends before the next one creates the pipe again.
        NamedPipe pipe(L"\\\\.\\pipe\\mwidget-adopt-synchronous", PIPE_TYPE_BYTE | PIPE_WAIT,
                       c.flags);
        ASSERT_NE(pipe.client, INVALID_HANDLE_VALUE) << c.what;
        std::string refusal;
        // The two-argument form is used to see the reason: a success clears the text, a refusal
        // leaves one of the fixed messages in it.
        auto stream = adopt_channel(number(pipe.client), refusal);
        EXPECT_EQ(stream != nullptr, c.adopted) << c.what;
        EXPECT_EQ(refusal,
                  c.adopted ? "" : std::string(Platform::WidgetHelper::kSynchronousChannelRefused))
            << c.what;
        if (!c.adopted) {
            EXPECT_FALSE(is_open(pipe.client)) << c.what << " was left open";
        }
        // Destroying an adopted stream closes the client end; after a refusal the pointer is null
        // and this does nothing.
        stream.reset();
        CloseHandle(pipe.server);
    }
}

}  // namespace
