#pragma once
// Salted scrypt password hashes, kept as a small JSON record beside the account.
#include <string>

#include "protocol/Value.hpp"

namespace server {

/// Hashes and checks passwords with scrypt (r 8, p 1) at a cost of 2^logN.
class PasswordHasher {
  public:
    /// `logN` from 10 (tests) to 20; the default 15 takes about 32 MiB and 0.1 s.
    explicit PasswordHasher(int logN = 15);
    /// A new record {"salt","hash","logN","r","p"} for `password`, with a fresh salt.
    protocol::Value Hash(const std::string& password) const;
    /// True when `password` matches `record`, at the cost the record was made with.
    bool Verify(const std::string& password, const protocol::Value& record) const;
    /// True when `record` was made at this hasher's cost.
    bool AtCurrentCost(const protocol::Value& record) const;
    /// Spends what a Verify costs, so an unknown handle answers as slowly as a wrong password.
    void Waste(const std::string& password) const;

  private:
    int logN_;
};

}  // namespace server
