// Another program holding the parallel port, as a printer driver does during
// a job: claims it through DEVICE, says "held" on standard output, and keeps
// it for SECONDS, or until it is ended by a signal.
//   hold-port DEVICE SECONDS
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        (void)std::fputs("usage: hold-port DEVICE SECONDS\n", stderr);
        return 2;
    }
    const int device = open(argv[1], O_RDWR | O_CLOEXEC);
    if (device < 0 || ioctl(device, PPCLAIM) != 0) {
        (void)std::fprintf(stderr, "hold-port: cannot claim %s: %s\n", argv[1],
                           std::strerror(errno));
        return 1;
    }
    (void)std::puts("held");
    (void)std::fflush(stdout);
    (void)sleep(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
    // Closing releases the claim.
    close(device);
    return 0;
}
