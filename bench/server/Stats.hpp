#pragma once
// Percentiles of latency samples, in microseconds.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

/// Latency samples and their summary.
struct Samples {
    std::vector<double> micros;
    /// The p-th percentile (0..100).
    double Percentile(double p) const {
        if (micros.empty()) return 0;
        auto sorted = micros;
        std::sort(sorted.begin(), sorted.end());
        std::size_t at =
            std::min(sorted.size() - 1, std::size_t(p / 100.0 * double(sorted.size())));
        return sorted[at];
    }
    /// Prints "name: n=.. p50=.. p99=.. us".
    void Print(const std::string& name) const {
        std::printf("%-52s n=%-6zu p50=%9.1f us  p99=%9.1f us\n", name.c_str(), micros.size(),
                    Percentile(50), Percentile(99));
    }
};

}  // namespace bench
