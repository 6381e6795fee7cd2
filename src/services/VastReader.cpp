/*
 * Turns the XML of one ad response into a VastReading. ReadVast checks size, syntax and version,
 * then lets the first Ad holding an InLine or Wrapper decide the outcome. For an InLine, tracking
 * and reward are read first, then the creatives are tried in order until one offers a PNG picture.
 * Refusals are ordinary readings of kind NoFill with a code and a reason, and they carry the
 * tracking found so far where the caller needs its Error URLs.
 */
#include "services/VastReader.hpp"

#include <pugixml.hpp>

#include <charconv>
#include <cstdlib>

namespace services {
namespace {

// Kind keeps its default, NoFill. The tracking is empty, so callers that have gathered URLs must
// put them in afterwards.
VastReading NoFillReading(int code, std::string reason) {
    VastReading r;
    r.errorCode = code;
    r.reason = std::move(reason);
    return r;
}

// URLs in these documents often stand on lines of their own, and the surrounding blanks would
// spoil them. Text of blanks alone gives an empty string.
std::string Trimmed(const char* text) {
    std::string_view s(text);
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

std::string TextOf(const pugi::xml_node& node) {
    return Trimmed(node.text().get());
}

void ReadUrls(const pugi::xml_node& parent, const char* name, std::vector<std::string>& out) {
    // An empty element is skipped, so that no blank URL is requested later.
    for (auto node : parent.children(name))
        if (auto url = TextOf(node); !url.empty()) out.push_back(std::move(url));
}

void ReadTrackingEvents(const pugi::xml_node& parent, VastTracking& tracking) {
    for (auto node : parent.child("TrackingEvents").children("Tracking"))
        if (auto url = TextOf(node); !url.empty())
            tracking.events.emplace_back(node.attribute("event").value(), std::move(url));
}

// Impressions, errors and every creative's tracking events of an InLine or Wrapper.
VastTracking ReadTracking(const pugi::xml_node& ad) {
    VastTracking t;
    ReadUrls(ad, "Impression", t.impressions);
    ReadUrls(ad, "Error", t.errors);
    // Runs over creatives that may not be the one shown: tracking is gathered before a picture is
    // chosen. A missing child is an empty node in pugixml, so the nested lookups need no checks.
    for (auto creative : ad.child("Creatives").children("Creative")) {
        ReadTrackingEvents(creative.child("Linear"), t);
        ReadTrackingEvents(creative.child("NonLinearAds"), t);
        ReadUrls(creative.child("Linear").child("VideoClicks"), "ClickTracking", t.clicks);
        for (auto nonLinear : creative.child("NonLinearAds").children("NonLinear"))
            ReadUrls(nonLinear, "NonLinearClickTracking", t.clicks);
    }
    return t;
}

bool IsPicture(std::string_view type) {
    return type == "image/png";
}

// A Linear creative: a picture MediaFile shown for its Duration; video is not played.
std::optional<VastReading> ReadLinear(const pugi::xml_node& linear, VastReading r) {
    // The reading comes in by value, so a creative that is given up leaves the caller's copy
    // unchanged. Three results are possible: a filled Inline reading, a NoFill reading with the
    // reason, or none when there is no MediaFile at all.
    const auto files = linear.child("MediaFiles");
    for (auto file : files.children("MediaFile")) {
        if (!IsPicture(file.attribute("type").value())) continue;
        r.pictureUrl = TextOf(file);
        if (r.pictureUrl.empty()) continue;
        // The first PNG with a URL settles the matter: a bad Duration ends the search, since it
        // belongs to the whole Linear and other files would share it.
        const auto duration = ParseVastDuration(TextOf(linear.child("Duration")));
        if (!duration) return NoFillReading(kVastXmlError, "Linear ad without a valid Duration");
        r.ad.duration = *duration;
        r.ad.link = TextOf(linear.child("VideoClicks").child("ClickThrough"));
        return r;
    }
    if (files.child("MediaFile")) return NoFillReading(kVastNoSupportedMedia, "video only");
    return std::nullopt;
}

// A NonLinear creative with a static picture.
std::optional<VastReading> ReadNonLinear(const pugi::xml_node& ads, VastReading r) {
    for (auto ad : ads.children("NonLinear")) {
        const auto resource = ad.child("StaticResource");
        if (!IsPicture(resource.attribute("creativeType").value())) continue;
        r.pictureUrl = TextOf(resource);
        if (r.pictureUrl.empty()) continue;
        // The duration is optional here, unlike in a Linear; without a valid one the ad keeps the
        // value it came with. Chain later turns down a rewarded ad whose duration is not above
        // zero.
        if (const auto d = ParseVastDuration(ad.attribute("minSuggestedDuration").value()))
            r.ad.duration = *d;
        r.ad.link = TextOf(ad.child("NonLinearClickThrough"));
        return r;
    }
    return std::nullopt;
}

void ReadReward(const pugi::xml_node& inlineAd, AdCreative& ad) {
    for (auto extension : inlineAd.child("Extensions").children("Extension")) {
        if (std::string_view(extension.attribute("type").value()) != "reward") continue;
        const auto reward = extension.child("Reward");
        if (!reward) continue;
        // A missing attribute keeps the value already there. With several reward extensions, a
        // later one overwrites the attributes it gives.
        ad.reward.Type = reward.attribute("type").as_string(ad.reward.Type.c_str());
        ad.reward.Amount = reward.attribute("amount").as_double(ad.reward.Amount);
    }
}

VastReading ReadInline(const pugi::xml_node& ad, const pugi::xml_node& inlineAd) {
    VastReading r;
    r.kind = VastReading::Kind::Inline;
    r.tracking = ReadTracking(inlineAd);
    r.ad.id = ad.attribute("id").value();
    r.ad.adSystem = TextOf(inlineAd.child("AdSystem"));
    ReadReward(inlineAd, r.ad);
    // Remembers the latest refusal of a Linear creative, so that its code and reason are reported
    // if no other creative has a picture.
    std::optional<VastReading> videoOnly;
    for (auto creative : inlineAd.child("Creatives").children("Creative")) {
        // An Ad without an id borrows the first creative id found, up to the creative that is
        // chosen.
        if (r.ad.id.empty()) r.ad.id = creative.attribute("id").value();
        // Linear takes precedence: a creative that has one is not searched for NonLinear pictures,
        // even when the Linear is refused.
        auto found = creative.child("Linear") ? ReadLinear(creative.child("Linear"), r)
                                              : ReadNonLinear(creative.child("NonLinearAds"), r);
        if (found && found->kind == VastReading::Kind::Inline) return *found;
        if (found) videoOnly = found;
    }
    VastReading none =
        videoOnly ? *videoOnly : NoFillReading(kVastNoSupportedMedia, "no picture creative");
    // The refusal was built without URLs or belongs to one creative; with the ad's tracking
    // restored, Chain can report the code to its Error URLs.
    none.tracking = r.tracking;
    return none;
}

}  // namespace

// Keeps order and duplicates: a URL listed by both a wrapper and its ad is requested twice.
void VastTracking::Append(const VastTracking& other) {
    impressions.insert(impressions.end(), other.impressions.begin(), other.impressions.end());
    errors.insert(errors.end(), other.errors.begin(), other.errors.end());
    events.insert(events.end(), other.events.begin(), other.events.end());
    clicks.insert(clicks.end(), other.clicks.begin(), other.clicks.end());
}

std::optional<double> ParseVastDuration(std::string_view text) {
    int h = 0, m = 0;
    double s = 0;
    // The length test comes first, as it makes the two index reads and the later substr calls
    // valid. Hours and minutes take exactly two characters, so "1:00:00" is malformed.
    if (text.size() < 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    auto number = [](std::string_view part, int& out) {
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
        // The whole part must be used up, so "1x" fails although it begins with a digit.
        return ec == std::errc() && end == part.data() + part.size();
    };
    if (!number(text.substr(0, 2), h) || !number(text.substr(3, 2), m)) return std::nullopt;
    // strtod needs a terminated string, which a slice of a string_view is not.
    const std::string seconds(text.substr(6));
    char* end = nullptr;
    s = std::strtod(seconds.c_str(), &end);
    if (end != seconds.c_str() + seconds.size() || s < 0 || s >= 60 || m >= 60 || h < 0)
        return std::nullopt;
    // For "00:01:30.5" this is 0 + 60 + 30.5, or 90.5 seconds.
    return h * 3600.0 + m * 60.0 + s;
}

VastReading ReadVast(std::string_view xml) {
    // Exactly 262144 bytes still pass; one more is refused before any parsing.
    if (xml.size() > kMaxVastBytes) return NoFillReading(kVastXmlError, "response too large");
    pugi::xml_document doc;
    // Plain parsing: pugixml expands no DTD entities, so hostile documents stay small.
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default))
        return NoFillReading(kVastXmlError, "malformed XML");
    const auto vast = doc.child("VAST");
    if (!vast) return NoFillReading(kVastXmlError, "not a VAST document");
    const std::string version = vast.attribute("version").value();
    // Just the first character counts: "2.0" and "4.2" pass, "1.0" does not, and a missing version
    // is refused too.
    if (version.empty() || version[0] < '2' || version[0] > '4')
        return NoFillReading(kVastVersionUnsupported, "VAST version " + version);
    VastReading none = NoFillReading(0, "no ad");
    // Error URLs directly under the root are returned only when no Ad holds an InLine or Wrapper.
    // The code stays 0, which leaves Chain to choose one by whether wrappers came before.
    ReadUrls(vast, "Error", none.tracking.errors);
    // An Ad with neither child is passed over. Once one has either, later Ads are not tried, even
    // if it ends in a refusal.
    for (auto ad : vast.children("Ad")) {
        if (auto inlineAd = ad.child("InLine")) return ReadInline(ad, inlineAd);
        if (auto wrapper = ad.child("Wrapper")) {
            VastReading r;
            r.kind = VastReading::Kind::Wrapper;
            r.tracking = ReadTracking(wrapper);
            r.nextUrl = TextOf(wrapper.child("VASTAdTagURI"));
            if (r.nextUrl.empty()) {
                auto bad = NoFillReading(kVastWrapperError, "wrapper without VASTAdTagURI");
                // Keeps the wrapper's own Error URLs, so that they hear of the missing address.
                bad.tracking = r.tracking;
                return bad;
            }
            return r;
        }
    }
    return none;
}

}  // namespace services
