/*
 * Builds the set of client services in one of two forms behind the same interfaces. The remote
 * form creates the connection first, because each service is constructed on it; the in-memory form
 * gives one backend and one queue to all four.
 */
#include "services/OnlineServices.hpp"

#include "base/DataDirectory.hpp"
#include "services/InMemoryDocumentDatabase.hpp"
#include "services/InMemoryIdentity.hpp"
#include "services/WsAuthService.hpp"
#include "services/WsDocumentDatabase.hpp"
#include "services/WsPushMessaging.hpp"
#include "services/WsSocialKit.hpp"

namespace services {

OnlineServices MakeRemoteServices(const ConnectionOptions& options, engine::MainQueuePoster queue,
                                  engine::NetworkStatus& network) {
    // No context is passed, so the connection runs on its own I/O thread.
    return MakeRemoteServices(options, queue, network, base::DataDirectory());
}

OnlineServices MakeRemoteServices(const ConnectionOptions& options, engine::MainQueuePoster queue,
                                  engine::NetworkStatus& network,
                                  const std::filesystem::path& stateDir,
                                  boost::asio::io_context* context) {
    // An empty stateDir must give an empty path: joining it with the name would instead yield a
    // file relative to the working directory.
    auto slot = [&](const char* name, const char* what) {
        return SecretSlot(stateDir.empty() ? std::filesystem::path() : stateDir / name, what);
    };
    OnlineServices s;
    s.connection = context ? std::make_shared<ServiceConnection>(options, queue, &network, *context)
                           : std::make_shared<ServiceConnection>(options, queue, &network);
    s.database = std::make_shared<WsDocumentDatabase>(s.connection, options.offlineCopies);
    // Sign-in and the social kit must hold the same gate object, so it is made once here and
    // passed to both.
    auto gate = std::make_shared<SignOutGate>();
    s.auth = std::make_shared<WsAuthService>(s.connection, slot("session.token", "sign-in"), gate);
    s.push = std::make_shared<WsPushMessaging>(s.connection, slot("push.token", "the push token"));
    s.social = std::make_shared<WsSocialKit>(s.connection, slot("social.token", "the social-network sign-in"),
                                             gate);
    return s;
}

OnlineServices MakeInMemoryServices(std::shared_ptr<InMemoryBackend> backend,
                                    engine::MainQueuePoster queue) {
    // The connection stays null here, so callers must check it before use.
    OnlineServices s;
    s.database = std::make_shared<InMemoryDocumentDatabase>(backend, queue);
    s.auth = std::make_shared<InMemoryAuthService>(backend, queue);
    s.push = std::make_shared<InMemoryPushMessaging>(backend, queue);
    s.social = std::make_shared<InMemorySocialKit>(backend, queue);
    return s;
}

}  // namespace services
