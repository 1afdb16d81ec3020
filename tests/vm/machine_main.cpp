// The main of a program of machine suites: the kernel and the initramfs to
// boot, then gtest's own options.
#include <gtest/gtest.h>

#include <cstdio>

#include "machine_suite.hpp"

namespace {

std::filesystem::path kernel;
std::filesystem::path initramfs;

}  // namespace

const std::filesystem::path& machine_kernel()
{
    return kernel;
}

const std::filesystem::path& machine_initramfs()
{
    return initramfs;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        (void)std::fprintf(stderr, "usage: %s KERNEL INITRAMFS [gtest options]\n", argv[0]);
        return 2;
    }
    kernel = argv[1];
    initramfs = argv[2];
    return RUN_ALL_TESTS();
}
