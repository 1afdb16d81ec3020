#include "pass_rate.hpp"

#include <stdexcept>

namespace {

struct Measured {
    double rate;
    std::string line;
};

Measured measure(const pty::Command& command, KeyTiming timing)
{
    const RunResult run = run_until_key(command, timing);
    return {static_cast<double>(run.window_lines) / run.window_length.count(), run.first_line};
}

}  // namespace

std::vector<RoundRates> measure_pass_rates(const pty::Command& floor, const pty::Command& monitor,
                                           int rounds, KeyTiming timing)
{
    std::vector<RoundRates> rates;
    for (int round = 0; round < rounds; ++round) {
        const bool floor_first = round % 2 == 0;
        const Measured first = measure(floor_first ? floor : monitor, timing);
        const Measured second = measure(floor_first ? monitor : floor, timing);
        if (first.line != second.line)
            throw std::runtime_error("the floor and lptwatch print different lines, so their rates "
                                     "do not compare: \"" +
                                     first.line + "\" and \"" + second.line + "\"");
        rates.push_back(floor_first ? RoundRates{first.rate, second.rate}
                                    : RoundRates{second.rate, first.rate});
    }
    return rates;
}
