#pragma once
// A stand-in client: a shell script that records its working folder and its
// arguments, one per line, next to itself in "client.out".
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/desktop/testing.h"

namespace updater::testing {

inline void writeClient(const std::string& path) {
    platform::desktop::testing::writeText(
        path,
        "#!/bin/sh\n"
        "out=\"$(dirname \"$0\")/client.out\"\n"
        "{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$out.tmp\"\n"
        "mv \"$out.tmp\" \"$out\"\n");
    chmod(path.c_str(), 0755);
}

// What the client recorded, once it has run (empty after a few seconds).
inline std::string clientRecord(const std::string& folder) {
    for (int i = 0; i < 500; ++i) {
        std::string out = platform::desktop::testing::readText(folder + "/client.out");
        if (!out.empty()) return out;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

}  // namespace updater::testing
