// What the guest's agent reports on the control line, as values.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <termios.h>

// "done status=N left=HEX same-modes=yes|no modes-after=STTY stderr=TEXT":
// how a run of lptwatch ended and what it left behind on the terminal.
struct RunOutcome {
    int exit_status = -1;
    std::string left_waiting;  // the bytes the next reader got, in hex
    bool modes_unchanged = false;
    termios modes_after = {};  // only the flags: iflag, oflag, cflag, lflag
    std::string error_output;
};
RunOutcome parse_outcome(const std::string& report);

// "snapshot Uid: r e s f;...;dev-port=N fds=PATH,... modes=STTY port-cloexec=yes|no|none
// take=HOW":
// lptwatch while it runs.
struct RunningSnapshot {
    std::map<std::string, std::string> status;  // /proc/PID/status lines, by name
    bool holds_dev_port = false;
    std::vector<std::string> descriptors;  // what each open descriptor is, by number
    std::string port_close_on_exec;  // "yes" or "no" for the port's descriptor, "none" without one
    std::string
        take;  // how another user's attempts to take the port's (else the last) descriptor ended
    termios modes = {};  // only the flags: iflag, oflag, cflag, lflag
};
RunningSnapshot parse_snapshot(const std::string& report);

// The "NAME:NUMBER" words of a report such as "writes:4000 seconds:5.01", by
// name; the other words are left out.
std::map<std::string, double> report_figures(const std::string& report);
