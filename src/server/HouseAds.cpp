/*
 * Turns a folder holding ads.json and PNG files into VAST XML, and counts the events clients
 * report back. The constructor loads everything once; after that the creatives and the counter
 * table are only read, and the turn counter served_ is atomic. A client asks Vast for a unit, then
 * follows the picture and tracking URLs in that answer, which lead back to Picture and Track by
 * creative id. An entry that fails a check is logged and left out while the others still load.
 */
#include "server/HouseAds.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/Log.hpp"

namespace server {
namespace {

constexpr std::size_t kMaxPictureBytes = 2 * 1024 * 1024;

// Accepted names go unescaped into file paths, URLs and XML attributes, hence the narrow character
// set. With no slash and no ".." a picture name stays a direct child of the folder: "a.b.png"
// passes, "a..png" and "x/y.png" do not.
bool IsSafeName(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    return std::all_of(s.begin(), s.end(),
                       [](unsigned char c) {
                           return std::isalnum(c) || c == '-' || c == '_' || c == '.';
                       }) &&
           s.find("..") == std::string_view::npos;
}

// Gives nothing when the size can't be read or is over maxBytes; a file of exactly maxBytes is
// still read. An empty file comes back as an empty string, not as a failure.
std::optional<std::string> ReadFile(const std::filesystem::path& path, std::size_t maxBytes) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > maxBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Tests the file stream rather than text: a failed open shows on in, while an empty file sets
    // the fail bit on text alone.
    if (!in) return std::nullopt;
    return text.str();
}

// Works one character at a time, so the ampersands it adds are not escaped again. Apostrophes pass
// unchanged, so the result belongs in element text or in double-quoted attributes.
std::string XmlEscaped(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Splits off whole seconds first and rounds the rest to milliseconds: 90.25 gives whole 90 and
// millis 250, so 00:01:30.250. ReadEntry admits only durations under 3600, which keeps the hour
// field at 00.
std::string Clock(double seconds) {
    const int whole = int(seconds);
    const int millis = int((seconds - whole) * 1000 + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", whole / 3600, whole / 60 % 60,
                  whole % 60, millis);
    return text;
}

// Fields are read with defaults first and checked afterwards, so a missing id, unit, kind or
// picture fails as an empty string. A missing duration means 5 seconds, and a missing link an ad
// without a click target.
std::optional<HouseCreative> ReadEntry(const nlohmann::json& e, const std::filesystem::path& folder,
                                       std::string& why) {
    // The comma operator sets why and then yields nullopt as the return value; the checks below
    // use the same form.
    if (!e.is_object()) return why = "not an object", std::nullopt;
    HouseCreative c;
    c.id = e.value("id", "");
    c.unit = e.value("unit", "");
    c.kind = e.value("kind", "");
    c.duration = e.value("duration", 5.0);
    c.link = e.value("link", "");
    const std::string picture = e.value("picture", "");
    if (!IsSafeName(c.id)) return why = "bad id", std::nullopt;
    if (c.unit.empty() || c.unit.size() > 128) return why = "bad unit", std::nullopt;
    if (c.kind != "banner" && c.kind != "interstitial" && c.kind != "rewarded")
        return why = "kind must be banner, interstitial or rewarded", std::nullopt;
    // Written as a negated range so that a NaN would be refused too; the ends 0 and 3600 are both
    // out.
    if (!(c.duration > 0 && c.duration < 3600)) return why = "bad duration", std::nullopt;
    if (!IsSafeName(picture)) return why = "bad picture name", std::nullopt;
    auto bytes = ReadFile(folder / picture, kMaxPictureBytes);
    // rfind with position 0 compares only the start, here with the eight-byte PNG signature, and
    // doesn't search the rest of the bytes.
    if (!bytes || bytes->rfind("\x89PNG\r\n\x1a\n", 0) != 0)
        return why = "picture " + picture + " is not a readable PNG", std::nullopt;
    c.picture = std::move(*bytes);
    return c;
}

}  // namespace

std::vector<HouseCreative> ReadHouseCreatives(const std::filesystem::path& folder) {
    const auto text = ReadFile(folder / "ads.json", 1 << 20);
    if (!text) {
        base::LogError("house ads: no readable " + (folder / "ads.json").string() +
                         "; answering no fill");
        return {};
    }
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    // parse was told not to throw, so bad JSON arrives as a discarded value. contains must come
    // before the lookup, because operator[] on a const object requires the key to exist.
    if (json.is_discarded() || !json.contains("creatives") || !json["creatives"].is_array()) {
        base::LogError("house ads: " + (folder / "ads.json").string() +
                         " has no \"creatives\" list; answering no fill");
        return {};
    }
    std::vector<HouseCreative> out;
    for (const auto& entry : json["creatives"]) {
        std::string why;
        if (auto c = ReadEntry(entry, folder, why)) {
            out.push_back(std::move(*c));
        } else {
            base::LogError("house ads: skipping creative " + entry.dump() + ": " + why);
        }
    }
    return out;
}

HouseAds::HouseAds(const std::filesystem::path& folder, MetricsRegistry& metrics) {
    if (folder.empty()) return;
    creatives_ = ReadHouseCreatives(folder);
    // Fetches the counters up front, in kEvents order, so that Track only follows a pointer. The
    // pointers are not owned: the counters must outlive this object.
    for (const auto& c : creatives_)
        for (std::size_t e = 0; e < kEvents.size(); ++e)
            counts_[c.id][e] = &metrics.CounterFor(
                "quartet_ad_events_total", "Moments of house ads reported by clients",
                {{"creative", c.id}, {"event", std::string(kEvents[e])}});
    base::Log("house ads: " + std::to_string(creatives_.size()) + " creatives from " +
                folder.string());
}

// With duplicate ids the first creative in ads.json wins. The pointer stays valid as long as this
// object, since creatives_ is not changed after construction.
const HouseCreative* HouseAds::Find(std::string_view id) const {
    for (const auto& c : creatives_)
        if (c.id == id) return &c;
    return nullptr;
}

std::string HouseAds::Vast(std::string_view unit, const std::string& base) {
    std::vector<const HouseCreative*> matching;
    for (const auto& c : creatives_)
        if (c.unit == unit) matching.push_back(&c);
    // A VAST element without ads is the no-fill answer; served_ doesn't advance for it.
    if (matching.empty()) return "<VAST version=\"4.2\"/>\n";
    // Takes the matching creatives in turn: with two of them, served_ values 0, 1 and 2 pick the
    // first, the second and the first again. The units share one counter, so requests for other
    // units move the turn as well.
    const HouseCreative& c = *matching[served_++ % matching.size()];
    const std::string track = base + "/ads/track?ad=" + c.id + "&event=";
    const std::string picture = base + "/ads/picture/" + c.id;
    std::string events;
    // Impressions and clicks get elements of their own below, so only the other events become
    // Tracking entries. The URLs stand in CDATA, where the bare ampersand before "event" needs no
    // escaping.
    for (std::string_view e : kEvents)
        if (e != "impression" && e != "click")
            events += "<Tracking event=\"" + std::string(e) + "\"><![CDATA[" + track +
                      std::string(e) + "]]></Tracking>";
    std::string creative;
    if (c.kind == "rewarded") {
        creative = "<Linear><Duration>" + Clock(c.duration) + "</Duration><TrackingEvents>" +
                   events + "</TrackingEvents>" +
                   (c.link.empty() ? ""
                                   : "<VideoClicks><ClickThrough>" + XmlEscaped(c.link) +
                                         "</ClickThrough><ClickTracking><![CDATA[" + track +
                                         "click]]></ClickTracking></VideoClicks>") +
                   "<MediaFiles><MediaFile delivery=\"progressive\" type=\"image/png\">"
                   "<![CDATA[" +
                   picture + "]]></MediaFile></MediaFiles></Linear>";
    } else {
        // The link is ordinary element text, so unlike the CDATA URLs it has to be escaped. With
        // an empty link the click tracking goes too, as in the rewarded form.
        creative = "<NonLinearAds><NonLinear minSuggestedDuration=\"" + Clock(c.duration) +
                   "\"><StaticResource creativeType=\"image/png\"><![CDATA[" + picture +
                   "]]></StaticResource>" +
                   (c.link.empty() ? ""
                                   : "<NonLinearClickThrough>" + XmlEscaped(c.link) +
                                         "</NonLinearClickThrough><NonLinearClickTracking>"
                                         "<![CDATA[" +
                                         track + "click]]></NonLinearClickTracking>") +
                   "</NonLinear><TrackingEvents>" + events + "</TrackingEvents></NonLinearAds>";
    }
    return "<VAST version=\"4.2\"><Ad id=\"" + c.id + "\"><InLine><AdSystem>quartet-server" +
           "</AdSystem><AdTitle>" + XmlEscaped(c.id) + "</AdTitle><Impression><![CDATA[" + track +
           "impression]]></Impression><Creatives><Creative id=\"" + c.id + "\">" + creative +
           "</Creative></Creatives>" +
           (c.kind == "rewarded" ? "<Extensions><Extension type=\"reward\"><Reward "
                                   "type=\"coins\" amount=\"100\"/></Extension></Extensions>"
                                 : "") +
           "</InLine></Ad></VAST>\n";
}

const std::string* HouseAds::Picture(std::string_view id) const {
    const HouseCreative* c = Find(id);
    return c ? &c->picture : nullptr;
}

bool HouseAds::Track(std::string_view id, std::string_view event) {
    const auto it = counts_.find(id);
    const auto e = std::find(kEvents.begin(), kEvents.end(), event);
    if (it == counts_.end() || e == kEvents.end()) return false;
    // The event's position in kEvents is also its index in the counter array, so "midpoint" adds
    // to entry 3. Reordering kEvents keeps working, because the constructor fills the array from
    // the same list.
    it->second[std::size_t(e - kEvents.begin())]->Add();
    return true;
}

}  // namespace server
