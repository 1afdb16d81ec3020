#include "privileges.hpp"

#include <cerrno>
#include <cstring>

#include <sys/capability.h>
#include <unistd.h>

#include "failure.hpp"

namespace privileges {

void drop_all()
{
    // The group first: once the user identity is gone, so is the right to change it.
    const gid_t real_group = getgid();
    if (setresgid(real_group, real_group, real_group) != 0)
        failure::fail("cannot give up the set-group-ID identity: %s", std::strerror(errno));
    const uid_t real_user = getuid();
    if (setresuid(real_user, real_user, real_user) != 0)
        failure::fail("cannot give up the set-user-ID identity: %s", std::strerror(errno));

    // An empty set: effective, permitted and inheritable all cleared, and the
    // ambient set with them, since it can hold nothing that is not permitted.
    cap_t no_capabilities = cap_init();
    if (no_capabilities == nullptr || cap_set_proc(no_capabilities) != 0)
        failure::fail("cannot give up the process capabilities: %s", std::strerror(errno));
    cap_free(no_capabilities);
}

}  // namespace privileges
