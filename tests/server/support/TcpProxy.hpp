#pragma once
// A loopback TCP forwarder for outage tests: it can cut every tunnel, refuse new ones for a
// while (counting the attempts), go silent, and let them through again.
#include <atomic>
#include <memory>
#include <string>

namespace testsupport {

/// Forwards 127.0.0.1:Port() to 127.0.0.1:`targetPort` on its own thread.
class TcpProxy {
  public:
    explicit TcpProxy(unsigned short targetPort);
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;
    /// The port clients connect to.
    unsigned short Port() const;
    /// Closes every open tunnel; new connections are still let through.
    void CutTunnels();
    /// Cuts every tunnel and closes each new connection at once until Up().
    void Down();
    /// Goes silent, as a cut link does: nothing is forwarded or closed, and new connections
    /// are taken but never answered, until Up().
    void Silence();
    /// Lets connections through again; after Silence() the tunnels it held are cut, as
    /// their peers would have given them up.
    void Up();
    /// Connections closed at once while down.
    int RefusedAttempts() const;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

/// `url` ("postgresql://user@host:port/db...") with its port replaced by `port`.
std::string WithPort(const std::string& url, unsigned short port);

}  // namespace testsupport
