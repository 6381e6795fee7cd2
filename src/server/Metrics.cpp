/*
 * Creates metric series on demand and renders them as Prometheus text. A series is found by family
 * name, then by its labels, under the registry's mutex; callers then update it through the
 * returned reference without that mutex, as counters and gauges are atomic and a histogram has its
 * own lock. Render walks the families in name order and appends what the collectors returned.
 */
#include "server/Metrics.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <variant>

#include "base/Log.hpp"

namespace server {

// `counts_` is sized from the member `bounds_`, which is declared first and so already filled; the
// parameter has been moved from by then.
Histogram::Histogram(std::vector<double> bounds)
    : bounds_(std::move(bounds)), counts_(bounds_.size() + 1, 0) {}

void Histogram::Observe(double value) {
    // The first bound not below the value: with bounds 0.5 and 1, the value 0.5 goes to bucket 0,
    // 0.7 to bucket 1, and 3 to bucket 2, the +Inf one.
    auto bucket =
        std::size_t(std::lower_bound(bounds_.begin(), bounds_.end(), value) - bounds_.begin());
    std::lock_guard lock(mutex_);
    ++counts_[bucket];
    sum_ += value;
}

Histogram::Snapshot Histogram::Read() const {
    std::lock_guard lock(mutex_);
    Snapshot out;
    out.sum = sum_;
    // Buckets are stored separately and summed only here, so counts of 2, 0, 1 read as 2, 2, 3 and
    // the last sum is also the total count.
    std::uint64_t running = 0;
    for (auto c : counts_) {
        running += c;
        out.cumulative.push_back(running);
    }
    out.count = running;
    return out;
}

std::vector<double> LatencyBuckets() {
    return {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 10};
}

struct MetricsRegistry::Family {
    std::string help;
    std::string type;
    using Series =
        std::variant<std::unique_ptr<Counter>, std::unique_ptr<Gauge>, std::unique_ptr<Histogram>>;
    // The key is the label list as given, so the same labels in another order make a separate
    // series.
    std::map<MetricLabels, Series> series;
};

namespace {

// Label values stand in quotes and need `"` escaped as well; HELP text is unquoted and passes
// false.
std::string Escape(const std::string& text, bool quoted) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '"' && quoted)
            out += "\\\"";
        else
            out += c;
    }
    return out;
}

// `extra` is a ready-made pair that is not escaped again: the label limit=x with the extra
// le="0.5" gives {limit="x",le="0.5"}. With neither labels nor extra the result is empty, without
// braces.
std::string LabelText(const MetricLabels& labels, const std::string& extra = {}) {
    std::string out;
    for (const auto& [k, v] : labels) {
        out += out.empty() ? "{" : ",";
        out += k + "=\"" + Escape(v, true) + "\"";
    }
    if (!extra.empty()) out += (out.empty() ? "{" : ",") + extra;
    return out.empty() ? out : out + "}";
}

void RenderHistogram(std::string& out, const std::string& name, const MetricLabels& labels,
                     const Histogram& h) {
    auto snap = h.Read();
    const auto& bounds = h.Bounds();
    for (std::size_t i = 0; i < snap.cumulative.size(); ++i) {
        // There is one more cumulative count than there are bounds; that last one gets +Inf.
        double le = i < bounds.size() ? bounds[i] : INFINITY;
        out += name + "_bucket" + LabelText(labels, "le=\"" + MetricNumber(le) + "\"") + " " +
               std::to_string(snap.cumulative[i]) + "\n";
    }
    out += name + "_sum" + LabelText(labels) + " " + MetricNumber(snap.sum) + "\n";
    out += name + "_count" + LabelText(labels) + " " + std::to_string(snap.count) + "\n";
}

}  // namespace

std::string MetricNumber(double v) {
    // Handled apart because `to_chars` would write "inf", without the sign and capital used here.
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    if (std::isnan(v)) return "NaN";
    char buf[32];
    // Shortest digits, written as %g would: 0.0005 rather than 5e-04.
    auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general).ptr;
    return std::string(buf, end);
}

// Defined here, where `Family` is complete, because destroying the map's `unique_ptr<Family>`
// needs the full type.
MetricsRegistry::MetricsRegistry() = default;
MetricsRegistry::~MetricsRegistry() = default;

// The caller holds `mutex_`. The first caller's help text and type stay with the family; asking
// for the name as another type throws.
MetricsRegistry::Family& MetricsRegistry::FamilyFor(const std::string& name,
                                                    const std::string& help, const char* type) {
    auto& slot = families_[name];
    if (!slot) slot = std::make_unique<Family>(Family{help, type, {}});
    if (slot->type != type) throw std::logic_error("metric " + name + " is a " + slot->type);
    return *slot;
}

Counter& MetricsRegistry::CounterFor(const std::string& name, const std::string& help,
                                     const MetricLabels& labels) {
    std::lock_guard lock(mutex_);
    auto& series = FamilyFor(name, help, "counter").series[labels];
    // A new map entry holds the variant's first alternative, a null Counter pointer, so the type
    // test alone would take it for an existing counter. Gauges and histograms need no null test,
    // as a new entry doesn't hold their type.
    if (!std::holds_alternative<std::unique_ptr<Counter>>(series) ||
        !std::get<std::unique_ptr<Counter>>(series))
        series = std::make_unique<Counter>();
    return *std::get<std::unique_ptr<Counter>>(series);
}

Gauge& MetricsRegistry::GaugeFor(const std::string& name, const std::string& help,
                                 const MetricLabels& labels) {
    std::lock_guard lock(mutex_);
    auto& series = FamilyFor(name, help, "gauge").series[labels];
    if (!std::holds_alternative<std::unique_ptr<Gauge>>(series)) series = std::make_unique<Gauge>();
    return *std::get<std::unique_ptr<Gauge>>(series);
}

Histogram& MetricsRegistry::HistogramFor(const std::string& name, const std::string& help,
                                         std::vector<double> bounds, const MetricLabels& labels) {
    std::lock_guard lock(mutex_);
    auto& series = FamilyFor(name, help, "histogram").series[labels];
    if (!std::holds_alternative<std::unique_ptr<Histogram>>(series))
        series = std::make_unique<Histogram>(std::move(bounds));
    return *std::get<std::unique_ptr<Histogram>>(series);
}

void MetricsRegistry::LimitHit(const std::string& limit, const std::string& what) {
    auto& hits =
        CounterFor("quartet_limit_hits_total",
                   "Requests or connections refused by a cap or rate limit", {{"limit", limit}});
    // `Add` returns the count before, so even with concurrent hits just one caller per `limit`
    // sees 0 and logs.
    if (hits.Add() == 0)
        base::Log("limit reached: " + what + " (logged once; see quartet_limit_hits_total)");
}

void MetricsRegistry::AddCollector(std::function<std::string()> collect) {
    std::lock_guard lock(mutex_);
    collectors_.push_back(std::move(collect));
}

std::string MetricsRegistry::Render() const {
    std::vector<std::function<std::string()>> collectors;
    {
        std::lock_guard lock(mutex_);
        collectors = collectors_;
    }
    // Collected outside the lock: a collector may read the store or update series.
    std::string collected;
    for (const auto& collect : collectors) collected += collect();
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& [name, family] : families_) {
        out += "# HELP " + name + " " + Escape(family->help, false) + "\n";
        out += "# TYPE " + name + " " + family->type + "\n";
        for (const auto& [labels, series] : family->series) {
            // A null counter, left when creating a series threw, matches no branch and is skipped.
            if (auto* c = std::get_if<std::unique_ptr<Counter>>(&series); c && *c)
                out += name + LabelText(labels) + " " + std::to_string((*c)->Value()) + "\n";
            else if (auto* g = std::get_if<std::unique_ptr<Gauge>>(&series))
                out += name + LabelText(labels) + " " + std::to_string((*g)->Value()) + "\n";
            else if (auto* h = std::get_if<std::unique_ptr<Histogram>>(&series))
                RenderHistogram(out, name, labels, **h);
        }
    }
    return out + collected;
}

}  // namespace server
