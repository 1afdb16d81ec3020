#include "agent_reports.hpp"

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace {

// The text after "name=" up to the next blank, or to the end.
std::string field(const std::string& report, const std::string& name, bool to_end = false)
{
    const std::string key = name + "=";
    const std::size_t at = report.find(key);
    if (at == std::string::npos)
        throw std::runtime_error("no " + name + " in the agent's report: " + report);
    const std::size_t start = at + key.size();
    const std::size_t end = to_end ? std::string::npos : report.find(' ', start);
    return report.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

tcflag_t hex_flag(std::istream& in)
{
    std::string text;
    std::getline(in, text, ':');
    return static_cast<tcflag_t>(std::stoul(text, nullptr, 16));
}

// stty -g: the four flag words in hex, then the control characters.
termios flags_of(const std::string& saved)
{
    std::stringstream in(saved);
    termios modes = {};
    modes.c_iflag = hex_flag(in);
    modes.c_oflag = hex_flag(in);
    modes.c_cflag = hex_flag(in);
    modes.c_lflag = hex_flag(in);
    return modes;
}

}  // namespace

RunOutcome parse_outcome(const std::string& report)
{
    RunOutcome outcome;
    outcome.exit_status = std::stoi(field(report, "status"));
    outcome.left_waiting = field(report, "left");
    outcome.modes_unchanged = field(report, "same-modes") == "yes";
    outcome.modes_after = flags_of(field(report, "modes-after"));
    outcome.error_output = field(report, "stderr", true);
    while (!outcome.error_output.empty() && outcome.error_output.back() == ' ')
        outcome.error_output.pop_back();
    return outcome;
}

RunningSnapshot parse_snapshot(const std::string& report)
{
    RunningSnapshot snapshot;
    std::stringstream lines(report.substr(0, report.rfind(';')));
    for (std::string line; std::getline(lines, line, ';');) {
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos)
            snapshot.status[line.substr(0, colon)] = line.substr(colon + 2);
    }
    snapshot.holds_dev_port = field(report, "dev-port") != "0";
    std::stringstream descriptors(field(report, "fds"));
    for (std::string path; std::getline(descriptors, path, ',');)
        snapshot.descriptors.push_back(path);
    snapshot.port_close_on_exec = field(report, "port-cloexec");
    snapshot.take = field(report, "take", true);
    snapshot.modes = flags_of(field(report, "modes"));
    return snapshot;
}

std::map<std::string, double> report_figures(const std::string& report)
{
    std::map<std::string, double> values;
    std::istringstream words(report);
    std::string word;
    while (words >> word) {
        const std::size_t colon = word.find(':');
        double value = 0;
        const char* const end = word.data() + word.size();
        if (colon != std::string::npos &&
            std::from_chars(word.data() + colon + 1, end, value).ptr == end)
            values[word.substr(0, colon)] = value;
    }
    return values;
}
