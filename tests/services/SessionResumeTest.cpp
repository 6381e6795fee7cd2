// A remembered sign-in on a new connection: nothing else goes out before the service has
// answered it, an answer the service could not check is asked again, and a damaged or
// refused token file is set aside instead of crashing the game or losing the account.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "Worlds.hpp"
#include "services/SecretSlot.hpp"
#include "support/ErrorLog.hpp"
#include "support/StubService.hpp"

namespace {

using nlohmann::json;

struct Client {
    Client(unsigned short port, const std::filesystem::path& state) {
        services::ConnectionOptions options;
        options.port = port;
        options.maxBackoff = std::chrono::milliseconds(100);
        device.Use(services::MakeRemoteServices(options, device.queue, device.network, state));
    }
    testworld::Device device;
};

// The stub's log of requests, in the order they arrived.
struct Requests {
    // The stub's handler adds requests while the test may be asking for them, so both methods take
    // this lock.
    std::mutex mutex;
    std::vector<json> seen;
    void Add(const json& r) {
        std::lock_guard lock(mutex);
        seen.push_back(r);
    }
    // Returns a copy, so the caller can keep iterators into it while more requests arrive. A
    // request without an op appears as an empty string.
    std::vector<std::string> Ops() {
        std::lock_guard lock(mutex);
        std::vector<std::string> ops;
        for (const auto& r : seen) ops.push_back(r.value("op", ""));
        return ops;
    }
};

// The answer repeats the request's id, by which the client finds the callback that waits for it.
json Ok(const json& request) {
    return {{"id", request.value("id", 0)}, {"ok", true}};
}

// The code decides what the client does next: after "unavailable" it asks the resume again, after
// "invalid_token" it sets the saved token aside.
json Refused(const json& request, const char* code) {
    return {{"id", request.value("id", 0)},
            {"ok", false},
            {"error", {{"code", code}, {"message", "refused by the stub"}}}};
}

// Answers like the service whose database is away for the first `unchecked` resumes, and
// refuses every request but hello and auth.* on a connection that has not signed in.
std::optional<json> Answer(Requests& requests, int& unchecked, bool& signedIn,
                           const json& request) {
    // Logged before it is judged, so requests that get refused count in the order checks too.
    requests.Add(request);
    std::string op = request.value("op", "");
    if (op == "hello" || op == "push.register") return Ok(request);
    if (op == "auth.resume") {
        // With 2 at the start, the first two resumes are refused and leave 1 and 0. The third gets
        // through, which makes three in the log.
        if (unchecked > 0) {
            --unchecked;
            return Refused(request, "unavailable");
        }
        signedIn = true;
        auto answer = Ok(request);
        answer["uid"] = "u1";
        return answer;
    }
    if (!signedIn) return Refused(request, "unauthenticated");
    // A listen gets two messages, the plain answer and then the first snapshot. The snapshot names
    // its listener by the id of the listen request.
    if (op == "listen")
        return json::array(
            {Ok(request),
             {{"push", "snapshot"}, {"listener", request.value("id", 0)}, {"exists", false}}});
    return Ok(request);
}

TEST(SessionResume, ASignInTheServiceCouldNotCheckIsAskedAgainBeforeAnythingElseIsSent) {
    testsupport::TempDir dir;
    services::SecretSlot(dir.Path() / "session.token", "sign-in").Save("s1");
    Requests requests;
    int unchecked = 2;
    bool signedIn = false;
    testsupport::StubService stub(
        [&](int, const json& request) { return Answer(requests, unchecked, signedIn, request); });
    Client client(stub.Port(), dir.Path());
    auto& d = client.device;
    int snapshots = 0;
    // This listen and the write below are issued right away, while the resume is still unanswered.
    // The client has to hold both: sent early, they would be refused as unauthenticated and the
    // write would end with an error.
    auto registration =
        d.db->ListenDocument("users/u1", [&](const services::DocumentSnapshot&) { ++snapshots; });
    std::optional<services::Status> written;
    d.db->Set("users/u1", {{"Name", "Ann"}}, [&](services::Status s) { written = s; });

    // All three are needed: the user shows that the resume succeeded, the other two that the held
    // requests were sent afterwards and not dropped.
    ASSERT_TRUE(d.RunUntil([&] { return d.auth->CurrentUser() && written && snapshots > 0; }));
    EXPECT_EQ(d.auth->CurrentUser()->uid, "u1");
    EXPECT_FALSE(*written) << (*written)->message;
    auto ops = requests.Ops();
    auto resumes = std::count(ops.begin(), ops.end(), "auth.resume");
    EXPECT_EQ(resumes, 3) << "asked until answered";
    auto firstOther = std::find_if(ops.begin(), ops.end(), [](const std::string& op) {
        return op != "hello" && op != "auth.resume";
    });
    // base() of the reverse search points one past the last resume. For hello, three resumes and a
    // listen, that is index 4, which is also where the first other request stands, so the
    // comparison holds. A listen sent between two resumes would have a smaller index and fail.
    auto lastResume = std::find(ops.rbegin(), ops.rend(), "auth.resume").base();
    EXPECT_GE(firstOther, lastResume) << "a request went out before the session was resumed";
    registration.Stop();
}

TEST(SessionResume, ARefusedTokenIsSetAsideAndTheHeldRequestsAreAnswered) {
    testsupport::TempDir dir;
    const auto file = dir.Path() / "session.token";
    services::SecretSlot(file, "sign-in").Save("s1");
    Requests requests;
    // No sign-in ever succeeds here, so a request released after the refusal can only be refused
    // in its turn. What counts is that its callback runs.
    testsupport::StubService stub([&](int, const json& request) -> std::optional<json> {
        requests.Add(request);
        std::string op = request.value("op", "");
        if (op == "auth.resume") return Refused(request, "invalid_token");
        if (op == "hello") return Ok(request);
        return Refused(request, "unauthenticated");
    });
    // Must exist before the client, so that nothing logged while it starts is missed.
    testsupport::ErrorLog log;
    Client client(stub.Port(), dir.Path());
    auto& d = client.device;
    std::optional<services::Status> written;
    d.db->Set("users/u1", {{"Name", "Ann"}}, [&](services::Status s) { written = s; });
    ASSERT_TRUE(d.RunUntil([&] { return written.has_value(); }));
    ASSERT_TRUE(*written);
    EXPECT_EQ((*written)->code, "unauthenticated") << "answered, not left waiting";
    // The write's answer does not promise that the file has been moved already, so this is awaited
    // as well.
    ASSERT_TRUE(d.RunUntil([&] { return !std::filesystem::exists(file); }));
    EXPECT_FALSE(d.auth->CurrentUser());
    // Taking the flag also clears it, as the second call shows, so the player gets the message a
    // single time.
    EXPECT_TRUE(d.auth->TakeRefusedSignIn()) << "the player is to be told";
    EXPECT_FALSE(d.auth->TakeRefusedSignIn()) << "once";
    std::ifstream kept(file.string() + ".corrupt");
    std::string value((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(value, "s1") << "the refused token is kept aside";
    EXPECT_TRUE(log.Has("sign-in: " + file.string() +
                        " was refused by the service; not used (kept as " + file.string() +
                        ".corrupt)"));
}

// A token file with a byte that is no token's: the file is set aside, the game goes on
// without it (signed out, or asking for a new push token) and the connection keeps working.
TEST(SessionResume, DamagedTokenFilesAreSetAsideAndTheConnectionKeepsWorking) {
    for (const char* name : {"session.token", "push.token"}) {
        SCOPED_TRACE(name);
        testsupport::TempDir dir;
        const auto file = dir.Path() / name;
        // Both cases begin with a good session. In the session.token case the block below
        // overwrites it; in the push.token case it stays and the client can sign in with it.
        services::SecretSlot(dir.Path() / "session.token", "sign-in").Save("s1");
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so the value cannot even be
            // put into a JSON request as text.
            out << "s1\xff\xfe";
        }
        Requests requests;
        int unchecked = 0;
        bool signedIn = false;
        testsupport::StubService stub([&](int, const json& request) {
            return Answer(requests, unchecked, signedIn, request);
        });
        testsupport::ErrorLog log;
        Client client(stub.Port(), dir.Path());
        auto& d = client.device;
        auto read = d.Await<services::Result<services::DocumentSnapshot>>(
            [&](auto done) { d.db->Get("app/version", done); });
        // With the damaged push token the session s1 is resumed and the read succeeds. With the
        // damaged session there is no sign-in, so the stub refuses the read; an answer still
        // comes, which shows that the connection works.
        EXPECT_EQ(read.Ok(), std::string(name) == "push.token") << "signed in only with a token";
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_TRUE(std::filesystem::exists(file.string() + ".corrupt"));
        for (const auto& request : requests.seen) {
            EXPECT_NE(request.value("token", ""), "s1\xff\xfe");
        }
        ASSERT_FALSE(log.lines.empty());
        // Only the end is compared, because the label before the path differs between the two
        // files.
        EXPECT_TRUE(log.lines.front().ends_with(file.string() + " is damaged; not used (kept as " +
                                                file.string() + ".corrupt)"))
            << log.lines.front();
    }
}

}  // namespace
