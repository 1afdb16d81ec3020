// Runs a program with the parallel-port driver failing every read of the
// data register (PPRDATA) with EIO, as a port that stops answering after it
// was claimed would; opening and claiming it (PPCLAIM) still go through. Run
// by root, without no_new_privs, so that a user's program can run below it.
//   fail-port-reads PROGRAM [ARGUMENT...]
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <linux/ppdev.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        (void)std::fputs("usage: fail-port-reads PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    // The request is an unsigned int: the argument's upper half is left unlooked at.
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr || seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 0) != 0 ||
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EIO), SCMP_SYS(ioctl), 1,
                         SCMP_A1_32(SCMP_CMP_EQ, PPRDATA)) != 0 ||
        seccomp_load(filter) != 0) {
        (void)std::fputs("fail-port-reads: cannot install the seccomp filter\n", stderr);
        return 2;
    }
    seccomp_release(filter);
    execv(argv[1], argv + 1);
    (void)std::fprintf(stderr, "fail-port-reads: cannot run %s: %s\n", argv[1],
                       std::strerror(errno));
    return 127;
}
