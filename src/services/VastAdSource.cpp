/*
 * Fetches ads on a private I/O thread and hands each outcome back through the main-thread queue.
 * Fetch builds the tag on the caller's thread, then posts the work to the io_context, where
 * ResolveVast follows the tag using the getter that Impl supplies. The destructor ends that thread
 * before the members it uses go away.
 */
#include "services/VastAdSource.hpp"

#include <optional>
#include <thread>

#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>

#include "engine/Log.hpp"

#include "services/HttpFetch.hpp"
#include "services/RunLogged.hpp"
#include "services/VastChain.hpp"

namespace services {

namespace net = boost::asio;

namespace {

// Certificates verified against `caFile`, or the system's store when it is empty; none
// (logged) when the file cannot be read, and then https ads are no fill.
std::optional<net::ssl::context> MakeTlsContext(const std::string& caFile) {
    try {
        return VerifyingTlsContext(caFile);
    } catch (const std::exception& e) {
        engine::LogError("ad server certificates " + caFile + ": " + e.what());
        return std::nullopt;
    }
}

}  // namespace

// The order of members matters: thread comes last because it starts running ioc as soon as it is
// constructed, and work must already hold ioc open or the run could end for lack of work.
struct VastAdSource::Impl {
    explicit Impl(const std::string& caFile) : tls(MakeTlsContext(caFile)) {}
    std::optional<net::ssl::context> tls;
    net::io_context ioc;
    net::executor_work_guard<net::io_context::executor_type> work = net::make_work_guard(ioc);
    std::thread thread{[this] { RunLogged(ioc, "ad requests", [] {}); }};

    HttpGetter Getter() {
        return [this](const std::string& url, std::size_t maxBytes,
                      std::function<void(int, std::string)> done) {
            const auto parsed = ParseHttpUrl(url);
            // Status 0 reports a URL that cannot be fetched, here also an https one when no TLS
            // context could be made; plain http still works then.
            if (!parsed || (parsed->tls && !tls)) return done(0, {});
            FetchHttp(ioc, parsed->host, parsed->port, parsed->target, std::move(done),
                      parsed->tls ? &*tls : nullptr, maxBytes);
        };
    }
};

namespace {

// Percent-encodes byte by byte, so a space becomes "%20" and a two-byte UTF-8 letter becomes two
// escapes. The unsigned char keeps isalnum's argument and the kHex index from going negative.
std::string UrlEncoded(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

VastAdSource::VastAdSource(std::string tagUrl, engine::MainQueuePoster queue,
                           const std::string& caFile)
    : tagUrl_(std::move(tagUrl)), queue_(queue), impl_(std::make_unique<Impl>(caFile)) {}

// Stopping ioc abandons requests still under way, so their done callbacks may never run.
VastAdSource::~VastAdSource() {
    impl_->work.reset();
    impl_->ioc.stop();
    impl_->thread.join();
}

// There is nothing to load, but done still goes through the queue and does not run inside this
// call.
void VastAdSource::Start(std::function<void()> done) {
    queue_.Post(std::move(done));
}

// Replaces the first "{unit}" only; a tag without it is returned unchanged. With unit "main menu",
// "u={unit}" becomes "u=main%20menu".
std::string VastAdSource::TagFor(const std::string& unit) const {
    static constexpr std::string_view kMacro = "{unit}";
    std::string url = tagUrl_;
    if (const auto at = url.find(kMacro); at != std::string::npos)
        url.replace(at, kMacro.size(), UrlEncoded(unit));
    return url;
}

void VastAdSource::Fetch(const std::string& unit, AdFormat format, Done done) {
    // The result callback carries this copy, so delivering an ad does not go through the source
    // object.
    auto queue = queue_;
    net::post(impl_->ioc, [this, queue, tag = TagFor(unit), unit, format,
                           done = std::move(done)]() mutable {
        ResolveVast(impl_->Getter(), tag, unit, format,
                    [queue, done = std::move(done)](std::optional<LoadedAd> ad,
                                                    std::optional<AdError> error) mutable {
                        queue.Post([done = std::move(done), ad = std::move(ad),
                                     error = std::move(error)]() mutable {
                            done(std::move(ad), std::move(error));
                        });
                    });
    });
}

}  // namespace services
