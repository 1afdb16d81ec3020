// What the test machine's suites share: the machine booted from the files on
// the program's command line (machine_main.cpp), and their cases' names.
//   PROGRAM KERNEL INITRAMFS [gtest options]
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "behaviours/behaviours.hpp"
#include "test_machine.hpp"

// The test machine, booted with `additions`; its whole run ends within ten
// minutes.
std::unique_ptr<TestMachine> boot_test_machine(const PcAdditions& additions = {});

// gtest's name for a case of a table: the case's own name.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        return behaviours::test_name(info.param.name);
    }
};
