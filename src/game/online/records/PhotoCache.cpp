/*
 * Hands out pictures by id and downloads those it lacks, one requested download per id at a time.
 * Callers poll Get, which returns none until the picture is stored. A completion either stores the
 * picture or moves retryAt into the future; nothing retries by itself, so the next attempt needs
 * another Get after that time.
 */
#include "game/online/records/PhotoCache.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Log.hpp"
#include "engine/Time.hpp"
#include "services/SocialKit.hpp"

namespace game::online {
namespace {

bool LooksLikePicture(const std::string& bytes) {
    // A download can succeed and still deliver something else, so the leading PNG or JPEG
    // signature decides.
    return bytes.starts_with("\x89PNG\r\n\x1a\n") || bytes.starts_with("\xff\xd8\xff");
}

}  // namespace

double PhotoCache::RetryDelay(int failures) {
    if (failures <= 0) return 0;
    // Failures 1, 2 and 3 give 1, 2 and 4 seconds; the ninth gives 256, and the tenth would give
    // 512 but is held at 300.
    return std::min(LONGEST_RETRY_SECONDS, FIRST_RETRY_SECONDS * std::pow(2.0, failures - 1));
}

PhotoCache::Picture PhotoCache::Get(services::SocialKit* social, const std::string& id,
                                    const engine::Time& time) {
    if (id.empty()) return nullptr;
    // The first request creates the entry, whose retryAt of 0 imposes no wait.
    Entry& entry = (*entries_)[id];
    if (entry.picture || entry.downloading || !social || time.time < entry.retryAt)
        return entry.picture;
    Start(*social, id, entry, time);
    return nullptr;
}

void PhotoCache::Start(services::SocialKit& social, const std::string& id, Entry& entry,
                       const engine::Time& time) {
    // Set before the request goes out, so a completion that runs inside DownloadPicture can clear
    // the flag without it being set again afterwards.
    entry.downloading = true;
    ++entry.attempts;
    // Completions arrive on the main thread during a frame of the world that owns the time.
    std::weak_ptr<std::map<std::string, Entry>> entries = entries_;
    // The completion holds only a weak pointer to the entries: once the cache is gone, the lock
    // fails and the result is dropped.
    social.DownloadPicture(id, [entries, id, &time](services::Result<std::string> result) {
        auto map = entries.lock();
        if (!map) return;
        Entry& entry = (*map)[id];
        entry.downloading = false;
        std::string why;
        if (!result.Ok())
            why = "failed: " + result.error->message;
        else if (!LooksLikePicture(result.value))
            why = "is not a picture";
        if (why.empty()) {
            entry.failures = 0;
            entry.picture = std::make_shared<const std::string>(std::move(result.value));
            return;
        }
        ++entry.failures;
        entry.retryAt = time.time + RetryDelay(entry.failures);
        engine::LogError("Photo of " + id + " " + why + "; tried again in " +
                         std::to_string(int(RetryDelay(entry.failures))) + " s");
    });
}

void PhotoCache::Put(const std::string& id, Picture picture) {
    Entry& entry = (*entries_)[id];
    entry.picture = std::move(picture);
    entry.failures = 0;
    // Earlier failures no longer delay a download, which matters if the picture put here is null.
    entry.retryAt = 0;
}

bool PhotoCache::Downloading(const std::string& id) const {
    auto it = entries_->find(id);
    return it != entries_->end() && it->second.downloading;
}

int PhotoCache::Attempts(const std::string& id) const {
    auto it = entries_->find(id);
    return it == entries_->end() ? 0 : it->second.attempts;
}

}  // namespace game::online
