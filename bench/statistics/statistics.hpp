// What the benchmarks make of repeated measurements. A sample of none has
// no middle: std::invalid_argument.
#pragma once

#include <vector>

namespace statistics {

// The value below which `fraction` (0 to 1) of `values` lie, interpolating
// between the two neighbours around it.
double quantile(std::vector<double> values, double fraction);

// The quantile at one half: with an even count, the mean of the two middle values.
double median(std::vector<double> values);

}  // namespace statistics
