#pragma once
// The service as strangers meet it, on each store: one SQLite server, or two PostgreSQL
// instances on one fresh database (so cross-instance races are real).
#include <memory>
#include <string>
#include <vector>

#include "support/ServerProcess.hpp"

namespace testsupport {

/// Server instances "a" and "b" on one store; on SQLite both are the same server.
class Instances {
  public:
    /// `store` is "sqlite" or "postgresql"; PostgreSQL needs QUARTET_TEST_PG_URL. Each server
    /// gets `extraArgs` too.
    Instances(const std::string& store, const std::string& databaseName,
              const std::vector<std::string>& extraArgs = {});
    /// False when the store is PostgreSQL and no test cluster is set.
    bool Available() const { return bool(a_); }
    unsigned short PortA() const { return a_->Port(); }
    unsigned short PortB() const { return (b_ ? b_ : a_)->Port(); }

  private:
    TempDir dir_;
    std::unique_ptr<ServerProcess> a_, b_;
};

}  // namespace testsupport
