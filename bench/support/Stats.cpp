/*
 * Sorts its own copy and takes the element at the truncated rank: of four values, 0.5 gives index
 * 1, the lower middle one.
 */
#include "Stats.h"

#include <algorithm>

namespace bench {

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

} // namespace bench
