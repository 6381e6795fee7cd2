#pragma once
// Advertisements from a table in memory, for tests: each format's loads succeed with a
// creative, fail, or never answer; the moments of every ad shown are recorded.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/MainThreadQueue.hpp"
#include "services/AdSource.hpp"

namespace services {

class InMemoryAdSource : public AdSource {
  public:
    enum class Outcome { Fill, Fail, Hang };

    explicit InMemoryAdSource(engine::MainQueuePoster queue);
    void Start(std::function<void()> done) override;
    void Fetch(const std::string& unit, AdFormat format, Done done) override;

    /// How the next loads of `format` end (all fill at first).
    void SetOutcome(AdFormat format, Outcome outcome) { outcomes_[format] = outcome; }
    /// The click-through link of the creatives served from now on (none at first).
    void SetLink(std::string link) { link_ = std::move(link); }
    /// The loads asked for so far, as (unit, format).
    const std::vector<std::pair<std::string, AdFormat>>& fetches() const { return fetches_; }
    /// The moments reported so far, as (creative id, event).
    const std::vector<std::pair<std::string, AdEvent>>& tracked() const { return tracked_->events; }
    /// The callbacks of loads that hang, oldest first (tests may answer them late).
    std::vector<Done>& hanging() { return hanging_; }

  private:
    struct Log {
        std::vector<std::pair<std::string, AdEvent>> events;
    };
    engine::MainQueuePoster queue_;
    std::map<AdFormat, Outcome> outcomes_;
    std::vector<std::pair<std::string, AdFormat>> fetches_;
    std::shared_ptr<Log> tracked_ = std::make_shared<Log>();
    std::vector<Done> hanging_;
    std::string link_;
    int served_ = 0;
};

}  // namespace services
