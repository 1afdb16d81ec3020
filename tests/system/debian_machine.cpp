#include "debian_machine.hpp"

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "process/spawn.hpp"

using namespace std::chrono_literals;

namespace {

// The firmware's description, and the variables it starts from, which the
// machine keeps a copy of.
struct Firmware {
    const char* description;
    const char* variables;
};

Firmware firmware(SecureBoot secure_boot)
{
    if (secure_boot == SecureBoot::on)
        return {"secure-boot-firmware.cfg", "/usr/share/OVMF/OVMF_VARS_4M.ms.fd"};
    return {"plain-firmware.cfg", "/usr/share/OVMF/OVMF_VARS_4M.fd"};
}

}  // namespace

DebianMachine::DebianMachine(const std::filesystem::path& disk,
                             const std::filesystem::path& package_drive, SecureBoot secure_boot)
    : QemuMachine("system")
{
    const Firmware chosen = firmware(secure_boot);
    // The firmware writes its variables; each machine gets a fresh copy.
    std::filesystem::copy_file(chosen.variables, folder() / "variables.fd");
    // The system disk's writes go to an overlay of the machine's own, kept
    // while it is switched off and on again.
    const process::ProgramImage overlay_maker({"qemu-img", "create", "-q", "-f", "qcow2", "-F",
                                               "raw", "-b", disk.string(),
                                               (folder() / "system.qcow2").string()},
                                              {});
    const pid_t overlay_made = process::spawn(overlay_maker, {.log = folder() / "qemu-img.log"});
    if (process::wait_for(overlay_made) != 0) {
        std::ifstream log(folder() / "qemu-img.log");
        throw std::runtime_error("qemu-img could not make the disk's overlay: " +
                                 std::string(std::istreambuf_iterator<char>(log), {}));
    }
    // The whole run, boots and reboots included, ends within its lifetime.
    boot({
        .descriptions = {LPTWATCH_MACHINE_FOLDER "/debian-pc.cfg",
                         std::filesystem::path(LPTWATCH_MACHINE_FOLDER) / chosen.description},
        .settings = {"drive.firmware-variables.file=" + (folder() / "variables.fd").string(),
                     "drive.system-disk.file=" + (folder() / "system.qcow2").string(),
                     "drive.package-drive.file=" + package_drive.string()},
        .lines = {"console", "terminal"},
        .lifetime = 1200s,
    });
}
