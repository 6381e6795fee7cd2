#pragma once
// Where advertisements come from: an ad server (VAST) or a table in memory for tests.
#include <functional>
#include <optional>
#include <string>

#include "services/AdTypes.hpp"

namespace services {

class AdSource {
  public:
    using Done = std::function<void(std::optional<LoadedAd>, std::optional<AdError>)>;
    virtual ~AdSource() = default;
    /// Gets ready; `done` runs on the main thread.
    virtual void Start(std::function<void()> done) = 0;
    /// Fetches one ad of `format` for `unit`; `done` runs on the main thread with the ad or
    /// the error.
    virtual void Fetch(const std::string& unit, AdFormat format, Done done) = 0;
};

}  // namespace services
