#include "statistics.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace statistics {

double quantile(std::vector<double> values, double fraction)
{
    if (values.empty())
        throw std::invalid_argument("a quantile of no values");
    if (fraction < 0 || fraction > 1)
        throw std::invalid_argument("a quantile's fraction lies from 0 to 1");
    std::ranges::sort(values);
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

}  // namespace statistics
