#include "platform/system/fatal.h"

#include <windows.h>

namespace platform {

void write_stderr(std::string_view text) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        DWORD put = 0;
        const DWORD chunk = left > 0x10000 ? 0x10000 : DWORD(left);
        if (!WriteFile(err, p, chunk, &put, nullptr) || put == 0) return;
        p += put;
        left -= put;
    }
}

void fast_fail(unsigned code) {
    // The fast-fail trap ends the process at once with STATUS_STACK_BUFFER_OVERRUN
    // and `code` as its sub-code, past every handler.
    __asm__ __volatile__("int $0x29" : : "c"(code) : "memory");
    TerminateProcess(GetCurrentProcess(), 0xC0000409u);
    __builtin_unreachable();
}

}  // namespace platform
