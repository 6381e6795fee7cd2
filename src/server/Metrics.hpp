#pragma once
// The server's counters, gauges and histograms, rendered in the Prometheus text format.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace server {

/// Label names and values of one series, in the order given.
using MetricLabels = std::vector<std::pair<std::string, std::string>>;

/// A count that only rises.
class Counter {
  public:
    /// Adds `n` (any thread); returns the count before.
    std::uint64_t Add(std::uint64_t n = 1) {
        return value_.fetch_add(n, std::memory_order_relaxed);
    }
    /// The current count.
    std::uint64_t Value() const { return value_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::uint64_t> value_{0};
};

/// A level that goes up and down.
class Gauge {
  public:
    /// Adds `n`, which may be negative (any thread).
    void Add(std::int64_t n) { value_.fetch_add(n, std::memory_order_relaxed); }
    /// Replaces the level.
    void Set(std::int64_t n) { value_.store(n, std::memory_order_relaxed); }
    /// The current level.
    std::int64_t Value() const { return value_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::int64_t> value_{0};
};

/// Observations counted into fixed upper bounds.
class Histogram {
  public:
    /// `bounds` ascending; an implicit +Inf bucket follows them.
    explicit Histogram(std::vector<double> bounds);
    /// Records one observation (any thread).
    void Observe(double value);
    /// Cumulative count per bound (the last entry is +Inf), the sum and the count.
    struct Snapshot {
        std::vector<std::uint64_t> cumulative;
        double sum = 0;
        std::uint64_t count = 0;
    };
    Snapshot Read() const;
    /// The upper bounds, without +Inf.
    const std::vector<double>& Bounds() const { return bounds_; }

  private:
    std::vector<double> bounds_;
    mutable std::mutex mutex_;
    std::vector<std::uint64_t> counts_;
    double sum_ = 0;
};

/// Upper bounds for latencies in seconds, from 0.5 ms to 10 s.
std::vector<double> LatencyBuckets();

/// Every metric of one server process. Series are created on first use and live as long as
/// the registry, so callers may keep the references.
class MetricsRegistry {
  public:
    MetricsRegistry();
    ~MetricsRegistry();
    MetricsRegistry(const MetricsRegistry&) = delete;
    MetricsRegistry& operator=(const MetricsRegistry&) = delete;

    /// The counter `name` with `labels`; `help` is used when the family is new.
    Counter& CounterFor(const std::string& name, const std::string& help,
                        const MetricLabels& labels = {});
    /// The gauge `name` with `labels`.
    Gauge& GaugeFor(const std::string& name, const std::string& help,
                    const MetricLabels& labels = {});
    /// The histogram `name` with `labels`; `bounds` is used when the series is new.
    Histogram& HistogramFor(const std::string& name, const std::string& help,
                            std::vector<double> bounds, const MetricLabels& labels = {});
    /// Counts one hit of the cap or rate limit `limit`; logs `what` the first time only, so a
    /// flood of refusals cannot flood the log.
    void LimitHit(const std::string& limit, const std::string& what);
    /// Adds text that is computed at each scrape (process figures, counts read from the
    /// store), in the exposition format with its own HELP and TYPE lines.
    void AddCollector(std::function<std::string()> collect);
    /// Every family in the Prometheus text exposition format (version 0.0.4).
    std::string Render() const;

  private:
    struct Family;
    Family& FamilyFor(const std::string& name, const std::string& help, const char* type);

    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Family>> families_;
    std::vector<std::function<std::string()>> collectors_;
};

/// `value` as Prometheus text: the shortest spelling that reads back as the same double
/// ("0.0005", not "0.00050000000000000001"), "+Inf" and "-Inf".
std::string MetricNumber(double value);

}  // namespace server
