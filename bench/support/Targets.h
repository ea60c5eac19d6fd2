#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bench {

// The targets a benchmark holds its figures to. Each is a ratio against a floor measured in
// the same rounds, judged by the median of the rounds' ratios (each round's pair ran under the
// same load), and printed with their minimum, median and maximum.
class Targets
{
public:
    // The ratios' median must be at most (AtMost) or at least (AtLeast) the bound.
    void AtMost(const std::string& what, const std::vector<double>& ratios, double bound);
    void AtLeast(const std::string& what, const std::vector<double>& ratios, double bound);

    int Missed() const { return m_missed; }
    int Count() const { return m_count; }

private:
    void Judge(const std::string& what, const std::vector<double>& ratios, double bound,
               bool atMost);

    int m_missed = 0;
    int m_count = 0;
};

// Prints the ratios' minimum, median and maximum as a target's line, with no target.
void PrintRatios(const std::string& what, const std::vector<double>& ratios);

// The ratio of each pair of values, a[i] / b[i].
std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b);

// Runs a benchmark's body as Report does, then says how many of its targets were missed: exit
// code 0 when all were met, 3 when one or more were missed, 1 when the benchmark failed.
int ReportTargets(const std::function<void(Targets&)>& body);

} // namespace bench
