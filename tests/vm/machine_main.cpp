// The main of a program of machine suites: the kernel and the initramfs to
// boot, then gtest's own options.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "vm_suite.hpp"

namespace {

std::filesystem::path kernel;
std::filesystem::path initramfs;

}  // namespace

std::unique_ptr<TestMachine> boot_test_machine(const PcAdditions& additions)
{
    return std::make_unique<TestMachine>(kernel, initramfs, std::chrono::seconds(600), additions);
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
