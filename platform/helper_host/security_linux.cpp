#include <sys/prctl.h>

#include <csignal>

#include "platform/helper_host/security.h"

namespace platform::helper_host {

bool no_new_privileges() {
    return ::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1;
}

bool dies_with_launcher() {
    int sig = 0;
    return ::prctl(PR_GET_PDEATHSIG, &sig, 0, 0, 0) == 0 && sig == SIGKILL;
}

// The client's confinement as simulated, except the two facts Linux has:
// without them the process is not confined as the client confines it.
void read_system_facts(SecurityState& state) {
    state = confined_facts();
    if (!no_new_privileges()) state.policies[13] &= ~uint64_t(0x1);
    if (!dies_with_launcher()) state.job_limit_flags &= ~uint32_t(0x2000);
}

}  // namespace platform::helper_host
