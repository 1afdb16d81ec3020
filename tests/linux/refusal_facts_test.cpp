// What the refusal's facts find of the process's own groups, on this
// system: a device node whose group may read and write it, and a process
// given several groups for real, in a child that has left root for nobody.
// Wherever the device's group stands among them, a member is never told to
// join it; one outside it is.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "port_refusal.hpp"
#include "process/descriptor.hpp"
#include "process/wait_status.hpp"
#include "refusal_facts.hpp"

namespace {

using port_refusal::Driver;
using port_refusal::DriverAttempt;

// The first `count` groups of the group database above root's, in the
// order of their numbers, which is the order getgroups() gives them in.
std::vector<gid_t> named_groups(std::size_t count)
{
    std::vector<gid_t> found;
    group entry = {};
    group* got = nullptr;
    char names[4096];
    setgrent();
    while (getgrent_r(&entry, names, sizeof names, &got) == 0 && got != nullptr)
        if (entry.gr_gid != 0 && std::ranges::find(found, entry.gr_gid) == found.end())
            found.push_back(entry.gr_gid);
    endgrent();
    std::ranges::sort(found);
    if (found.size() > count)
        found.resize(count);
    return found;
}

std::string group_name(gid_t number)
{
    group entry = {};
    group* got = nullptr;
    char names[4096];
    if (getgrgid_r(number, &entry, names, sizeof names, &got) != 0 || got == nullptr)
        return "";
    return entry.gr_name;
}

uid_t nobody_id()
{
    passwd entry = {};
    passwd* got = nullptr;
    char fields[4096];
    if (getpwnam_r("nobody", &entry, fields, sizeof fields, &got) != 0 || got == nullptr)
        return 65534;
    return entry.pw_uid;
}

// A stand-in for /dev/parportN in a folder of its own: mode 0660, of `group`.
class DeviceNode {
public:
    explicit DeviceNode(gid_t group)
    {
        const char* temporary = std::getenv("TMPDIR");
        std::string folder_template =
            std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
            "/lptwatch-facts.XXXXXX";
        if (mkdtemp(folder_template.data()) == nullptr)
            throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
        folder_ = folder_template;
        path_ = folder_ + "/parport0";
        // The folder open to nobody, so that the node can be looked at from there.
        const process::Descriptor node(open(path_.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600));
        if (chmod(folder_.c_str(), 0755) != 0 || !node.is_open() ||
            fchown(node.get(), static_cast<uid_t>(-1), group) != 0 || fchmod(node.get(), 0660) != 0)
            throw std::runtime_error(path_ + ": " + std::strerror(errno));
    }
    ~DeviceNode()
    {
        (void)unlink(path_.c_str());
        (void)rmdir(folder_.c_str());
    }
    DeviceNode(const DeviceNode&) = delete;
    DeviceNode& operator=(const DeviceNode&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

// What a refused open of the node leads to, for a process of user nobody
// with `primary` for its group and `supplementary` beside it: "member" or
// "outsider", the device's group as the facts name it, and the remedy, one
// to a line; or why the child could not be made so.
std::string refusal_as_nobody(const std::string& device, gid_t primary,
                              const std::vector<gid_t>& supplementary)
{
    const uid_t nobody = nobody_id();
    int ends[2];
    if (pipe(ends) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    process::Descriptor reading(ends[0]);
    process::Descriptor writing(ends[1]);
    const pid_t child = fork();
    if (child < 0)
        return std::string("fork: ") + std::strerror(errno);
    if (child == 0) {
        reading.reset();
        std::string told;
        if (setgroups(supplementary.size(), supplementary.data()) != 0 ||
            setresgid(primary, primary, primary) != 0 || setresuid(nobody, nobody, nobody) != 0) {
            told = std::string("could not become nobody: ") + std::strerror(errno);
        } else {
            const DriverAttempt attempt = {Driver::open_refused, EACCES, device, {}};
            const port_refusal::Facts facts =
                refusal_facts::observe(EPERM, EACCES, "[none] integrity confidentiality", attempt);
            told = std::string(facts.in_device_group ? "member" : "outsider") + "\n" +
                   facts.device_group + "\n" + port_refusal::remedy(facts, 0x378);
        }
        // Far below a pipe's capacity: one write takes it all, or the parent sees it short.
        const bool all_written =
            write(writing.get(), told.data(), told.size()) == static_cast<ssize_t>(told.size());
        _exit(all_written ? 0 : 1);
    }
    writing.reset();
    std::string told;
    char piece[512];
    for (ssize_t got = 0; (got = read(reading.get(), piece, sizeof piece)) != 0;) {
        if (got > 0)
            told.append(piece, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        told += "\nthe child ended with " + process::describe_wait_status(status);
    return told;
}

TEST(RefusalFacts, SeeAMemberOfTheDevicesGroupWhereverTheGroupStands)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a process groups of the test's choice needs root";
    const std::vector<gid_t> groups = named_groups(3);
    ASSERT_EQ(groups.size(), 3U) << "the group database has too few groups to choose from";
    // The device's the highest, so that getgroups() lists it last.
    const gid_t first = groups[0];
    const gid_t second = groups[1];
    const gid_t device_group = groups[2];
    const std::string name = group_name(device_group);
    const DeviceNode node(device_group);

    struct GroupsCase {
        const char* name;
        gid_t primary;
        std::vector<gid_t> supplementary;
        bool member;
    };
    const std::vector<GroupsCase> cases = {
        {"the device's group the last of several", first, {first, second, device_group}, true},
        {"the device's group the primary one alone", device_group, {first, second}, true},
        {"the device's group none of several", first, {first, second}, false},
    };
    const std::string join = "join the group " + name;
    for (const GroupsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string told = refusal_as_nobody(node.path(), c.primary, c.supplementary);
        const std::size_t first_end = told.find('\n');
        const std::size_t second_end = told.find('\n', first_end + 1);
        ASSERT_NE(second_end, std::string::npos) << told;
        const std::string remedy = told.substr(second_end + 1);
        EXPECT_EQ(told.substr(0, first_end), c.member ? "member" : "outsider");
        EXPECT_EQ(told.substr(first_end + 1, second_end - first_end - 1), name);
        if (c.member)
            EXPECT_EQ(remedy.find("join"), std::string::npos) << "a member told: " << remedy;
        else
            EXPECT_NE(remedy.find(join), std::string::npos) << remedy;
    }
}

}  // namespace
