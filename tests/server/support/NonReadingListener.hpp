#pragma once
// A client that signs in, listens and then never reads: what the server sends piles up.
#include <memory>
#include <string>

namespace testsupport {

/// One such connection to 127.0.0.1:`port`; closed when the object goes.
class NonReadingListener {
  public:
    NonReadingListener(unsigned short port, const std::string& path);
    ~NonReadingListener();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
