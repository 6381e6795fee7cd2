/*
 * Serves HTTP on one connection, over a plain or a TLS stream, one request after another. Run
 * starts a loop of DoRead, OnRead, Write and OnWrite, which goes round again while the answer
 * keeps the connection alive. OnRead picks the way: a WebSocket upgrade moves the stream and the
 * slot to another session, an account form goes to the document service and is answered later, and
 * other requests are answered at once by HandleHttp. Each pending operation holds a shared pointer
 * to the session, so the session lives until no operation is left. The parser and the response are
 * members because asynchronous reads and writes use them after the starting call has returned.
 */
#include "server/HttpSession.hpp"

#include <algorithm>
#include <chrono>

#include "base/Log.hpp"
#include "protocol/Limits.hpp"
#include "server/Avatar.hpp"
#include "server/WebSocketSession.hpp"

namespace server {
namespace {

// The form actions must match kSocialRoutes, and the input names must match the keys Social picks
// from the body.
constexpr const char* kLoginPage =
    "<!doctype html><title>Quartet sign-in</title>"
    "<form method=\"post\" action=\"/social/login\"><h2>Log in</h2>"
    "<label>Handle <input name=\"handle\" maxlength=\"32\"></label> "
    "<label>Password <input name=\"password\" type=\"password\" maxlength=\"128\"></label> "
    "<button>Log in</button></form>"
    "<form method=\"post\" action=\"/social/signup\"><h2>New account</h2>"
    "<label>Handle <input name=\"handle\" maxlength=\"32\"></label> "
    "<label>Display name <input name=\"name\" maxlength=\"64\"></label> "
    "<label>Password <input name=\"password\" type=\"password\" maxlength=\"128\"></label> "
    "<button>Sign up</button></form>";

// The account ops behind the POST endpoints.
constexpr std::pair<std::string_view, const char*> kSocialRoutes[] = {
    {"/social/login", "social.login"},
    {"/social/signup", "social.signUp"},
    {"/social/password", "social.changePassword"},
};

// Decodes form encoding: "a+b%21" gives "a b!". A percent sign without two hex digits after it is
// kept as it stands, so malformed input is passed on and not refused, and stoi gets nothing it
// would throw on.
std::string UrlDecode(std::string_view in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '+') {
            // The casts matter: isxdigit is undefined for negative values, which a plain char
            // above 127 can have.
            out += ' ';
        } else if (in[i] == '%' && i + 2 < in.size() && std::isxdigit((unsigned char)in[i + 1]) &&
                   std::isxdigit((unsigned char)in[i + 2])) {
            out += char(std::stoi(std::string(in.substr(i + 1, 2)), nullptr, 16));
            // Skips the two digits; the loop's own step skips the percent sign.
            i += 2;
        } else {
            out += in[i];
        }
    }
    return out;
}

// Finds the first pair named `key` and decodes its value; the names themselves are compared
// undecoded. A key that is present without a value gives an empty string, a missing key gives
// none: in "a&b=1", "a" is "" and "c" is none. Social reads form bodies with it too, as they have
// the same format.
std::optional<std::string> QueryParam(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        auto amp = query.find('&');
        auto pair = query.substr(0, amp);
        auto eq = pair.find('=');
        if (pair.substr(0, eq) == key)
            return eq == std::string_view::npos ? "" : UrlDecode(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

// For refusals and failures: keep-alive is off, so need_eof in Write is true and the connection
// closes after this answer.
std::shared_ptr<http::response<http::string_body>> PlainAnswer(http::status status,
                                                               unsigned version, std::string body) {
    auto res = std::make_shared<http::response<http::string_body>>(status, version);
    res->set(http::field::server, "quartet-server");
    res->set(http::field::content_type, "text/plain");
    res->body() = std::move(body);
    res->keep_alive(false);
    res->prepare_payload();
    return res;
}

// The account op of a POST path, or none. The result points to a string literal, so it may outlive
// the request.
std::optional<const char*> SocialOp(std::string_view path) {
    for (const auto& [route, op] : kSocialRoutes) {
        if (path == route) return op;
    }
    return std::nullopt;
}

// The target up to its query: "/login?x=1" gives "/login". Without a question mark, find returns
// npos and substr keeps it all. The view points into `request` and must not outlive it.
std::string_view TargetPath(const http::request<http::string_body>& request) {
    std::string_view target(request.target().data(), request.target().size());
    return target.substr(0, target.find('?'));
}

// Codes not listed here become 500, so a new protocol error needs a line of its own to be told
// apart by status.
http::status StatusOf(const std::string& code) {
    namespace codes = protocol::codes;
    if (code == codes::kInvalidArgument) return http::status::bad_request;
    if (code == codes::kInvalidCredentials) return http::status::unauthorized;
    if (code == codes::kAlreadyExists || code == codes::kConflict) return http::status::conflict;
    if (code == codes::kUnavailable) return http::status::service_unavailable;
    if (code == codes::kRateLimited) return http::status::too_many_requests;
    return http::status::internal_server_error;
}

http::response<http::string_body> JsonResponse(unsigned version, bool keepAlive,
                                               http::status status, const protocol::Value& body) {
    http::response<http::string_body> res{status, version};
    res.set(http::field::server, "quartet-server");
    res.set(http::field::content_type, "application/json");
    res.keep_alive(keepAlive);
    res.body() = body.dump();
    // Comes after the body is set, because it derives Content-Length from the body.
    res.prepare_payload();
    return res;
}

// A value becomes 200 with the value as its body; an error becomes its mapped status with the code
// and message. A retry delay is given twice, in milliseconds in the body and in seconds in the
// Retry-After header.
http::response<http::string_body> SocialResponse(
    unsigned version, bool keepAlive,
    const std::variant<protocol::Value, protocol::Error>& result) {
    if (auto* login = std::get_if<protocol::Value>(&result))
        return JsonResponse(version, keepAlive, http::status::ok, *login);
    const auto& error = std::get<protocol::Error>(result);
    protocol::Value body{{"error", error.code}, {"message", error.message}};
    if (error.retryAfterMs == 0)
        return JsonResponse(version, keepAlive, StatusOf(error.code), body);
    body["retryAfterMs"] = error.retryAfterMs;
    auto res = JsonResponse(version, keepAlive, StatusOf(error.code), body);
    // Rounded up, so a client that obeys the header does not come back early: 1500 ms gives 2
    // seconds, 1000 ms gives 1.
    res.set(http::field::retry_after, std::to_string((error.retryAfterMs + 999) / 1000));
    return res;
}

// Accepts 1 to 64 letters, digits, hyphens and underscores; a slash or a percent sign fails, as
// the path is not decoded.
bool IsPictureId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (unsigned char c : id) {
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    }
    return true;
}

}  // namespace

// Answers a request that needs no waiting. The routes are tried in order and the first match
// returns; what matches none gets 404. Exceptions are left to OnRead, which turns them into a 500.
http::response<http::string_body> HandleHttp(const http::request<http::string_body>& request,
                                             SharedState& state, const net::ip::address& remote) {
    http::response<http::string_body> res{http::status::ok, request.version()};
    res.set(http::field::server, "quartet-server");
    res.keep_alive(request.keep_alive());
    auto answer = [&](http::status status, const char* type, std::string body) {
        res.result(status);
        res.set(http::field::content_type, type);
        res.body() = std::move(body);
        res.prepare_payload();
        return res;
    };
    std::string_view target(request.target().data(), request.target().size());
    auto question = target.find('?');
    std::string_view path = target.substr(0, question);
    std::string_view query = question == std::string_view::npos ? "" : target.substr(question + 1);
    // OnRead takes POSTs to these paths itself, so only other methods arrive here. This stands
    // before the general method check because its message has to name POST.
    if (SocialOp(path))
        return answer(http::status::method_not_allowed, "text/plain", "POST only\n");
    if (request.method() != http::verb::get && request.method() != http::verb::head)
        return answer(http::status::method_not_allowed, "text/plain", "GET only\n");
    if (path == "/health") {
        protocol::Value body{{"status", "ok"}, {"version", protocol::kProtocolVersion}};
        return answer(http::status::ok, "application/json", body.dump());
    }
    // Liveness above, readiness here: a load balancer sends no players to a server whose
    // database is gone.
    if (path == "/ready") {
        const bool ready = state.Service().StoreAnswers();
        protocol::Value body{{"status", ready ? "ready" : "unavailable"}};
        return answer(ready ? http::status::ok : http::status::service_unavailable,
                      "application/json", body.dump());
    }
    if (path == "/metrics") {
        if (!state.MayReadMetrics(remote))
            return answer(http::status::forbidden, "text/plain", "metrics are not served here\n");
        return answer(http::status::ok, "text/plain; version=0.0.4", state.Metrics().Render());
    }
    if (path == "/ads/vast")
        return answer(http::status::ok, "application/xml",
                      state.Ads().Vast(QueryParam(query, "unit").value_or(""), state.PublicUrl()));
    if (path == "/ads/track") {
        const bool known = state.Ads().Track(QueryParam(query, "ad").value_or(""),
                                             QueryParam(query, "event").value_or(""));
        return answer(known ? http::status::no_content : http::status::bad_request, "text/plain",
                      known ? "" : "unknown ad or event\n");
    }
    constexpr std::string_view kAdPicture = "/ads/picture/";
    if (path.starts_with(kAdPicture)) {
        if (const std::string* png = state.Ads().Picture(path.substr(kAdPicture.size())))
            return answer(http::status::ok, "image/png", *png);
        return answer(http::status::not_found, "text/plain", "not found\n");
    }
    if (path == "/login") return answer(http::status::ok, "text/html", kLoginPage);
    constexpr std::string_view kPicture = "/picture";
    // The extra 1 is for the leading slash, so at least one character is left for the id:
    // "/a/picture" has 10 characters against a bound of 9, and the next line cuts out 10 - 8 - 1 =
    // 1 character, "a".
    if (path.size() > kPicture.size() + 1 && path.ends_with(kPicture)) {
        auto id = path.substr(1, path.size() - kPicture.size() - 1);
        if (IsPictureId(id)) {
            auto type = QueryParam(query, "type").value_or("large");
            // An unknown type gets the large size, 200.
            int size = type == "small" ? 50 : type == "normal" ? 100 : type == "square" ? 50 : 200;
            return answer(http::status::ok, "image/png", AvatarPng(id, size));
        }
    }
    return answer(http::status::not_found, "text/plain", "not found\n");
}

template <class Stream>
HttpSession<Stream>::HttpSession(Stream&& stream, SharedState& state, ConnectionSlot slot)
    : stream_(std::move(stream)), state_(state), slot_(std::move(slot)) {}

// Moves to the stream's executor before touching the stream. TLS shakes hands first, under the
// same time limit as a request; a plain stream starts reading at once.
template <class Stream>
void HttpSession<Stream>::Run() {
    auto self = this->shared_from_this();
    net::dispatch(stream_.get_executor(), [self] {
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            beast::get_lowest_layer(self->stream_).expires_after(
                std::chrono::seconds(self->state_.Options().httpRequestTimeoutSeconds));
            self->stream_.async_handshake(
                ssl::stream_base::server,
                beast::bind_front_handler(&HttpSession::OnHandshake, self));
        } else {
            self->DoRead();
        }
    });
}

template <class Stream>
void HttpSession<Stream>::OnHandshake(beast::error_code ec) {
    // Returning without starting another operation drops the last reference held by a handler,
    // which ends the session.
    if (ec) return fail(ec, "tls handshake");
    DoRead();
}

template <class Stream>
void HttpSession<Stream>::DoRead() {
    // A parser serves one message, so each request gets a new one; this destroys the previous
    // request. The buffer stays, since it may already hold the start of the next request.
    parser_.emplace();
    // Sizes in bytes. A larger body or head makes the read fail, so it ends in OnRead's error
    // branch without an answer.
    parser_->body_limit(16384);
    parser_->header_limit(8192);
    // A head sent slowly holds a slot: each request has a short time to arrive whole.
    beast::get_lowest_layer(stream_).expires_after(
        std::chrono::seconds(state_.Options().httpRequestTimeoutSeconds));
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&HttpSession::OnRead, this->shared_from_this()));
}

// Decides who answers the request. The origin check counts for upgrades and account forms only;
// other requests are served whatever their origin.
template <class Stream>
void HttpSession<Stream>::OnRead(beast::error_code ec, std::size_t) {
    if (ec) return fail(ec, "http read");
    const auto& request = parser_->get();
    bool upgrade = websocket::is_upgrade(request);
    auto header = [&](http::field f) {
        auto v = request[f];
        return std::string_view(v.data(), v.size());
    };
    const bool trusted = state_.MayComeFrom(header(http::field::origin));
    if (upgrade && trusted) {
        // Lifts the deadline set in DoRead, which would otherwise go on running against the
        // WebSocket. After the next statement the stream and slot belong to the new session, so
        // this one must return without using them.
        beast::get_lowest_layer(stream_).expires_never();
        std::make_shared<WebSocketSession<Stream>>(std::move(stream_), state_, std::move(*slot_))
            ->Run(parser_->release());
        return;
    }
    const bool social = !upgrade && request.method() == http::verb::post &&
                        SocialOp(TargetPath(request)).has_value();
    if (social && trusted) return Social(*SocialOp(TargetPath(request)));
    // With an allowed origin both cases have returned above, so what is left here is refused.
    if (upgrade || social) {
        state_.Metrics().LimitHit("origin", "a WebSocket upgrade or form post from a foreign origin");
        response_ = PlainAnswer(http::status::forbidden, request.version(),
                                "this origin may not connect\n");
    } else {
        try {
            response_ = std::make_shared<http::response<http::string_body>>(
                HandleHttp(request, state_, slot_->Address()));
        } catch (const std::exception& e) {
            // A request nobody foresaw ends that request, never the server.
            base::LogError(std::string("http request failed: ") + e.what());
            response_ = PlainAnswer(http::status::internal_server_error, request.version(),
                                    "the request could not be completed\n");
        }
    }
    Write();
}

// Collects the form fields and hands them to the service. No read is started meanwhile, so the
// connection handles one request at a time.
template <class Stream>
void HttpSession<Stream>::Social(const char* op) {
    const auto& request = parser_->get();
    protocol::Value args = protocol::Value::object();
    for (const char* key : {"handle", "name", "password", "newPassword"}) {
        // A field that was not sent is left out of the arguments, while one sent empty is passed
        // as "".
        if (auto v = QueryParam(request.body(), key)) args[key] = *v;
    }
    unsigned version = request.version();
    bool keepAlive = request.keep_alive();
    // Answered when the password hashing is done, back on this connection's executor.
    state_.Service().SocialRequest(
        op, args, slot_->Key(),
        [self = this->shared_from_this(), version, keepAlive](auto result) {
            auto res = std::make_shared<http::response<http::string_body>>(
                SocialResponse(version, keepAlive, result));
            // The reply may come on another thread, so the response is stored and written only
            // back on the executor.
            net::post(self->stream_.get_executor(), [self, res] {
                self->response_ = res;
                self->Write();
            });
        });
}

// Sends response_, which must stay unchanged until OnWrite. No new deadline is set, so the one
// from DoRead covers the write as well.
template <class Stream>
void HttpSession<Stream>::Write() {
    bool close = response_->need_eof();
    http::async_write(
        stream_, *response_,
        beast::bind_front_handler(&HttpSession::OnWrite, this->shared_from_this(), close));
}

template <class Stream>
void HttpSession<Stream>::OnWrite(bool close, beast::error_code ec, std::size_t) {
    if (ec) return fail(ec, "http write");
    if (!close) return DoRead();
    if constexpr (std::is_same_v<Stream, TlsStream>) {
        // The TLS shutdown waits for the peer's answer; the limit keeps a silent peer from holding
        // the session longer than 5 seconds.
        beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(5));
        stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
    } else {
        beast::error_code ignored;
        // Closes the sending side only, so the peer sees the end after the whole answer. The
        // socket itself closes with the session, and an error here changes nothing.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }
}

// The member templates are defined in this source file, so each stream type in use needs its
// instantiation here or linking fails.
template class HttpSession<PlainStream>;
template class HttpSession<TlsStream>;

}  // namespace server
