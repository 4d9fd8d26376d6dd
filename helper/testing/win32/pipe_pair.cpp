#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <set>

#include "helper/testing/pipe_pair.h"

namespace helper::testing {

namespace {

HANDLE as_handle(PipeEnd end) {
    return reinterpret_cast<HANDLE>(end);
}

std::atomic<uint32_t> g_pipe_serial{0};

// The ends that pipe_shutdown ended: a transfer on one fails, also one that
// started just after the shutdown cancelled the transfers then in progress.
std::mutex g_shut_lock;
std::set<PipeEnd> g_shut;
// Client ends that pipe_shutdown closed already.
std::set<PipeEnd> g_closed_early;

bool is_shut(PipeEnd end) {
    std::lock_guard<std::mutex> g(g_shut_lock);
    return g_shut.contains(end);
}

// One overlapped transfer waited for to its end, looking now and then
// whether the end was shut meanwhile.
bool transfer(PipeEnd end, bool for_write, uint8_t* buffer, DWORD length, DWORD* moved) {
    if (is_shut(end)) return false;
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr) return false;
    HANDLE pipe = as_handle(end);
    BOOL done = for_write ? WriteFile(pipe, buffer, length, nullptr, &overlapped)
                          : ReadFile(pipe, buffer, length, nullptr, &overlapped);
    if (done || GetLastError() == ERROR_IO_PENDING) {
        while (WaitForSingleObject(overlapped.hEvent, 50) == WAIT_TIMEOUT) {
            if (is_shut(end)) CancelIoEx(pipe, &overlapped);
        }
        done = GetOverlappedResult(pipe, &overlapped, moved, TRUE);
    }
    CloseHandle(overlapped.hEvent);
    return done != FALSE && !is_shut(end);
}

}  // namespace

const char* const kPipeKind =
    "its one argument is the client end of a named pipe; it may start no process";

PipePair open_pipe_pair() {
    wchar_t name[96];
    std::swprintf(name, 96, L"\\\\.\\pipe\\mwidget-test-%lu-%lu", GetCurrentProcessId(),
                  static_cast<unsigned long>(g_pipe_serial.fetch_add(1)));
    HANDLE server = CreateNamedPipeW(
        name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536,
        65536, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE) std::abort();
    HANDLE client = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (client == INVALID_HANDLE_VALUE) std::abort();
    // The client end's open has connected the instance already.
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ConnectNamedPipe(server, &overlapped) && GetLastError() != ERROR_PIPE_CONNECTED) {
        DWORD ignored = 0;
        if (GetLastError() != ERROR_IO_PENDING ||
            !GetOverlappedResult(server, &overlapped, &ignored, TRUE))
            std::abort();
    }
    CloseHandle(overlapped.hEvent);
    {
        // A value that named an end shut or closed before names a new end now.
        std::lock_guard<std::mutex> g(g_shut_lock);
        for (HANDLE fresh : {server, client}) {
            g_shut.erase(reinterpret_cast<PipeEnd>(fresh));
            g_closed_early.erase(reinterpret_cast<PipeEnd>(fresh));
        }
    }
    // The helper's end is the pipe's client end; the test client keeps the
    // server end.
    return PipePair{reinterpret_cast<PipeEnd>(client), reinterpret_cast<PipeEnd>(server)};
}

uint32_t pipe_read(PipeEnd end, uint8_t* buffer, uint32_t length) {
    DWORD got = 0;
    return transfer(end, false, buffer, length, &got) ? uint32_t(got) : 0;
}

bool pipe_write(PipeEnd end, const uint8_t* bytes, size_t length) {
    size_t done = 0;
    while (done < length) {
        const DWORD chunk = length - done > 0x100000 ? 0x100000 : DWORD(length - done);
        DWORD put = 0;
        if (!transfer(end, true, const_cast<uint8_t*>(bytes + done), chunk, &put) || put == 0)
            return false;
        done += put;
    }
    return true;
}

void pipe_finish_sending(PipeEnd end) {
    FlushFileBuffers(as_handle(end));  // until the helper has read every byte
    pipe_shutdown(end);
}

void pipe_shutdown(PipeEnd end) {
    {
        std::lock_guard<std::mutex> g(g_shut_lock);
        if (g_closed_early.contains(end)) return;
        g_shut.insert(end);
    }
    HANDLE pipe = as_handle(end);
    DWORD flags = 0;
    if (!GetNamedPipeInfo(pipe, &flags, nullptr, nullptr, nullptr)) return;
    if ((flags & PIPE_SERVER_END) != 0) {
        DisconnectNamedPipe(pipe);
        CancelIoEx(pipe, nullptr);
        return;
    }
    // The client end has no shutdown of its own: the server end reads what
    // is still buffered and then the end of the stream once the client's
    // handle is closed. A transfer in progress is cancelled first; later
    // ones see the end shut and do not start.
    CancelIoEx(pipe, nullptr);
    std::lock_guard<std::mutex> g(g_shut_lock);
    g_closed_early.insert(end);
    CloseHandle(pipe);
}

void pipe_close(PipeEnd end) {
    if (end == -1 || end == 0) return;
    std::lock_guard<std::mutex> g(g_shut_lock);
    if (!g_closed_early.erase(end)) CloseHandle(as_handle(end));
    g_shut.erase(end);  // the value may name another handle later
}

PipeEnd open_non_stream() {
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"mwf", 0, path) == 0)
        std::abort();
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) std::abort();
    return reinterpret_cast<PipeEnd>(file);
}

bool pipe_inherit(PipeEnd end, bool inherit) {
    return SetHandleInformation(as_handle(end), HANDLE_FLAG_INHERIT,
                                inherit ? HANDLE_FLAG_INHERIT : 0) != 0;
}

bool pipe_is_open(PipeEnd end) {
    {
        std::lock_guard<std::mutex> g(g_shut_lock);
        if (g_closed_early.contains(end)) return false;
    }
    DWORD flags = 0;
    return end != -1 && end != 0 && GetHandleInformation(as_handle(end), &flags) != 0;
}

}  // namespace helper::testing
