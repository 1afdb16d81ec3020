#include "pass_rate.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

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

double quantile(std::vector<double> values, double fraction)
{
    if (values.empty())
        throw std::invalid_argument("quantile of nothing");
    std::sort(values.begin(), values.end());
    const double position = fraction * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    const double weight = position - static_cast<double>(below);
    return values[below] * (1 - weight) + values[above] * weight;
}

double median(std::vector<double> values)
{
    return quantile(std::move(values), 0.5);
}
