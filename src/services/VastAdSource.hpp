#pragma once
// Advertisements from any VAST 4 ad server over HTTP or HTTPS (certificates verified, host
// name checked), fetched on a background thread; results reach the main thread through its
// queue.
#include <memory>
#include <string>

#include "engine/MainThreadQueue.hpp"
#include "services/AdSource.hpp"

namespace services {

class VastAdSource : public AdSource {
  public:
    /// `tagUrl` is the ad tag; "{unit}" in it stands for the ad unit asked for. https servers
    /// must show a certificate valid for their host that `caFile` (PEM) vouches for, or the
    /// system's store when it is empty.
    VastAdSource(std::string tagUrl, engine::MainQueuePoster queue, const std::string& caFile = "");
    ~VastAdSource() override;
    VastAdSource(const VastAdSource&) = delete;
    VastAdSource& operator=(const VastAdSource&) = delete;

    void Start(std::function<void()> done) override;
    void Fetch(const std::string& unit, AdFormat format, Done done) override;

    /// The ad tag for `unit`.
    std::string TagFor(const std::string& unit) const;

  private:
    struct Impl;
    std::string tagUrl_;
    engine::MainQueuePoster queue_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace services
