// The metrics registry: the Prometheus text it renders and the once-only limit log.
#include "server/Metrics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Log.hpp"

namespace {

// The appended newline ties the match to the end of a line, so "q_open 3" is not found in "q_open
// 30". The start is not tied: a match may begin in mid-line.
bool Has(const std::string& text, const std::string& line) {
    return text.find(line + "\n") != std::string::npos;
}

TEST(MetricsRegistryTest, RendersCountersGaugesAndHistogramsInThePrometheusTextFormat) {
    server::MetricsRegistry m;
    // The same name and labels lead back to the same counter, so 3 here and the default step of 1
    // below render as 4. The third call has other labels and gets a line of its own.
    m.CounterFor("q_requests_total", "Requests", {{"op", "get"}, {"result", "ok"}}).Add(3);
    m.CounterFor("q_requests_total", "Requests", {{"op", "get"}, {"result", "ok"}}).Add();
    m.CounterFor("q_requests_total", "Requests", {{"op", "say \"hi\"\\"}}).Add();
    m.GaugeFor("q_open", "Open things").Add(5);
    m.GaugeFor("q_open", "Open things").Add(-2);
    // Worked through: 0.05 and 0.1 fall under the bound 0.1 (2), 0.5 adds to the bound 1 (3), and
    // 7.0 lies above both and shows only in +Inf (4). The sum is 0.05 + 0.1 + 0.5 + 7 = 7.65.
    auto& h = m.HistogramFor("q_seconds", "Latency", {0.1, 1});
    for (double v : {0.05, 0.1, 0.5, 7.0}) h.Observe(v);
    auto text = m.Render();
    EXPECT_TRUE(Has(text, "# HELP q_requests_total Requests")) << text;
    EXPECT_TRUE(Has(text, "# TYPE q_requests_total counter")) << text;
    EXPECT_TRUE(Has(text, "q_requests_total{op=\"get\",result=\"ok\"} 4")) << text;
    EXPECT_TRUE(Has(text, "q_requests_total{op=\"say \\\"hi\\\"\\\\\"} 1")) << text;
    EXPECT_TRUE(Has(text, "# TYPE q_open gauge")) << text;
    EXPECT_TRUE(Has(text, "q_open 3")) << text;
    EXPECT_TRUE(Has(text, "# TYPE q_seconds histogram")) << text;
    // Buckets are cumulative; an observation on a bound counts in that bound's bucket.
    EXPECT_TRUE(Has(text, "q_seconds_bucket{le=\"0.1\"} 2")) << text;
    EXPECT_TRUE(Has(text, "q_seconds_bucket{le=\"1\"} 3")) << text;
    EXPECT_TRUE(Has(text, "q_seconds_bucket{le=\"+Inf\"} 4")) << text;
    EXPECT_TRUE(Has(text, "q_seconds_count 4")) << text;
    EXPECT_TRUE(Has(text, "q_seconds_sum 7.65")) << text;
}

TEST(MetricsRegistryTest, OneNameKeepsOneType) {
    server::MetricsRegistry m;
    // Asking for the counter is enough to fix the type of the name; nothing has to be added to it
    // first.
    m.CounterFor("q_x", "x");
    EXPECT_THROW(m.GaugeFor("q_x", "x"), std::logic_error);
}

TEST(MetricsRegistryTest, ALimitIsLoggedTheFirstTimeItIsHitAndCountedEveryTime) {
    std::vector<std::string> lines;
    // The hook gets its state through a context pointer, as its lambda captures nothing, so
    // `lines` is handed over by address and cast back inside.
    engine::Logger::SetHook(
        [](engine::LogLevel, std::string_view line, void* context) {
            static_cast<std::vector<std::string>*>(context)->emplace_back(line);
        },
        &lines);
    server::MetricsRegistry m;
    for (int i = 0; i < 1000; ++i) m.LimitHit("connections", "connection cap of 10");
    m.LimitHit("listens", "listen cap");
    // The hook must be cleared before `lines` goes out of scope, or a later log line would be
    // written through a dangling pointer.
    engine::Logger::SetHook(nullptr, nullptr);
    auto mentions = [&](const std::string& what) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(what) != std::string::npos;
        });
    };
    // Both limits log once although "connections" was hit 1000 times first: the once-only rule
    // holds per limit, not for the whole registry.
    EXPECT_EQ(mentions("connection cap of 10"), 1);
    EXPECT_EQ(mentions("listen cap"), 1);
    EXPECT_TRUE(Has(m.Render(), "quartet_limit_hits_total{limit=\"connections\"} 1000"));
}

}  // namespace

namespace {

TEST(MetricsRegistryTest, NumbersTakeTheirShortestSpelling) {
    // Very small values switch to an exponent of at least two digits, and infinity takes the
    // spelling used for the last histogram bucket.
    const std::pair<double, const char*> cases[] = {
        {0.0005, "0.0005"}, {0.0025, "0.0025"}, {0.1, "0.1"},   {2.5, "2.5"},
        {10, "10"},         {1e-9, "1e-09"},    {7.65, "7.65"}, {INFINITY, "+Inf"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(server::MetricNumber(value), text) << text;
}

TEST(MetricsRegistryTest, CollectorsAddWhatTheyComputeAtEachScrape) {
    server::MetricsRegistry m;
    int scrapes = 0;
    // The collector runs inside Render, so the count rises by one per call. Its text has to bring
    // its own newline, which Has looks for.
    m.AddCollector([&] { return "q_scrapes " + std::to_string(++scrapes) + "\n"; });
    EXPECT_TRUE(Has(m.Render(), "q_scrapes 1"));
    EXPECT_TRUE(Has(m.Render(), "q_scrapes 2"));
}

}  // namespace
