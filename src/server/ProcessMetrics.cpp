/*
 * Reads figures about the running process from the kernel and renders them as one block of text.
 * Each helper fetches one reading and converts it to the base unit the metric name promises,
 * seconds or bytes. ProcessMetricsText calls them and joins the pieces that Metric formats. No
 * reading is cached, so each call reads afresh.
 */
#include "server/ProcessMetrics.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/Metrics.hpp"

namespace server {
namespace {

// The HELP and TYPE lines must carry the same name as the sample. The closing newline lets results
// be joined as they are.
std::string Metric(const char* name, const char* type, const char* help, double value) {
    return std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n" +
           name + " " + MetricNumber(value) + "\n";
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // A timeval splits whole seconds from microseconds: 1 and 500000 make 1.5.
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Pages of /proc/self/statm: total size, then resident.
std::pair<double, double> MemoryBytes() {
    std::ifstream statm("/proc/self/statm");
    double size = 0, resident = 0;
    statm >> size >> resident;
    // The kernel reports pages, so 1000 pages of 4096 bytes become 4096000. If the file can't be
    // read, both figures stay 0.
    const double page = double(sysconf(_SC_PAGESIZE));
    return {size * page, resident * page};
}

double OpenDescriptors() {
    std::error_code ec;
    double count = 0;
    // The error_code overloads keep a failing walk from throwing; an error just ends the count.
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end;
         it.increment(ec))
        ++count;
    return count;
}

double MaxDescriptors() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // The soft limit is the one the kernel enforces; the hard limit is only the ceiling for
    // raising it.
    return double(limit.rlim_cur);
}

// Boot time (/proc/stat "btime") plus the start tick of /proc/self/stat (field 22).
double StartTimeSeconds() {
    std::ifstream stat("/proc/stat");
    double boot = 0;
    for (std::string key; stat >> key;) {
        if (key == "btime") {
            stat >> boot;
            break;
        }
    }
    std::ifstream self("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold spaces) start after its ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    // The first word after the name is field 3, so counting from 3 to 22 leaves the start tick in
    // field.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    // Ticks count from boot: 5000 ticks at 100 per second put the start 50 seconds after it.
    return boot + std::stod(field.empty() ? "0" : field) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

std::string ProcessMetricsText() {
    // The order matters: total size comes first in the pair, resident second.
    auto [virtualBytes, residentBytes] = MemoryBytes();
    return Metric("process_cpu_seconds_total", "counter", "User and system CPU time spent.",
                  CpuSeconds()) +
           Metric("process_resident_memory_bytes", "gauge", "Resident memory size in bytes.",
                  residentBytes) +
           Metric("process_virtual_memory_bytes", "gauge", "Virtual memory size in bytes.",
                  virtualBytes) +
           Metric("process_open_fds", "gauge", "Open file descriptors.", OpenDescriptors()) +
           Metric("process_max_fds", "gauge", "The open-file limit.", MaxDescriptors()) +
           Metric("process_start_time_seconds", "gauge",
                  "Start time of the process since the Unix epoch in seconds.", StartTimeSeconds());
}

}  // namespace server
