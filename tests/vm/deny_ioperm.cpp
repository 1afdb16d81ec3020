// Runs a program with ioperm and iopl failing as on a kernel without them
// (ENOSYS), so that the program must find its port some other way. Run by
// root, as a container's runtime installs its filter: without no_new_privs,
// so that a program started below it still gains its file capability.
//   deny-ioperm PROGRAM [ARGUMENT...]
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <seccomp.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        (void)std::fputs("usage: deny-ioperm PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr || seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 0) != 0 ||
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(ioperm), 0) != 0 ||
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(iopl), 0) != 0 ||
        seccomp_load(filter) != 0) {
        (void)std::fputs("deny-ioperm: cannot install the seccomp filter\n", stderr);
        return 2;
    }
    seccomp_release(filter);
    execv(argv[1], argv + 1);
    (void)std::fprintf(stderr, "deny-ioperm: cannot run %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
