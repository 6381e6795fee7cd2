/*
 * Walks from an ad tag to a finished ad through asynchronous GETs. Chain holds the state of one
 * request: Fetch gets a response, Read either follows a wrapper back into Fetch, goes on to
 * FetchPicture, or fails. Tracking URLs pile up along the way and pass at the end to a
 * VastTracker, or have their Error URLs requested by Fail.
 */
#include "services/VastChain.hpp"

namespace services {
namespace {

// Limit passed for tracking replies, whose bodies are thrown away.
constexpr std::size_t kTrackingBytes = 4096;

std::string WithErrorCode(std::string url, int code) {
    static constexpr std::string_view kMacro = "[ERRORCODE]";
    // Searching from the start again still ends, as the digits put in cannot form the macro. With
    // code 303, "?e=[ERRORCODE]" becomes "?e=303".
    for (auto at = url.find(kMacro); at != std::string::npos; at = url.find(kMacro))
        url.replace(at, kMacro.size(), std::to_string(code));
    return url;
}

void Ping(const HttpGetter& get, const std::string& url) {
    get(url, kTrackingBytes, [](int, std::string) {});
}

bool IsPng(const std::string& bytes) {
    // Tests for the eight signature bytes at the front; the rest of the image is not checked here.
    return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

// Must be owned by a shared_ptr: the pending callbacks hold it through shared_from_this, which
// keeps it alive between requests.
struct Chain : std::enable_shared_from_this<Chain> {
    HttpGetter get;
    std::string unit;
    AdFormat format{};
    std::function<void(std::optional<LoadedAd>, std::optional<AdError>)> done;
    VastTracking tracking;  // of the wrappers so far
    int wrappers = 0;

    // Ends the chain without an ad. Code 0 means there is nothing to report, so no Error URL is
    // requested.
    void Fail(int vastCode, const std::string& why) {
        if (vastCode != 0)
            for (const auto& url : tracking.errors) Ping(get, WithErrorCode(url, vastCode));
        done(std::nullopt, NoFill("No fill: " + why + "."));
    }

    // Asks for one byte more than ReadVast accepts, so that a body over its limit is refused there
    // rather than taken for one that just fits.
    void Fetch(const std::string& url) {
        get(url, kMaxVastBytes + 1, [self = shared_from_this()](int status, std::string body) {
            // Before the first wrapper no Error URLs have been gathered, so the code is 0.
            if (status != 200)
                return self->Fail(self->wrappers > 0 ? 301 : 0, "the ad server did not answer");
            self->Read(ReadVast(body));
        });
    }

    void Read(VastReading reading) {
        // Comes before the switch so that a failure below also reaches the Error URLs of this very
        // response.
        tracking.Append(reading.tracking);
        switch (reading.kind) {
            case VastReading::Kind::NoFill:
                // The reading's own code wins. An empty response, code 0, becomes 303 behind a
                // wrapper and stays unreported when the first server simply had no ad.
                return Fail(reading.errorCode != 0 ? reading.errorCode
                            : wrappers > 0         ? kVastNoAdsAfterWrapper
                                                   : 0,
                            reading.reason);
            case VastReading::Kind::Wrapper:
                // Counts before comparing: the fifth wrapper is still followed, the sixth fails.
                if (++wrappers > kMaxVastWrappers)
                    return Fail(kVastWrapperTooDeep, "wrapper chain too deep");
                return Fetch(reading.nextUrl);
            case VastReading::Kind::Inline:
                return FetchPicture(std::move(reading));
        }
    }

    void FetchPicture(VastReading reading) {
        if (format == AdFormat::Rewarded && reading.ad.duration <= 0)
            return Fail(kVastNoSupportedMedia, "a rewarded ad needs a duration");
        get(reading.pictureUrl, kMaxAdPictureBytes,
            [self = shared_from_this(), reading](int status, std::string body) mutable {
                if (status != 200 || !IsPng(body))
                    return self->Fail(kVastResourceFetchFailed, "the picture could not be fetched");
                AdCreative ad = std::move(reading.ad);
                ad.picture = std::move(body);
                ad.unit = self->unit;
                ad.format = self->format;
                // The tracker gets its own copies of the URLs and the getter, as the chain goes
                // away once its callbacks are done.
                auto tracker = std::make_shared<VastTracker>(self->tracking, self->get);
                self->done(LoadedAd{std::move(ad), std::move(tracker)}, std::nullopt);
            });
    }
};

}  // namespace

void ResolveVast(HttpGetter get, const std::string& tagUrl, const std::string& unit,
                 AdFormat format,
                 std::function<void(std::optional<LoadedAd>, std::optional<AdError>)> done) {
    auto chain = std::make_shared<Chain>();
    chain->get = std::move(get);
    chain->unit = unit;
    chain->format = format;
    chain->done = std::move(done);
    chain->Fetch(tagUrl);
}

void VastTracker::Track(AdEvent event) {
    if (event == AdEvent::Impression || event == AdEvent::Click) {
        for (const auto& url : event == AdEvent::Click ? tracking_.clicks : tracking_.impressions)
            Ping(get_, url);
        return;
    }
    // Two slots because Close answers to two event names; an unused slot stays null and matches
    // nothing.
    const char* names[2] = {nullptr, nullptr};
    switch (event) {
        case AdEvent::Start:
            names[0] = "start";
            break;
        case AdEvent::FirstQuartile:
            names[0] = "firstQuartile";
            break;
        case AdEvent::Midpoint:
            names[0] = "midpoint";
            break;
        case AdEvent::ThirdQuartile:
            names[0] = "thirdQuartile";
            break;
        case AdEvent::Complete:
            names[0] = "complete";
            break;
        case AdEvent::Close:
            names[0] = "close", names[1] = "closeLinear";
            break;
        case AdEvent::Impression:
        case AdEvent::Click:
            break;
    }
    for (const auto& [name, url] : tracking_.events)
        if ((names[0] && name == names[0]) || (names[1] && name == names[1])) Ping(get_, url);
}

}  // namespace services
