#pragma once
// What the operating system itself reports about the calling thread, and a
// sample error code with its text, for the thread tests of either system.
#include <cstddef>
#include <string>

namespace thread_facts {

struct Facts {
    std::string name;          // UTF-8
    size_t stack_reserve = 0;  // bytes of address space reserved for the stack
};
Facts of_this_thread();

extern const bool kWindows;
extern const int kSampleError;
extern const char* const kSampleErrorText;  // part of the system's text for it

}  // namespace thread_facts
