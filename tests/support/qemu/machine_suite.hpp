// One machine for every case of a suite, in turn: booted before the first
// case and switched off after the last. A boot that failed fails every case
// with its reason. A failed case that the cases after it build on has them
// not run, each saying why: one that lost the machine, or a step of a story
// that the suite tells (say, a package installed, then used, then removed).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <string>

// Base is testing::Test, or testing::TestWithParam<Case> for a table of cases.
template <typename Machine, typename Base = testing::Test>
class MachineSuite : public Base {
public:
    // A machine that powers itself off (its guest asked to) is checked to
    // end well; any other is switched off.
    static void TearDownTestSuite()
    {
        if constexpr (requires(Machine & m) { m.power_off(std::chrono::seconds(60)); }) {
            try {
                if (machine != nullptr) {
                    EXPECT_EQ(machine->power_off(std::chrono::seconds(60)), 0)
                        << "QEMU's exit status after the guest's power-off";
                }
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
            }
        }
        machine.reset();
    }

protected:
    // The machine for the suite's cases, from `boot`; a failure is kept for
    // the cases to report.
    template <typename Boot>
    static void boot_with(Boot boot)
    {
        // A machine of its own, whose cases start afresh.
        broken_by.clear();
        try {
            machine = boot();
        } catch (const std::exception& error) {
            machine.reset();
            boot_failure = error.what();
        }
    }

    void SetUp() override
    {
        if (!broken_by.empty())
            GTEST_SKIP() << "not run: " << broken_by;
        if (machine == nullptr)
            FAIL() << "the machine did not boot: " << boot_failure;
    }

    // The cases after this one do not run, and say `why`; the first reason
    // given is the one kept.
    static void skip_the_rest(const std::string& why)
    {
        if (broken_by.empty())
            broken_by = why;
    }

    // Plays `play`, which throws when the machine is lost: the cases after
    // it do not run.
    template <typename Play>
    static void play_guarded(Play play)
    {
        try {
            play();
        } catch (const std::exception& error) {
            machine.reset();
            skip_the_rest("the machine was lost in " + this_case());
            FAIL() << error.what();
        }
    }

    static inline std::unique_ptr<Machine> machine;

    static std::string this_case()
    {
        return testing::UnitTest::GetInstance()->current_test_info()->name();
    }

private:
    static inline std::string boot_failure;
    static inline std::string broken_by;
};
