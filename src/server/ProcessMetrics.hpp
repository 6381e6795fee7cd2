#pragma once
// The process_* figures every Prometheus client exports: CPU time, memory, descriptors and
// the start time, read from the kernel at each scrape.
#include <string>

namespace server {

/// The process_* metrics of this process in the Prometheus text format.
std::string ProcessMetricsText();

}  // namespace server
