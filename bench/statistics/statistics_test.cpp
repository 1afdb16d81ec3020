// The one median and quantile the benchmarks report by.
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "statistics.hpp"

namespace {

struct QuantileCase {
    std::vector<double> values;
    double fraction;
    double expected;
};

class Quantile : public testing::TestWithParam<QuantileCase> {};

TEST_P(Quantile, InterpolatesBetweenTheNeighboursInOrder)
{
    const QuantileCase& c = GetParam();
    EXPECT_DOUBLE_EQ(statistics::quantile(c.values, c.fraction), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    OfASample, Quantile,
    testing::Values(QuantileCase{{7}, 0.5, 7},             // one value is every quantile
                    QuantileCase{{3, 1, 2}, 0.5, 2},       // odd count: the middle, unsorted given
                    QuantileCase{{4, 1, 3, 2}, 0.5, 2.5},  // even count: between the two middles
                    QuantileCase{{4, 1, 3, 2}, 0, 1},      // the least
                    QuantileCase{{4, 1, 3, 2}, 1, 4},      // the greatest
                    QuantileCase{{10, 20, 30, 40, 50}, 0.25, 20},
                    QuantileCase{{10, 20, 30, 40}, 0.25, 17.5}));

TEST(Median, IsTheQuantileAtOneHalf)
{
    EXPECT_DOUBLE_EQ(statistics::median({5, 1, 4, 2}), 3);
    EXPECT_DOUBLE_EQ(statistics::median({5, 1, 4}), 4);
}

TEST(Statistics, RefuseASampleOfNoneAndAFractionOutsideZeroToOne)
{
    EXPECT_THROW(statistics::median({}), std::invalid_argument);
    EXPECT_THROW(statistics::quantile({}, 0.5), std::invalid_argument);
    EXPECT_THROW(statistics::quantile({1, 2}, -0.1), std::invalid_argument);
    EXPECT_THROW(statistics::quantile({1, 2}, 1.1), std::invalid_argument);
}

}  // namespace
