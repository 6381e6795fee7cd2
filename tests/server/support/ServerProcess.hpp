#pragma once
// Starts a real quartet-server on 127.0.0.1 with an ephemeral port, and stops it by pid.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

/// A fresh directory under the system temp dir, removed when the object dies.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    /// The directory.
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

/// One quartet-server child process.
class ServerProcess {
  public:
    /// Starts the server with `db` ("sqlite:..." or a PostgreSQL URL; empty: none given) and
    /// `secretFile`;
    /// `port` 0 asks for an ephemeral one on 127.0.0.1 (a "--listen" in `extraArgs` replaces
    /// it); `openFileLimit` above 0 sets the child's soft and hard open-file limit; a set
    /// `errorLog` receives the child's standard error. Waits until it listens.
    ServerProcess(const std::string& db, const std::filesystem::path& secretFile,
                  unsigned short port = 0, std::vector<std::string> extraArgs = {},
                  long openFileLimit = 0, const std::filesystem::path& errorLog = {});
    /// Stops the server with SIGTERM if it still runs.
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    /// The port it listens on.
    unsigned short Port() const { return port_; }
    /// The child's pid.
    pid_t Pid() const { return pid_; }
    /// Sends SIGTERM and waits; returns the exit status (as from waitpid).
    int Stop();
    /// Sends SIGKILL and waits.
    void Kill();
    /// True while the child has not exited.
    bool Running();
    /// CPU time (user and system) the child has used so far.
    double CpuSeconds() const;

  private:
    pid_t pid_ = -1;
    unsigned short port_ = 0;
};

/// The path of the quartet-server binary under test: $QUARTET_SERVER_BINARY when set, else
/// the one built beside the tests.
std::string ServerBinary();
/// The PostgreSQL URL for tests, empty when QUARTET_TEST_PG_URL is unset.
std::string PostgresUrl();
/// A database named `name` on the PostgreSQL server at `server` (the test cluster unless
/// given), created empty for one test; empty when there is no server.
std::string FreshPostgresDatabase(const std::string& name,
                                  const std::string& server = PostgresUrl());

}  // namespace testsupport
