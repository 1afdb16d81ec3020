// Another user's attempts to take a descriptor of a running process: through
// ptrace, pidfd_getfd and /proc/PID/fd/FD. Prints how each ended, as
// "ptrace=E pidfd-getfd=E proc-fd=E" with E an errno name, or "taken".
//   take-descriptor PID FD
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* ended(bool taken)
{
    return taken ? "taken" : strerrorname_np(errno);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        (void)std::fputs("usage: take-descriptor PID FD\n", stderr);
        return 2;
    }
    const auto pid = static_cast<pid_t>(std::strtol(argv[1], nullptr, 10));
    const auto fd = static_cast<int>(std::strtol(argv[2], nullptr, 10));

    const bool attached = ptrace(PTRACE_ATTACH, pid, nullptr, nullptr) == 0;
    (void)std::printf("ptrace=%s", ended(attached));
    if (attached) {
        (void)waitpid(pid, nullptr, 0);
        (void)ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    }

    const auto pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    const bool got = pidfd >= 0 && syscall(SYS_pidfd_getfd, pidfd, fd, 0) >= 0;
    (void)std::printf(" pidfd-getfd=%s", ended(got));

    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    const int opened = open(link.c_str(), O_RDWR | O_CLOEXEC);
    (void)std::printf(" proc-fd=%s\n", ended(opened >= 0));
    if (opened >= 0)
        close(opened);
    return 0;
}
