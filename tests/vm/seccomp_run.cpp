// Runs a program under a seccomp filter that the case names:
//   no-ioperm      ioperm and iopl fail as on a kernel without them (ENOSYS),
//                  so that the program must find its port some other way;
//   failing-reads  the parallel-port driver fails every read of the data
//                  register (PPRDATA) with EIO, as a port that stops
//                  answering once claimed would; opening and claiming it
//                  (PPCLAIM) still go through;
//   failing-input-mode  the driver fails the turn of the claimed port's data
//                  lines to input mode (PPDATADIR) with EIO, as one that
//                  cannot turn them would; the claim still goes through.
// Run by root, as a container's runtime installs its filter: without
// no_new_privs, so that a program started below it still gains its file
// capability, and a user's program can run below it.
//   seccomp-run FILTER PROGRAM [ARGUMENT...]
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <linux/ppdev.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Adds the rules of the filter `name` to `filter`; false for an unknown name
// or a rule refused.
bool add_rules(scmp_filter_ctx filter, std::string_view name)
{
    if (name == "no-ioperm")
        return seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(ioperm), 0) == 0 &&
               seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(iopl), 0) == 0;
    // The request is an unsigned int: the argument's upper half is left unlooked at.
    if (name == "failing-reads")
        return seccomp_rule_add(filter, SCMP_ACT_ERRNO(EIO), SCMP_SYS(ioctl), 1,
                                SCMP_A1_32(SCMP_CMP_EQ, PPRDATA)) == 0;
    if (name == "failing-input-mode")
        return seccomp_rule_add(filter, SCMP_ACT_ERRNO(EIO), SCMP_SYS(ioctl), 1,
                                SCMP_A1_32(SCMP_CMP_EQ, PPDATADIR)) == 0;
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        (void)std::fputs(
            "usage: seccomp-run no-ioperm|failing-reads|failing-input-mode PROGRAM [ARGUMENT...]\n",
            stderr);
        return 2;
    }
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr || seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 0) != 0 ||
        !add_rules(filter, argv[1]) || seccomp_load(filter) != 0) {
        (void)std::fprintf(stderr, "seccomp-run: cannot install the filter %s\n", argv[1]);
        return 2;
    }
    seccomp_release(filter);
    execv(argv[2], argv + 2);
    (void)std::fprintf(stderr, "seccomp-run: cannot run %s: %s\n", argv[2], std::strerror(errno));
    return 127;
}
