// The Debian package on the system its users run: Debian 12 booted by
// Debian's signed shim, GRUB and kernel under UEFI Secure Boot, with systemd,
// udev and logins on serial lines, in QEMU. Each suite is one machine, its
// cases played in turn as a user meets them: root at the kernel's serial
// console (ttyS0), a user at another serial login (ttyS1).
//   lptwatch_system_tests DISK PACKAGE_DRIVE [gtest options]
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "debian_machine.hpp"
#include "guest_shell.hpp"
#include "qemu/machine_suite.hpp"
#include "qemu/parallel_port.hpp"

namespace {

using namespace std::chrono_literals;

std::filesystem::path disk;
std::filesystem::path package_drive;

// Both users' password, as the disk was made.
constexpr const char* password = "system-test";
constexpr const char* user = "watcher";

// The machine's first boot, under TCG on a loaded host.
constexpr auto boot_time = 300s;

// lptwatch on the command line, then whether it left the terminal's modes
// as it found them, then its own exit status as the line's.
constexpr const char* lptwatch_watched = "modes=$(stty -g); lptwatch; status=$?; "
                                         "if [ \"$(stty -g)\" = \"$modes\" ]; then echo \"modes "
                                         "\"kept; else echo \"modes \"changed; fi; "
                                         "(exit $status)";

// The screen's last complete line is `line`: lptwatch's newest reading.
void wait_for_line(DebianMachine& machine, SerialLine& line, const std::string& expected)
{
    machine.wait_until([&] { return line.screen().last_complete_line() == expected; }, 30s,
                       "the line '" + expected + "' on the " + line.name() + " line");
}

using parallel_port::control_lines;
using parallel_port::input_mode;
using parallel_port::printer_idle;

constexpr std::uint16_t control_register = 0x37A;

// lptwatch's line of the released data lines.
std::string released_line()
{
    return "PORT #378:" + std::to_string(parallel_port::released_lines);
}

// The route by which lptwatch reads the port: under Secure Boot the
// driver's, the only one that lockdown leaves; without it, root's raw one.
enum class Route { raw, driver };

// On the driver's route lptwatch shows the released lines from its first
// line on, the port's data lines in input mode and its control lines as the
// claim set them.
void expect_input_mode(DebianMachine& machine, GuestShell& shell)
{
    wait_for_line(machine, shell.line(), released_line());
    EXPECT_EQ(machine.port(control_register) & (input_mode | control_lines),
              input_mode | printer_idle)
        << "the control register while it runs: " << int{machine.port(control_register)};
}

// lptwatch follows the port's latch on `shell`'s terminal. On the driver's
// route, where every reading is of the released lines whatever the latch
// holds, the port is turned to output mode from outside once lptwatch has
// put it in input mode: then the latch's values show, each reading seen to
// be fresh as it follows them.
void expect_values_follow(DebianMachine& machine, GuestShell& shell, Route route)
{
    if (route == Route::driver) {
        expect_input_mode(machine, shell);
        machine.set_port(static_cast<std::uint8_t>(machine.port(control_register) & ~input_mode),
                         control_register);
    }
    for (const int value : {0, 37, 255, 128}) {
        machine.set_port(static_cast<std::uint8_t>(value));
        wait_for_line(machine, shell.line(), "PORT #378:" + std::to_string(value));
    }
}

// What the line showed since `shell`'s last command line was typed, its echo
// included; lptwatch_watched's text is typed so that its echo shows neither
// "modes kept" nor "modes changed".
std::string output_since_typed(GuestShell& shell)
{
    return shell.line().output().substr(shell.typed_at());
}

// Whether the story of the suite's machine has begun: from then on, a step
// that fails stops the rest.
bool story_begun = false;

// Root logged in on the machine's console once it has booted. Its cases are
// one story from the package's install on: where a step fails, the steps
// after it do not run, and say so.
class DebianSuite : public MachineSuite<DebianMachine> {
public:
    static void TearDownTestSuite()
    {
        terminal.reset();
        root.reset();
        MachineSuite::TearDownTestSuite();
    }

protected:
    static void boot(SecureBoot secure_boot)
    {
        story_begun = false;
        boot_with([&] {
            auto booted = std::make_unique<DebianMachine>(disk, package_drive, secure_boot);
            root = std::make_unique<GuestShell>(*booted, booted->console());
            root->log_in("root", password, boot_time);
            return booted;
        });
    }

    // A command root runs on the console, which must succeed; its output.
    static std::string as_root(const std::string& command, std::chrono::milliseconds timeout = 120s)
    {
        const GuestShell::Result result = root->run(command, timeout);
        EXPECT_EQ(result.status, 0) << command << " printed:\n" << result.output;
        return result.output;
    }

    // Where a step of the story fails, the steps after it do not run.
    void TearDown() override
    {
        if (story_begun && HasFailure())
            skip_the_rest("the earlier step " + this_case() + " failed, and this one builds on it");
    }

    // The story begins.
    static void install_package()
    {
        story_begun = true;
        as_root("mount -o ro /dev/vdb /mnt && cd /mnt && apt install --yes ./lptwatch_*.deb; "
                "status=$?; cd; umount /mnt; (exit $status)");
    }

    // The user logged in on the other serial line.
    static GuestShell& user_shell()
    {
        if (terminal == nullptr) {
            terminal = std::make_unique<GuestShell>(*machine, machine->terminal());
            terminal->log_in(user, password, 120s);
        }
        return *terminal;
    }

    static void user_logs_out()
    {
        if (terminal != nullptr)
            terminal->log_out();
    }

    static inline std::unique_ptr<GuestShell> root;
    static inline std::unique_ptr<GuestShell> terminal;
};

class UnderSecureBoot : public DebianSuite {
protected:
    static void SetUpTestSuite() { boot(SecureBoot::on); }
};

TEST_F(UnderSecureBoot, TheFirmwareBootsSecurelyAndTheKernelLocksItselfDown)
{
    EXPECT_NE(as_root("dmesg").find("secureboot: Secure boot enabled"), std::string::npos);
    EXPECT_NE(as_root("mokutil --sb-state").find("SecureBoot enabled"), std::string::npos);
    EXPECT_NE(as_root("cat /sys/kernel/security/lockdown").find("[integrity]"), std::string::npos);
    EXPECT_EQ(as_root("cat /proc/cmdline").find("lockdown="), std::string::npos);
}

// The driver's device is there before the package is: udev loads ppdev as
// soon as parport_pc loads, which the firmware's ACPI tables have it do.
TEST_F(UnderSecureBoot, BeforeThePackageUdevHasLoadedPpdevAlready)
{
    EXPECT_NE(as_root("lsmod").find("ppdev"), std::string::npos);
    EXPECT_EQ(as_root("stat -c '%F %U:%G %a' /dev/parport0"),
              "character special file root:lp 660\r\n");
    as_root("grep 'KERNEL==\"parport_pc\".*kmod load ppdev' /lib/udev/rules.d/80-drivers.rules");
    EXPECT_EQ(as_root("journalctl --boot --identifier=systemd-modules-load").find("ppdev"),
              std::string::npos);
}

TEST_F(UnderSecureBoot, ThePackageInstallsWithAptAndPutsItsFilesInPlace)
{
    install_package();
    EXPECT_EQ(as_root("dpkg-query --show --showformat='${db:Status-Status}\\n' lptwatch"),
              "installed\r\n");
    // Kept for the removal's case, which looks for what is left of each.
    as_root("dpkg --listfiles lptwatch > /root/lptwatch.files");
    const std::string files = as_root("cat /root/lptwatch.files");
    for (const char* path :
         {"/usr/bin/lptwatch", "/usr/lib/modules-load.d/lptwatch.conf",
          "/usr/share/man/man1/lptwatch.1.gz", "/usr/share/lptwatch/ctrl-break.map",
          "/usr/share/doc/lptwatch/copyright"}) {
        EXPECT_NE(files.find(std::string(path) + "\r\n"), std::string::npos) << path;
        as_root(std::string("test -f ") + path);
    }
    EXPECT_EQ(as_root("stat -c '%U:%G %a' /usr/bin/lptwatch"), "root:root 755\r\n");
}

TEST_F(UnderSecureBoot, AfterARebootPpdevIsLoadedAndTheDeviceBelongsToGroupLp)
{
    // Without the rule by which udev loads ppdev after parport_pc, only the
    // package's modules-load.d file is left to load it.
    as_root("sed '/KERNEL==\"parport_pc\"/d' /lib/udev/rules.d/80-drivers.rules "
            "> /etc/udev/rules.d/80-drivers.rules");
    // Switched off and on again, a cold boot: a warm reset under TCG has
    // been seen to leave the firmware stuck before it started GRUB.
    root->line().type("systemctl poweroff\r");
    machine->boot_again(120s);
    root->log_in("root", password, boot_time);
    // An early line, logged before any unit runs: found by its tag.
    EXPECT_NE(as_root("journalctl --boot --identifier=systemd-modules-load")
                  .find("Inserted module 'ppdev'"),
              std::string::npos);
    EXPECT_NE(as_root("lsmod").find("ppdev"), std::string::npos);
    // Found by itself, through the firmware's ACPI tables.
    EXPECT_TRUE(as_root("cat /proc/sys/dev/parport/parport0/base-addr").starts_with("888\t"));
    EXPECT_EQ(as_root("stat -c '%U:%G %a' /dev/parport0"), "root:lp 660\r\n");
    // Into a pipe, man leaves out the pager and the terminal's bold.
    const std::string manual = as_root("man lptwatch | cat");
    EXPECT_NE(manual.find("NAME"), std::string::npos) << manual;
    EXPECT_NE(manual.find("lptwatch -"), std::string::npos) << manual;
}

TEST_F(UnderSecureBoot, AUserInGroupLpWatchesThePortOnASerialLogin)
{
    as_root(std::string("usermod -aG lp ") + user);
    GuestShell& shell = user_shell();
    EXPECT_NE(shell.run("id -nG").output.find("lp"), std::string::npos);

    // The lines, not the latch, whatever it holds, and the port left in input mode.
    machine->set_port(90);
    shell.start(lptwatch_watched);
    expect_input_mode(*machine, shell);
    machine->set_port(91);
    const std::size_t latch_set_at = shell.line().output().size();
    machine->read_for(1s);
    const std::string since = shell.line().output().substr(latch_set_at);
    EXPECT_NE(since.find(released_line()), std::string::npos) << since;
    EXPECT_EQ(since.find("PORT #378:91"), std::string::npos) << "the latch showed";
    shell.line().send_break();
    EXPECT_EQ(shell.wait_for_status(30s), 255);
    EXPECT_NE(machine->port(control_register) & input_mode, 0) << "left in output mode";

    // A key ends it and waits for the shell, which shows it after its prompt.
    shell.start(lptwatch_watched);
    expect_values_follow(*machine, shell, Route::driver);
    shell.line().type("q");
    EXPECT_EQ(shell.wait_for_status(30s), 0);
    machine->wait_until(
        [&] {
            return shell.line()
                .screen()
                .row_text(shell.line().screen().cursor_row())
                .ends_with("$ q");
        },
        30s, "the key left for the shell's next command line");
    shell.line().type("\x15");  // the shell's line erased, the key with it
    EXPECT_NE(output_since_typed(shell).find("modes kept"), std::string::npos)
        << output_since_typed(shell);

    // One break, on a serial line that is not the kernel's console.
    shell.start(lptwatch_watched);
    expect_values_follow(*machine, shell, Route::driver);
    shell.line().send_break();
    EXPECT_EQ(shell.wait_for_status(30s), 255);
    const std::string after = output_since_typed(shell);
    EXPECT_NE(after.find("^C"), std::string::npos) << after;
    EXPECT_NE(after.find("modes kept"), std::string::npos) << after;
}

TEST_F(UnderSecureBoot, AUserOutOfGroupLpIsRefusedWithTheGroupAsRemedy)
{
    user_logs_out();
    as_root(std::string("gpasswd --delete ") + user + " lp");
    terminal->log_in(user, password, 120s);
    const GuestShell::Result refused = terminal->run("lptwatch");
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.output.starts_with("lptwatch: ")) << refused.output;
    EXPECT_EQ(refused.output.find('\n'), refused.output.size() - 1) << "one line:\n"
                                                                    << refused.output;
    EXPECT_NE(refused.output.find("usermod -aG lp USER, then log in again"), std::string::npos)
        << refused.output;
}

TEST_F(UnderSecureBoot, RootOnTheSerialConsoleBreaksItWithASecondBreak)
{
    EXPECT_NE(as_root("cat /proc/consoles").find("ttyS0"), std::string::npos);
    root->start(lptwatch_watched);
    expect_values_follow(*machine, *root, Route::driver);
    // The kernel takes a break on its console as the start of a Magic SysRq
    // sequence: lptwatch goes on, and the next key is the kernel's, here one
    // that names no SysRq command, which has the kernel list them.
    root->line().send_break();
    machine->read_for(1s);
    machine->set_port(99);
    wait_for_line(*machine, root->line(), "PORT #378:99");
    const std::size_t before_key = root->line().output().size();
    root->line().type("x");
    machine->wait_for(root->line(), "sysrq: HELP", before_key, std::chrono::seconds(10));
    machine->set_port(98);
    wait_for_line(*machine, root->line(), "PORT #378:98");
    // A break, then a second within five seconds, which reaches the terminal.
    root->line().send_break();
    machine->read_for(1s);
    machine->set_port(97);
    wait_for_line(*machine, root->line(), "PORT #378:97");
    root->line().send_break();
    EXPECT_EQ(root->wait_for_status(30s), 255);
    const std::string after = output_since_typed(*root);
    EXPECT_NE(after.find("^C"), std::string::npos) << after;
    EXPECT_NE(after.find("modes kept"), std::string::npos) << after;
}

TEST_F(UnderSecureBoot, RootWithPpdevUnloadedIsToldToLoadItAndNoRawRouteIsTried)
{
    as_root("modprobe --remove ppdev");
    as_root("test ! -e /dev/parport0");
    const std::string lockdown_lines = "dmesg | grep -c 'Lockdown:' || true";
    const std::string before = as_root(lockdown_lines);
    const GuestShell::Result refused = root->run("lptwatch");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("load ppdev, as root: modprobe ppdev"), std::string::npos)
        << refused.output;
    EXPECT_EQ(as_root(lockdown_lines), before) << "the kernel logged a refused raw route";
    as_root("modprobe ppdev");
}

TEST_F(UnderSecureBoot, ThePackageRemovesWithAptLeavingNothingOfIt)
{
    as_root("apt remove --yes lptwatch");
    EXPECT_NE(root->run("dpkg-query --show --showformat='${db:Status-Status}\\n' lptwatch").output,
              "installed\r\n");
    // Of what it installed, only the folders that other packages share stay.
    EXPECT_EQ(as_root("while read -r path; do [ -d \"$path\" ] || [ ! -e \"$path\" ] || "
                      "echo \"left: $path\"; done < /root/lptwatch.files; "
                      "ls -d /usr/share/lptwatch /usr/share/doc/lptwatch 2>/dev/null; true"),
              "");
}

class WithoutSecureBoot : public DebianSuite {
protected:
    static void SetUpTestSuite() { boot(SecureBoot::off); }
};

TEST_F(WithoutSecureBoot, RootReadsThePortByARawRoute)
{
    EXPECT_NE(as_root("mokutil --sb-state").find("SecureBoot disabled"), std::string::npos);
    EXPECT_NE(as_root("cat /sys/kernel/security/lockdown").find("[none]"), std::string::npos);
    install_package();
    // Without ppdev, no /dev/parportN: the driver's route is closed.
    as_root("modprobe --remove ppdev && test ! -e /dev/parport0");
    root->start(lptwatch_watched);
    expect_values_follow(*machine, *root, Route::raw);
    root->line().type("q");
    EXPECT_EQ(root->wait_for_status(30s), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        (void)std::fprintf(stderr, "usage: %s DISK PACKAGE_DRIVE [gtest options]\n", argv[0]);
        return 2;
    }
    disk = argv[1];
    package_drive = argv[2];
    return RUN_ALL_TESTS();
}
