// The cause a refused port is put down to, for every combination that tells
// the causes apart, and the advice each cause ends its line with.
#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "behaviours/behaviours.hpp"
#include "port_refusal.hpp"

namespace {

using port_refusal::Cause;

constexpr const char* no_lockdown = "[none] integrity confidentiality\n";
constexpr const char* integrity = "none [integrity] confidentiality\n";
constexpr const char* confidentiality = "none integrity [confidentiality]\n";

struct RefusalCase {
    const char* name;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    port_refusal::Facts facts;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    Cause cause;
};

// Facts: ioperm's errno, /dev/port's errno, the lockdown file, root, CAP_SYS_RAWIO.
// Built at its first use rather than before main, where a throw could not be caught.
const std::vector<RefusalCase>& refusal_cases()
{
    static const std::vector<RefusalCase> all = {
        {"a kernel without ioperm and without /dev/port, as root",
         {ENOSYS, ENOENT, "", true, true},
         Cause::no_port_access},
        {"a kernel without ioperm and without /dev/port, as a user",
         {ENOSYS, ENOENT, no_lockdown, false, false},
         Cause::no_port_access},
        {"a kernel without either, even locked down",
         {ENOSYS, ENOENT, integrity, true, true},
         Cause::no_port_access},
        {"lockdown integrity, as root", {EPERM, EPERM, integrity, true, true}, Cause::locked_down},
        {"lockdown confidentiality, as root",
         {EPERM, EPERM, confidentiality, true, true},
         Cause::locked_down},
        {"lockdown, as a user", {EPERM, EACCES, integrity, false, false}, Cause::locked_down},
        {"lockdown on a kernel without ioperm",
         {ENOSYS, EPERM, integrity, true, true},
         Cause::locked_down},
        {"root with the capability, refused by a policy",
         {EPERM, EPERM, no_lockdown, true, true},
         Cause::capability_refused},
        {"a user with the file capability, refused by a policy",
         {EPERM, EPERM, "", false, true},
         Cause::capability_refused},
        {"root with the capability, ioperm missing and /dev/port refused",
         {ENOSYS, EPERM, no_lockdown, true, true},
         Cause::capability_refused},
        {"root without the capability",
         {EPERM, EPERM, no_lockdown, true, false},
         Cause::root_without_capability},
        {"root without the capability, no securityfs",
         {EPERM, EPERM, "", true, false},
         Cause::root_without_capability},
        {"a normal user", {EPERM, EACCES, no_lockdown, false, false}, Cause::unprivileged},
        {"a normal user, no securityfs", {EPERM, EACCES, "", false, false}, Cause::unprivileged},
        {"a normal user on a kernel without ioperm",
         {ENOSYS, EACCES, no_lockdown, false, false},
         Cause::unprivileged},
        {"a normal user on a kernel without /dev/port",
         {EPERM, ENOENT, no_lockdown, false, false},
         Cause::unprivileged},
    };
    return all;
}

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefusalCause : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalCause, IsTheOneThatHolds)
{
    EXPECT_EQ(port_refusal::cause_of(GetParam().facts), GetParam().cause);
}

INSTANTIATE_TEST_SUITE_P(Linux, RefusalCause, testing::ValuesIn(refusal_cases()),
                         [](const testing::TestParamInfo<RefusalCase>& parameter) {
                             return behaviours::test_name(parameter.param.name);
                         });

// What each cause's advice must say, and what it must not: "run as root"
// and setcap belong to the unprivileged alone, where they help.
struct RemedyCase {
    Cause cause;
    std::vector<std::string> says;
};

TEST(RefusalRemedy, NamesTheCauseAndOnlyTheRemedyThatWorks)
{
    const std::vector<RemedyCase> remedy_cases = {
        {Cause::no_port_access, {"no port access at all", "ioperm", "/dev/port"}},
        {Cause::locked_down,
         {"locked down", "every user, root included", "Secure Boot", "kernel_lockdown(7)"}},
        {Cause::capability_refused, {"holds CAP_SYS_RAWIO", "security policy", "seccomp"}},
        {Cause::root_without_capability,
         {"root but without CAP_SYS_RAWIO", "container", "bounding set"}},
        {Cause::unprivileged, {"run lptwatch as root", "'setcap cap_sys_rawio+ep'"}},
    };
    for (const RemedyCase& c : remedy_cases) {
        const std::string remedy = port_refusal::remedy(c.cause);
        for (const std::string& part : c.says)
            EXPECT_NE(remedy.find(part), std::string::npos) << part << " missing from: " << remedy;
        if (c.cause != Cause::unprivileged) {
            EXPECT_EQ(remedy.find("as root,"), std::string::npos) << remedy;
            EXPECT_EQ(remedy.find("setcap"), std::string::npos) << remedy;
        }
        EXPECT_EQ(remedy.find('\n'), std::string::npos) << "one line: " << remedy;
    }
}

}  // namespace
