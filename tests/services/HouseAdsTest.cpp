// The house ads of a real quartet-server with a test creatives folder, loaded and shown
// through the VAST client, over HTTP or HTTPS; the moments reported come back in /metrics.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "services/Advertising.hpp"
#include "services/HttpFetch.hpp"
#include "services/VastAdSource.hpp"
#include "support/Certificate.hpp"
#include "support/RecordingAdPresenter.hpp"
#include "support/ServerProcess.hpp"

namespace {

using namespace std::chrono_literals;
using services::AdFormat;

// The PNG signature followed by plain text. The tests compare these bytes and never decode them,
// so it need not be a real picture.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "test picture";

using Presenter = testsupport::RecordingAdPresenter;

// Each test gets its own temporary folder and queue. The servers and ad sources are locals of the
// test body, so they are gone before these members are destroyed.
class HouseAdsTest : public ::testing::Test {
  protected:
    // Of the four entries only coins and strip are expected to be served. The entry bad has a kind
    // the tests expect to be skipped, and the last one has an id that climbs out of the folder.
    // Both streams are temporaries, closed at the end of their statements, so the files are
    // complete before a server starts.
    void SetUp() override {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "coins.png", std::ios::binary) << kPng;
        std::ofstream(folder / "ads.json") << R"({"creatives": [
            {"id": "coins", "unit": "test-rewarded", "kind": "rewarded", "picture": "coins.png",
             "duration": 3, "link": "http://example.invalid/?from=ad&unit=rewarded"},
            {"id": "strip", "unit": "test-banner", "kind": "banner", "picture": "coins.png"},
            {"id": "bad", "unit": "test-banner", "kind": "video", "picture": "coins.png"},
            {"id": "../escape", "unit": "test-banner", "kind": "banner", "picture": "coins.png"}
        ]})";
    }
    // A server on its own database file: one server per SQLite file.
    std::unique_ptr<testsupport::ServerProcess> Start(const std::string& adsDir,
                                                      std::vector<std::string> args = {}) {
        // The folder option goes after the caller's own arguments, such as the TLS ones.
        args.insert(args.end(), {"--ads-dir", adsDir});
        return std::make_unique<testsupport::ServerProcess>(
            "sqlite:" + (dir.Path() / ("db" + std::to_string(++servers))).string(),
            dir.Path() / "secret", 0, args);
    }
    // Raised before use, so the databases are db1, db2 and so on. A test can therefore keep two
    // servers running at once.
    int servers = 0;
    // The {unit} part stays in the string as it is. The ad source receives the template, and the
    // unit is named later, in each load call.
    std::string Tag(unsigned short port) {
        return "http://127.0.0.1:" + std::to_string(port) + "/ads/vast?unit={unit}";
    }
    // Runs the queued callbacks on the test's own thread until done() holds. After 10 s it returns
    // without reporting anything, so callers must check the result themselves.
    template <class Done>
    void Pump(Done done) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < until) {
            queue.Drain();
            std::this_thread::sleep_for(5ms);
        }
    }
    // Fetches the page synchronously: run() returns once the private io_context has no work left,
    // so the callback's reference to body is still valid. The status is ignored, and body stays
    // empty if the callback never comes.
    std::string Metrics(unsigned short port) {
        boost::asio::io_context ioc;
        std::string body;
        services::FetchHttp(ioc, "127.0.0.1", port, "/metrics",
                            [&](int, std::string b) { body = std::move(b); });
        ioc.run();
        return body;
    }
    // Must stay above folder, whose initializer calls dir.Path(); members are built in the order
    // they are declared.
    testsupport::TempDir dir;
    std::filesystem::path folder = dir.Path() / "ads";
    engine::MainThreadQueue queue;
};

// Follows one ad the whole way: load over HTTP, show, play to the end, click, close, reward, and
// finally the server's own counters.
TEST_F(HouseAdsTest, ARewardedAdLoadsShowsPaysAndIsCounted) {
    auto server = Start(folder.string());
    services::Advertising ads(std::make_shared<services::VastAdSource>(Tag(server->Port()), queue));
    auto presenter = std::make_shared<Presenter>();
    ads.SetPresenter(presenter);
    std::shared_ptr<services::RewardedAd> ad;
    // Kept apart from ad so that a failed load also ends the wait, instead of using up the full 10
    // s.
    bool answered = false;
    ads.LoadRewardedAd("test-rewarded", {}, [&](auto loaded, auto error) {
        answered = true;
        ad = loaded;
        // The message after << is evaluated only when the expectation fails, so error is
        // dereferenced only when it holds a value.
        EXPECT_FALSE(error) << error->ToString();
    });
    Pump([&] { return answered; });
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->GetResponseInfo().adSystem, "quartet-server");
    std::optional<services::AdReward> reward;
    ad->Show([&](services::AdReward r) { reward = r; });
    ASSERT_TRUE(presenter->playback);
    EXPECT_EQ(presenter->playback->creative().picture, kPng);
    EXPECT_DOUBLE_EQ(presenter->playback->creative().duration, 3);
    // The & in the link has to survive the trip through the VAST answer, which is XML, where a
    // bare & is not allowed.
    EXPECT_EQ(presenter->playback->creative().link,
              "http://example.invalid/?from=ad&unit=rewarded");
    // The creative lasts 3 s, so this reports playback at its end. The test plays the presenter's
    // part by hand, with no real waiting.
    presenter->playback->Progress(3);
    presenter->playback->ClickThrough();
    presenter->playback->Close();
    ASSERT_TRUE(reward);
    EXPECT_EQ(reward->Type, "coins");
    // The entry in ads.json gives no amount, so 100 comes from outside the creatives folder.
    EXPECT_DOUBLE_EQ(reward->Amount, 100);

    const std::string impression =
        "quartet_ad_events_total{creative=\"coins\",event=\"impression\"} 1";
    const std::string complete = "quartet_ad_events_total{creative=\"coins\",event=\"complete\"} 1";
    const std::string click = "quartet_ad_events_total{creative=\"coins\",event=\"click\"} 1";
    std::string metrics;
    // Asks for a fresh page on each round until all three moments are counted. The last page is
    // kept, so the checks below can tell which one is missing and print it.
    Pump([&] {
        metrics = Metrics(server->Port());
        return metrics.find(impression) != std::string::npos &&
               metrics.find(complete) != std::string::npos &&
               metrics.find(click) != std::string::npos;
    });
    EXPECT_NE(metrics.find(impression), std::string::npos) << metrics;
    EXPECT_NE(metrics.find(complete), std::string::npos) << metrics;
    EXPECT_NE(metrics.find(click), std::string::npos) << metrics;
    EXPECT_EQ(metrics.find("creative=\"bad\""), std::string::npos) << "a bad entry is skipped";
}

TEST_F(HouseAdsTest, ABannerShowsAndUnknownUnitsOrNoFolderAreNoFill) {
    auto server = Start(folder.string());
    services::Advertising ads(std::make_shared<services::VastAdSource>(Tag(server->Port()), queue));
    auto presenter = std::make_shared<Presenter>();
    ads.SetPresenter(presenter);
    auto banner =
        ads.CreateBannerView("test-banner", services::AdSize::Banner(), services::AdPosition::Top);
    bool loaded = false;
    // Set before LoadAd, so the handler is in place whenever the answer arrives.
    banner->OnBannerAdLoaded = [&] { loaded = true; };
    banner->LoadAd({});
    Pump([&] { return loaded; });
    // The test-banner unit has three entries, but strip is the one with both a known kind and a
    // plain id.
    EXPECT_EQ(presenter->banner, "strip");

    std::optional<services::AdError> error;
    ads.LoadInterstitialAd("no-such-unit", {}, [&](auto, auto e) { error = e; });
    Pump([&] { return error.has_value(); });
    ASSERT_TRUE(error);
    // The HTTPS test expects the same code for a refused certificate, so the code alone does not
    // tell the two causes apart.
    EXPECT_EQ(error->code, 3);

    auto bare = Start("");
    services::Advertising none(std::make_shared<services::VastAdSource>(Tag(bare->Port()), queue));
    // Without this the error from the unknown unit would still be set, and the next Pump would
    // return at once.
    error.reset();
    none.LoadRewardedAd("test-rewarded", {}, [&](auto, auto e) { error = e; });
    Pump([&] { return error.has_value(); });
    EXPECT_TRUE(error);
}

TEST_F(HouseAdsTest, AnHttpsAdServerFillsOnlyWithACertificateTrustedForItsHost) {
    struct Case {
        const char* what;
        const char* names;  // what the server's certificate is valid for
        bool trusted;       // the client is given it as its CA file
        bool fills;
    };
    // Gives each case its own folder, certs0 to certs2, so no certificate or key carries over.
    int made = 0;
    for (const Case& c : {Case{"trusted through the CA file", "IP:127.0.0.1", true, true},
                          Case{"unknown to the system store", "IP:127.0.0.1", false, false},
                          Case{"valid for another host", "DNS:quartet.example", true, false}}) {
        SCOPED_TRACE(c.what);
        const auto certs = dir.Path() / ("certs" + std::to_string(made++));
        std::filesystem::create_directories(certs);
        testsupport::MakeCertificate(certs, c.names);
        auto server = Start(folder.string(), {"--tls-cert", (certs / "cert.pem").string(),
                                              "--tls-key", (certs / "key.pem").string()});
        const std::string tag =
            "https://127.0.0.1:" + std::to_string(server->Port()) + "/ads/vast?unit={unit}";
        // The server's own certificate doubles as the client's CA file, so no separate authority
        // is needed.
        services::Advertising ads(std::make_shared<services::VastAdSource>(
            tag, queue, c.trusted ? (certs / "cert.pem").string() : ""));
        auto presenter = std::make_shared<Presenter>();
        ads.SetPresenter(presenter);
        bool answered = false;
        std::shared_ptr<services::RewardedAd> ad;
        std::optional<services::AdError> error;
        ads.LoadRewardedAd("test-rewarded", {}, [&](auto loaded, auto e) {
            answered = true;
            ad = loaded;
            error = e;
        });
        Pump([&] { return answered; });
        // A refused connection must still be answered through the callback; silence until the
        // deadline fails the case.
        ASSERT_TRUE(answered);
        if (!c.fills) {
            EXPECT_FALSE(ad);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, 3) << error->ToString();
            continue;
        }
        ASSERT_TRUE(ad) << (error ? error->ToString() : "");
        ad->Show([](services::AdReward) {});
        ASSERT_TRUE(presenter->playback);
        EXPECT_EQ(presenter->playback->creative().picture, kPng) << "the picture over https too";
    }
}

}  // namespace
