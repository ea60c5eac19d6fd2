/*
 * Judges lists of ratios against bounds, prints a line for each target and turns the tally into an
 * exit code. AtMost and AtLeast differ only in the direction they pass to Judge, whose counts
 * ReportTargets reads after the body has run. A list given to Judge or PrintRatios must hold at
 * least one ratio, since Percentile indexes into it.
 */
#include "Targets.h"

#include "Failure.h"
#include "Stats.h"

#include <cstdio>

namespace bench {

void Targets::AtMost(const std::string& what, const std::vector<double>& ratios, double bound)
{
    Judge(what, ratios, bound, true);
}

void Targets::AtLeast(const std::string& what, const std::vector<double>& ratios, double bound)
{
    Judge(what, ratios, bound, false);
}

void Targets::Judge(const std::string& what, const std::vector<double>& ratios, double bound,
                    bool atMost)
{
    ++m_count;
    const double median = Median(ratios);
    // Both directions include the bound: a median of exactly 1.5 meets a bound of 1.5 either way.
    const bool met = atMost ? median <= bound : median >= bound;
    if (!met)
        ++m_missed;
    std::printf("  %-44s min %6.3fx  median %6.3fx  max %6.3fx   target %s %.2fx: %s\n",
                what.c_str(), Percentile(ratios, 0), median, Percentile(ratios, 1),
                atMost ? "<=" : ">=", bound, met ? "met" : "MISSED");
}

void PrintRatios(const std::string& what, const std::vector<double>& ratios)
{
    std::printf("  %-44s min %6.3fx  median %6.3fx  max %6.3fx\n", what.c_str(),
                Percentile(ratios, 0), Median(ratios), Percentile(ratios, 1));
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> ratios;
    // Pairs stop at the shorter list: five values against three give three ratios.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(a[i] / b[i]);
    return ratios;
}

int ReportTargets(const std::function<void(Targets&)>& body)
{
    Targets targets;
    // A failed body returns 1 whatever was tallied before it failed, so 3 means that the benchmark
    // ran to its end.
    if (Report([&] { body(targets); }) != 0)
        return 1;
    if (targets.Missed() == 0)
        return 0;
    std::printf("  %d of %d targets missed\n", targets.Missed(), targets.Count());
    return 3;
}

} // namespace bench
