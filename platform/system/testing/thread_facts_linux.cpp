/*
 * Reads the calling thread's name and stack size through pthread calls and sets the sample error
 * for Linux.
 */
#include <pthread.h>

#include <cerrno>

#include "platform/system/testing/thread_facts.h"

namespace thread_facts {

Facts of_this_thread() {
    Facts facts;
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    facts.name = name;
    pthread_attr_t attr;
    // On failure the size stays 0; on success the attributes must be destroyed again.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &facts.stack_reserve);
        pthread_attr_destroy(&attr);
    }
    return facts;
}

const bool kWindows = false;
const int kSampleError = EAGAIN;
const char* const kSampleErrorText = "Resource temporarily unavailable";

}  // namespace thread_facts
