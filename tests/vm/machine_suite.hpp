// One test machine for every case of a suite, in turn: booted before the
// first case and powered off after the last. A case that finds the machine
// no longer answering loses it, and the cases after it fail at once. The
// program's main (machine_main.cpp) takes the kernel and the initramfs:
//   PROGRAM KERNEL INITRAMFS [gtest options]
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "behaviours/behaviours.hpp"
#include "test_machine.hpp"

const std::filesystem::path& machine_kernel();
const std::filesystem::path& machine_initramfs();

// gtest's name for a case of a table: the case's own name.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        return behaviours::test_name(info.param.name);
    }
};

// Suite is the test class itself, deriving from MachineSuite<Suite, Case>:
// its `static std::unique_ptr<TestMachine> boot()` boots the machine and
// readies what its cases need; a suite derived from it may boot another way
// with boot_with. Case has a `name`.
template <typename Suite, typename Case>
class MachineSuite : public testing::TestWithParam<Case> {
public:
    static void SetUpTestSuite()
    {
        boot_with([] { return Suite::boot(); });
    }

    static void TearDownTestSuite()
    {
        if (machine == nullptr)
            return;
        try {
            EXPECT_EQ(machine->power_off(std::chrono::seconds(60)), 0)
                << "QEMU's exit status after the guest's power-off";
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        machine.reset();
    }

protected:
    // The machine for the suite's cases, from `boot`; a failure is kept for
    // the cases to report.
    template <typename Boot>
    static void boot_with(Boot boot)
    {
        try {
            machine = boot();
        } catch (const std::exception& error) {
            machine.reset();
            boot_failure = error.what();
        }
    }

    // The machine of the command line's files, its terminal's output to
    // `sink`, with `kernel_options` on the kernel's command line.
    static std::unique_ptr<TestMachine> start(TestMachine::TerminalSink sink,
                                              const std::string& kernel_options = "",
                                              const MachineHardware& hardware = {})
    {
        return std::make_unique<TestMachine>(machine_kernel(), machine_initramfs(),
                                             std::chrono::seconds(600), std::move(sink),
                                             kernel_options, hardware);
    }

    void SetUp() override
    {
        if (machine == nullptr)
            FAIL() << "the test machine did not boot: " << boot_failure;
    }

    // Plays case `c` with `play`, which throws when the machine is lost.
    template <typename Play>
    static void play_guarded(const Case& c, Play play)
    {
        try {
            play(c);
        } catch (const std::exception& error) {
            machine.reset();
            boot_failure = std::string("an earlier case lost it: ") + c.name;
            FAIL() << error.what();
        }
    }

    static inline std::unique_ptr<TestMachine> machine;
    static inline std::string boot_failure;
};
