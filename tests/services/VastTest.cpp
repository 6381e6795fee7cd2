// The VAST reader and the chain that follows wrappers, against a table of responses served
// from memory.
#include <gtest/gtest.h>

#include <map>

#include "services/VastChain.hpp"
#include "services/VastReader.hpp"

namespace {

using services::AdEvent;
using services::AdFormat;
using services::LoadedAd;

// The PNG signature followed by plain text. It is no decodable image, yet the chain accepts it,
// while the "GIF89a" body further down is refused.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";

std::string Inline(const std::string& creative, const std::string& extra = "") {
    return "<VAST version=\"4.2\"><Ad id=\"ad1\"><InLine><AdSystem>house</AdSystem>"
           "<Impression><![CDATA[http://t/imp]]></Impression>"
           "<Error>http://t/err?c=[ERRORCODE]</Error><Creatives><Creative id=\"c1\">" +
           creative + "</Creative></Creatives>" + extra + "</InLine></Ad></VAST>";
}

// A non-linear ad has no Duration element; its four seconds come from minSuggestedDuration.
const std::string kNonLinear =
    "<NonLinearAds><NonLinear minSuggestedDuration=\"00:00:04\">"
    "<StaticResource creativeType=\"image/png\">http://a/pic.png</StaticResource>"
    "<NonLinearClickThrough>http://a/go</NonLinearClickThrough>"
    "<NonLinearClickTracking>http://t/click</NonLinearClickTracking></NonLinear>"
    "<TrackingEvents><Tracking event=\"close\">http://t/close</Tracking></TrackingEvents>"
    "</NonLinearAds>";

// The video is listed before the picture on purpose: the reader must pass over the mp4 and choose
// the PNG. The duration carries a fraction, and there are two click trackers, so both have to be
// kept in order.
const std::string kLinearPicture =
    "<Linear><Duration>00:00:15.500</Duration><TrackingEvents>"
    "<Tracking event=\"start\">http://t/start</Tracking>"
    "<Tracking event=\"midpoint\">http://t/mid</Tracking>"
    "<Tracking event=\"complete\">http://t/complete</Tracking></TrackingEvents>"
    "<VideoClicks><ClickThrough>https://a/modes</ClickThrough>"
    "<ClickTracking>http://t/vclick1</ClickTracking><ClickTracking>http://t/vclick2</ClickTracking>"
    "</VideoClicks><MediaFiles><MediaFile type=\"video/mp4\">http://a/v.mp4</MediaFile>"
    "<MediaFile type=\"image/png\">http://a/pic.png</MediaFile></MediaFiles></Linear>";

// Nothing here can be shown as a picture, which leads to error 403.
const std::string kVideoOnly =
    "<Linear><Duration>00:00:15</Duration><MediaFiles>"
    "<MediaFile type=\"video/mp4\">http://a/v.mp4</MediaFile></MediaFiles></Linear>";

std::string Wrapper(const std::string& next) {
    return "<VAST version=\"4.0\"><Ad><Wrapper><AdSystem>net</AdSystem>"
           "<Impression>http://t/wrap-imp</Impression><Error>http://t/wrap-err?c=[ERRORCODE]"
           "</Error><VASTAdTagURI>" +
           next + "</VASTAdTagURI></Wrapper></Ad></VAST>";
}

// Answers requests from `bodies` and records each address in `asked`, including those it cannot
// serve. The getter captures `this`, so a Served must outlive anything that keeps the getter, such
// as an ad's tracker.
struct Served {
    std::map<std::string, std::string> bodies;
    std::vector<std::string> asked;
    services::HttpGetter Getter() {
        return [this](const std::string& url, std::size_t maxBytes, auto done) {
            asked.push_back(url);
            auto it = bodies.find(url);
            // An unknown address and a body over the caller's limit look alike to the caller:
            // status 0 and no body.
            if (it == bodies.end() || it->second.size() > maxBytes) return done(0, "");
            done(200, it->second);
        };
    }
};

struct Resolved {
    std::optional<LoadedAd> ad;
    std::optional<services::AdError> error;
};

// Reading `out` straight after the call works because Served completes each request before its
// getter returns, so the whole chain has run by then.
Resolved Resolve(Served& served, AdFormat format = AdFormat::Interstitial) {
    Resolved out;
    services::ResolveVast(served.Getter(), "http://ads/tag", "unit-1", format,
                          [&](std::optional<LoadedAd> ad, std::optional<services::AdError> e) {
                              out.ad = std::move(ad);
                              out.error = std::move(e);
                          });
    return out;
}

bool Asked(const Served& s, const std::string& url) {
    return std::find(s.asked.begin(), s.asked.end(), url) != s.asked.end();
}

// One set of responses and what resolving it must give. `errorUrlsAsked` lists addresses that must
// have been requested; others may be too, and an empty list checks nothing.
struct ChainCase {
    const char* name;
    std::map<std::string, std::string> bodies;
    AdFormat format;
    bool fills;
    std::vector<std::string> errorUrlsAsked;
};

std::map<std::string, std::string> WrapperChain(int wrappers) {
    std::map<std::string, std::string> bodies{{"http://a/pic.png", kPng}};
    std::string url = "http://ads/tag";
    for (int i = 1; i <= wrappers; ++i) {
        const std::string next = "http://net/" + std::to_string(i);
        bodies[url] = Wrapper(next);
        url = next;
    }
    bodies[url] = Inline(kNonLinear);
    return bodies;
}

// The limit lies between five and six wrappers. A wrapper's error address gets 301 when the next
// response cannot be fetched, 302 when the chain is too deep and 303 when it ends in an empty
// answer. An empty first answer has no error address to report to. The huge case pads with
// kMaxVastBytes spaces, so the markup around them takes it over that size.
const ChainCase kChainCases[] = {
    {"inline non-linear picture",
     {{"http://ads/tag", Inline(kNonLinear)}, {"http://a/pic.png", kPng}},
     AdFormat::Interstitial,
     true,
     {}},
    {"inline linear picture for a rewarded ad",
     {{"http://ads/tag", Inline(kLinearPicture)}, {"http://a/pic.png", kPng}},
     AdFormat::Rewarded,
     true,
     {}},
    {"five wrappers deep", WrapperChain(5), AdFormat::Banner, true, {}},
    {"six wrappers deep is too deep",
     WrapperChain(6),
     AdFormat::Banner,
     false,
     {"http://t/wrap-err?c=302"}},
    {"video only",
     {{"http://ads/tag", Inline(kVideoOnly)}},
     AdFormat::Rewarded,
     false,
     {"http://t/err?c=403"}},
    {"malformed",
     {{"http://ads/tag", "<VAST version=\"4.2\"><Ad><InLine>"}},
     AdFormat::Banner,
     false,
     {}},
    {"huge",
     {{"http://ads/tag", Inline(kNonLinear, std::string(services::kMaxVastBytes, ' '))},
      {"http://a/pic.png", kPng}},
     AdFormat::Banner,
     false,
     {}},
    {"empty answer: no fill",
     {{"http://ads/tag", "<VAST version=\"4.2\"/>"}},
     AdFormat::Banner,
     false,
     {}},
    {"not VAST", {{"http://ads/tag", "<html><body>hi</body></html>"}}, AdFormat::Banner, false, {}},
    {"picture missing",
     {{"http://ads/tag", Inline(kNonLinear)}},
     AdFormat::Banner,
     false,
     {"http://t/err?c=502"}},
    {"picture that is no PNG",
     {{"http://ads/tag", Inline(kNonLinear)}, {"http://a/pic.png", "GIF89a"}},
     AdFormat::Banner,
     false,
     {"http://t/err?c=502"}},
    {"wrapper to nothing",
     {{"http://ads/tag", Wrapper("http://net/none")}},
     AdFormat::Banner,
     false,
     {"http://t/wrap-err?c=301"}},
    {"wrapper to an empty answer",
     {{"http://ads/tag", Wrapper("http://net/1")}, {"http://net/1", "<VAST version=\"4.2\"/>"}},
     AdFormat::Banner,
     false,
     {"http://t/wrap-err?c=303"}},
    {"server down", {}, AdFormat::Banner, false, {}},
};

TEST(VastChain, ResolvesOrRefusesEachResponse) {
    for (const ChainCase& c : kChainCases) {
        SCOPED_TRACE(c.name);
        // Declared before the result, so it is destroyed after the ad whose tracker may still use
        // its getter.
        Served served{c.bodies, {}};
        const Resolved r = Resolve(served, c.format);
        EXPECT_EQ(r.ad.has_value(), c.fills);
        EXPECT_EQ(r.error.has_value(), !c.fills);
        if (r.ad) {
            EXPECT_EQ(r.ad->creative.picture, kPng);
            EXPECT_EQ(r.ad->creative.unit, "unit-1");
            EXPECT_EQ(r.ad->creative.format, c.format);
        } else {
            // The caller sees the same code for every refusal, whatever VAST code went to the
            // error addresses.
            EXPECT_EQ(r.error->code, 3) << r.error->ToString();
        }
        for (const auto& url : c.errorUrlsAsked) EXPECT_TRUE(Asked(served, url)) << url;
    }
}

// The linear part covers the fractional duration, the reward from the extension and the choice of
// picture; the non-linear part covers the elements that replace Duration and VideoClicks.
TEST(VastReader, ReadsTheInlineAd) {
    const auto r = services::ReadVast(
        Inline(kLinearPicture,
               "<Extensions><Extension type=\"reward\"><Reward type=\"coins\" amount=\"100\"/>"
               "</Extension></Extensions>"));
    ASSERT_EQ(r.kind, services::VastReading::Kind::Inline) << r.reason;
    EXPECT_EQ(r.pictureUrl, "http://a/pic.png");
    EXPECT_DOUBLE_EQ(r.ad.duration, 15.5);
    EXPECT_EQ(r.ad.adSystem, "house");
    EXPECT_EQ(r.ad.id, "ad1");
    EXPECT_EQ(r.ad.reward.Type, "coins");
    EXPECT_DOUBLE_EQ(r.ad.reward.Amount, 100);
    EXPECT_EQ(r.tracking.impressions, std::vector<std::string>{"http://t/imp"});
    ASSERT_EQ(r.tracking.events.size(), 3u);
    EXPECT_EQ(r.tracking.events[0].first, "start");
    EXPECT_EQ(r.ad.link, "https://a/modes");
    EXPECT_EQ(r.tracking.clicks, (std::vector<std::string>{"http://t/vclick1", "http://t/vclick2"}));

    const auto n = services::ReadVast(Inline(kNonLinear));
    ASSERT_EQ(n.kind, services::VastReading::Kind::Inline);
    EXPECT_DOUBLE_EQ(n.ad.duration, 4);
    EXPECT_EQ(n.ad.link, "http://a/go");
    EXPECT_EQ(n.tracking.clicks, std::vector<std::string>{"http://t/click"});
}

// Each field needs two digits, minutes stop at 59 and nothing may follow the seconds. A valid text
// is summed in seconds: 01:02:03 is 3600 + 120 + 3 = 3723.
TEST(VastReader, RefusesBadDurationsAndVersions) {
    for (const char* text : {"", "1:00:00", "00:61:00", "00:00:xx", "00:00:05x"})
        EXPECT_FALSE(services::ParseVastDuration(text)) << text;
    EXPECT_DOUBLE_EQ(*services::ParseVastDuration("01:02:03"), 3723);
    const auto old = services::ReadVast("<VAST version=\"1.0\"/>");
    EXPECT_EQ(old.errorCode, services::kVastVersionUnsupported);
}

TEST(VastTracker, RequestsEachMomentsUrlsAndThoseOfTheWrappers) {
    Served served{WrapperChain(2), {}};
    const Resolved r = Resolve(served);
    ASSERT_TRUE(r.ad);
    // Forgets the tag, wrapper and picture requests made while resolving, so that only tracking
    // requests are compared.
    served.asked.clear();
    r.ad->tracker->Track(AdEvent::Impression);
    r.ad->tracker->Track(AdEvent::Close);
    r.ad->tracker->Track(AdEvent::Click);
    // One impression asks for the addresses of both wrappers first and then the ad's own. Close
    // and click add one request each, because these wrappers carry no trackers for them.
    EXPECT_EQ(served.asked,
              (std::vector<std::string>{"http://t/wrap-imp", "http://t/wrap-imp", "http://t/imp",
                                        "http://t/close", "http://t/click"}));
}

}  // namespace
