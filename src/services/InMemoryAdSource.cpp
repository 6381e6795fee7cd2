/*
 * Answers ad loads according to the outcome set for the format, posting fills and failures to the
 * queue so that done never runs inside Fetch. A hanging load is kept aside instead, for the test
 * to answer. Filled ads carry a tracker that writes their events to the source's log.
 */
#include "services/InMemoryAdSource.hpp"

namespace services {
namespace {

class RecordingTracker : public AdTracker {
  public:
    RecordingTracker(std::string id, std::function<void(std::string, AdEvent)> record)
        : id_(std::move(id)), record_(std::move(record)) {}
    void Track(AdEvent event) override { record_(id_, event); }

  private:
    std::string id_;
    std::function<void(std::string, AdEvent)> record_;
};

}  // namespace

InMemoryAdSource::InMemoryAdSource(engine::MainQueuePoster queue) : queue_(queue) {}

void InMemoryAdSource::Start(std::function<void()> done) {
    queue_.Post(std::move(done));
}

void InMemoryAdSource::Fetch(const std::string& unit, AdFormat format, Done done) {
    // Recorded before the outcome is chosen, so failed and hanging loads are listed too.
    fetches_.emplace_back(unit, format);
    const auto it = outcomes_.find(format);
    const Outcome outcome = it == outcomes_.end() ? Outcome::Fill : it->second;
    if (outcome == Outcome::Hang) {
        hanging_.push_back(std::move(done));
        return;
    }
    if (outcome == Outcome::Fail) {
        queue_.Post([done = std::move(done)] { done(std::nullopt, NoFill()); });
        return;
    }
    AdCreative creative;
    // The counter is shared by all formats and moves only on a fill, so two fills of different
    // formats end in "-1" and "-2".
    creative.id = std::string(FormatName(format)) + "-" + std::to_string(++served_);
    creative.unit = unit;
    creative.format = format;
    creative.adSystem = "in-memory";
    creative.link = link_;
    // Held weakly: a tracker that outlives the source drops its events.
    std::weak_ptr<Log> log = tracked_;
    auto tracker =
        std::make_shared<RecordingTracker>(creative.id, [log](std::string id, AdEvent e) {
            if (auto l = log.lock()) l->events.emplace_back(std::move(id), e);
        });
    queue_.Post([done = std::move(done), loaded = LoadedAd{creative, tracker}]() mutable {
        done(std::move(loaded), std::nullopt);
    });
}

}  // namespace services
