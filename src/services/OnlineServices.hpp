#pragma once
// The four client services wired together: real (one connection to quartet-server) or
// in memory (one backend), ready for the game's start-up code.
#include <filesystem>
#include <memory>

#include "engine/MainThreadQueue.hpp"
#include "engine/NetworkStatus.hpp"
#include "services/AuthService.hpp"
#include "services/DocumentDatabase.hpp"
#include "services/InMemoryBackend.hpp"
#include "services/PushMessaging.hpp"
#include "services/ServiceConnection.hpp"
#include "services/SocialKit.hpp"

namespace services {

/// One process's online services.
struct OnlineServices {
    std::shared_ptr<ServiceConnection> connection;  ///< none in memory
    std::shared_ptr<DocumentDatabase> database;
    std::shared_ptr<AuthService> auth;
    std::shared_ptr<PushMessaging> push;
    std::shared_ptr<SocialKit> social;
};

/// Connects to the service at `options`; remembered tokens live in the data directory.
OnlineServices MakeRemoteServices(const ConnectionOptions& options, engine::MainQueuePoster queue,
                                  engine::NetworkStatus& network);
/// The same with remembered tokens in `stateDir` (empty: remember nothing), the connection
/// on `context` when given (see ServiceConnection), else on an I/O thread of its own.
OnlineServices MakeRemoteServices(const ConnectionOptions& options, engine::MainQueuePoster queue,
                                  engine::NetworkStatus& network,
                                  const std::filesystem::path& stateDir,
                                  boost::asio::io_context* context = nullptr);
/// In-memory services on `backend` (share one backend between simulated devices).
OnlineServices MakeInMemoryServices(std::shared_ptr<InMemoryBackend> backend,
                                    engine::MainQueuePoster queue);

}  // namespace services
