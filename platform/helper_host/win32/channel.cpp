#include "platform/helper_host/channel.h"

#include <windows.h>

#include <initializer_list>

namespace platform::helper_host {
namespace {

HANDLE as_handle(ChannelHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

bool present(ChannelHandle handle) {
    return handle != 0 && handle != -1;
}

// One overlapped transfer with `event`: started, and when it is pending,
// waited for together with the stop event and cancelled if the stop event
// came first. The count moved, or 0.
uint32_t transfer(ChannelHandle channel, bool for_write, uint8_t* buffer, uint32_t length,
                  ChannelHandle event, ChannelHandle stop) {
    HANDLE pipe = as_handle(channel);
    HANDLE io_event = as_handle(event);
    if (!ResetEvent(io_event)) return 0;
    OVERLAPPED overlapped{};
    overlapped.hEvent = io_event;
    const BOOL started = for_write ? WriteFile(pipe, buffer, length, nullptr, &overlapped)
                                   : ReadFile(pipe, buffer, length, nullptr, &overlapped);
    if (!started) {
        if (GetLastError() != ERROR_IO_PENDING) return 0;
        const HANDLE waits[2] = {as_handle(stop), io_event};
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (woke != WAIT_OBJECT_0 + 1) CancelIoEx(pipe, &overlapped);
    }
    DWORD moved = 0;
    if (!GetOverlappedResult(pipe, &overlapped, &moved, TRUE)) return 0;
    // A stop that came while the transfer finished still ends it.
    if (WaitForSingleObject(as_handle(stop), 0) == WAIT_OBJECT_0) return 0;
    return moved;
}

// Whether the handle was opened for overlapped I/O, as its file object's
// mode tells: a handle opened for synchronous I/O serializes its transfers,
// and a read on it waits for data whatever the stop event says. A mode that
// cannot be read counts as synchronous.
bool opened_for_overlapped_io(HANDLE handle) {
    struct IoStatus {
        ULONG_PTR status;
        ULONG_PTR information;
    };
    using QueryFn = LONG(NTAPI*)(HANDLE, IoStatus*, void*, ULONG, ULONG);
    static const auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    constexpr ULONG kFileModeInformation = 16;
    constexpr ULONG kSynchronousIo = 0x10 | 0x20;  // FILE_SYNCHRONOUS_IO_ALERT, _NONALERT
    if (query == nullptr) return false;
    IoStatus io{};
    ULONG mode = 0;
    if (query(handle, &io, &mode, sizeof mode, kFileModeInformation) < 0) return false;
    return (mode & kSynchronousIo) == 0;
}

}  // namespace

ChannelKind classify_channel(int64_t value) {
    if (value <= 0 || value > 0xFFFFFFFFll) return ChannelKind::not_open;
    HANDLE handle = reinterpret_cast<HANDLE>(uintptr_t(value));
    DWORD flags = 0;
    if (!GetHandleInformation(handle, &flags)) return ChannelKind::not_open;
    if (GetFileType(handle) != FILE_TYPE_PIPE) return ChannelKind::not_socket;
    DWORD pipe_flags = 0;
    if (!GetNamedPipeInfo(handle, &pipe_flags, nullptr, nullptr, nullptr))
        return ChannelKind::not_socket;
    if ((pipe_flags & PIPE_SERVER_END) != 0) return ChannelKind::listening;
    if ((pipe_flags & PIPE_TYPE_MESSAGE) != 0) return ChannelKind::not_stream;
    return opened_for_overlapped_io(handle) ? ChannelKind::connected_stream
                                            : ChannelKind::synchronous;
}

bool clear_inherit(ChannelHandle handle) {
    return SetHandleInformation(as_handle(handle), HANDLE_FLAG_INHERIT, 0) != 0;
}

bool is_inheritable(ChannelHandle handle) {
    DWORD flags = 0;
    return GetHandleInformation(as_handle(handle), &flags) && (flags & HANDLE_FLAG_INHERIT) != 0;
}

void close_descriptor(ChannelHandle handle) {
    if (present(handle)) CloseHandle(as_handle(handle));
}

ChannelEvents::~ChannelEvents() {
    close_descriptor(write_);
    close_descriptor(read_);
    close_descriptor(stop_);
}

bool ChannelEvents::create() {
    for (ChannelHandle* event : {&stop_, &read_, &write_}) {
        HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (made == nullptr) return false;
        *event = reinterpret_cast<ChannelHandle>(made);
    }
    return true;
}

bool ChannelEvents::signal_stop() {
    return SetEvent(as_handle(stop_)) != 0;
}

uint32_t read_channel(ChannelHandle handle, uint8_t* buffer, uint32_t length,
                      ChannelEvents& events) {
    return transfer(handle, false, buffer, length, events.read_, events.stop_);
}

uint32_t write_channel(ChannelHandle handle, const uint8_t* bytes, uint32_t length,
                       ChannelEvents& events) {
    return transfer(handle, true, const_cast<uint8_t*>(bytes), length, events.write_, events.stop_);
}

}  // namespace platform::helper_host
