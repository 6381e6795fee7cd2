#pragma once
// The whole quartet-server process: storage, service, listener and I/O threads.
#include <memory>
#include <string>

#include "server/DocumentService.hpp"
#include "server/SharedState.hpp"
#include "server/Store.hpp"
#include "server/TokenSigner.hpp"

namespace server {

/// Command-line settings.
struct ServerOptions {
    std::string listen = "127.0.0.1:8780";
    std::string db;          ///< "sqlite:PATH" or "postgresql://..."; empty: a file in the data dir
    std::string secretFile;  ///< empty: a file in the data dir
    bool newSecret = false;  ///< take a new secret although the database's sessions need theirs
    std::string previousSecretFile;  ///< the secret being rotated out; empty: none
    int threads = 0;                 ///< 0: up to four
    int scryptCost = 15;             ///< log2 of scrypt's N for new password hashes
    std::string versionName = "1.0";
    int versionCode = 1;
    std::string adsDir;  ///< the house-ad creatives; empty: none (every ad request: no fill)
    NetOptions net;
    RateLimits rates;
    StorageQuota quota;
    std::size_t maxListenersPerConnection = protocol::kMaxListenersPerConnection;
    std::size_t maxConnectionsPerUser = 16;
    std::size_t maxQueuedHashes = 32;
};

/// `options` with the data directory's database and secret file where none are given (the
/// directory is created for them).
ServerOptions WithDefaultFiles(ServerOptions options);

/// Runs until SIGINT or SIGTERM; SIGHUP reloads the TLS certificate and reopens the log.
class Server {
  public:
    /// Opens storage and binds the port; throws on failure.
    explicit Server(ServerOptions options);
    ~Server();
    /// Serves; returns after a stop signal once every acknowledged write is on disk.
    void Run();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
