// A program built as the shipped ones are, that overruns a buffer on
// request: "stack" overwrites its own frame past a local array, "fortified"
// copies past a buffer through a fortified memcpy; "guard" prints the
// stack guard's value. Each overrun must end the process at once.
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" uintptr_t __stack_chk_guard;

namespace {

// A frame with an array, protected: the copy runs past it into the guard.
__attribute__((noinline)) int overrun_frame(const char* text, size_t length) {
    volatile char buffer[16];
    for (size_t i = 0; i < length; ++i) buffer[i] = text[i % 4];
    return buffer[0];
}

__attribute__((noinline)) int overrun_fortified(const char* text, size_t length) {
    char buffer[16];
    std::memcpy(buffer, text, length);
    return buffer[0];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    static const char text[256] = "abcd";
    const size_t past =
        16 + std::strlen(argv[1]) * 8;  // beyond the buffers, not known when compiling
    if (std::strcmp(argv[1], "stack") == 0) return overrun_frame(text, past);
    if (std::strcmp(argv[1], "fortified") == 0) return overrun_fortified(text, past);
    if (std::strcmp(argv[1], "guard") == 0) {
        std::printf("%08lx\n", static_cast<unsigned long>(__stack_chk_guard));
        return 0;
    }
    return 2;
}
