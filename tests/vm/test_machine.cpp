#include "test_machine.hpp"

#include <algorithm>
#include <utility>

using namespace std::chrono_literals;

TestMachine::TestMachine(const std::filesystem::path& kernel,
                         const std::filesystem::path& initramfs, std::chrono::seconds lifetime,
                         const PcAdditions& additions)
    : QemuMachine("vm")
{
    QemuBoot pc = {
        .descriptions = {LPTWATCH_MACHINE_FOLDER "/pc.cfg"},
        .settings = additions.settings,
        .lines = {"terminal", "control"},
        .logs = {"console"},
        .kernel = kernel,
        .initramfs = initramfs,
        .kernel_command_line = "console=ttyS0 quiet panic=-1 " + additions.kernel_options,
        .lifetime = lifetime,
        .ends_at_reset = true,
    };
    for (const std::string& description : additions.descriptions)
        pc.descriptions.emplace_back(std::filesystem::path(LPTWATCH_MACHINE_FOLDER) / description);
    boot(std::move(pc));
    report("ready", 60s);
}

void TestMachine::ask(std::string_view command)
{
    line("control").type(std::string(command) + "\n");
}

std::string TestMachine::report(std::string_view first_word, std::chrono::milliseconds timeout)
{
    SerialLine& control = line("control");
    std::string found;
    const std::string prefix = std::string(first_word);
    wait_until(
        [&] {
            for (auto said = control.take_line(); said.has_value(); said = control.take_line()) {
                if (*said == prefix || said->starts_with(prefix + " ")) {
                    found = said->substr(std::min(said->size(), prefix.size() + 1));
                    return true;
                }
                // Built once, on the way out of the loop.
                // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
                lost("the agent reported '" + *said + "' while '" + prefix + "' was awaited");
            }
            return false;
        },
        timeout, "the agent's report '" + prefix + "'");
    return found;
}

void TestMachine::wait_for_quiet_terminal(std::chrono::milliseconds quiet,
                                          std::chrono::milliseconds timeout)
{
    const auto since = Clock::now();
    wait_until([&] { return Clock::now() - std::max(since, terminal().last_output()) >= quiet; },
               timeout, "the terminal to fall quiet");
}

int TestMachine::power_off(std::chrono::milliseconds timeout)
{
    ask("poweroff");
    return wait_for_end(timeout);
}
