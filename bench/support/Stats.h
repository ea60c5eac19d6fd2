#pragma once

#include <utility>
#include <vector>

namespace bench {

// The value below which the given fraction of the values lie (0.5 the median, 0.99 the 99th
// percentile): the element at that rank, no interpolation. The values must not be empty.
double Percentile(std::vector<double> values, double fraction);

inline double Median(std::vector<double> values)
{
    return Percentile(std::move(values), 0.5);
}

} // namespace bench
