#pragma once
// Profile pictures by social id for the whole run of a world. The cache starts and owns each
// download, so a picture asked for by a row or card that goes away still arrives for the
// others; a failed download is tried again later, each time after a longer wait.
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {
struct Time;
}
namespace services {
class SocialKit;
}

namespace game::online {

class PhotoCache {
  public:
    using Picture = std::shared_ptr<const std::string>;
    /// The wait before the first retry; each further failure doubles it, up to the longest.
    static constexpr double FIRST_RETRY_SECONDS = 1;
    static constexpr double LONGEST_RETRY_SECONDS = 300;

    /// The picture of `id` once it is here, else none. Asking starts the download through
    /// `social` unless one is under way or a retry is not yet due by the world's `time`.
    Picture Get(services::SocialKit* social, const std::string& id, const engine::Time& time);
    /// Keeps `picture` as the picture of `id`.
    void Put(const std::string& id, Picture picture);
    /// Whether a download of `id` is under way.
    bool Downloading(const std::string& id) const;
    /// How many downloads of `id` were started.
    int Attempts(const std::string& id) const;
    /// The wait after `failures` failed downloads in a row.
    static double RetryDelay(int failures);

  private:
    struct Entry {
        Picture picture;
        bool downloading = false;
        int attempts = 0;
        int failures = 0;
        double retryAt = 0;  // game time
    };
    void Start(services::SocialKit& social, const std::string& id, Entry& entry,
               const engine::Time& time);
    // Shared with the downloads' completions, which may come after the cache is gone.
    std::shared_ptr<std::map<std::string, Entry>> entries_ =
        std::make_shared<std::map<std::string, Entry>>();
};

}  // namespace game::online
