#pragma once
// Storage without files for the fuzz targets: the servers' own batch logic over a map,
// synchronous, with a fixed clock, so a run is deterministic.
#include <map>
#include <string>

#include "server/BatchApplier.hpp"
#include "server/Store.hpp"

namespace fuzz {

/// An in-memory Store.
class MemoryStore : public server::Store {
  public:
    std::optional<protocol::DocumentEntry> Get(const protocol::Path& path) override {
        auto it = docs_.find(path.String());
        if (it == docs_.end()) return std::nullopt;
        return it->second;
    }
    std::vector<protocol::DocumentEntry> List(const protocol::Path& collection) override {
        std::vector<protocol::DocumentEntry> out;
        for (const auto& [key, entry] : docs_) {
            auto path = protocol::Path::Parse(key);
            if (path && path->Parent() == collection) out.push_back(entry);
        }
        return out;
    }
    void Commit(std::vector<protocol::Mutation> batch, server::CommitGuard guard,
                std::function<void(server::CommitResult)> done) override {
        // The servers' own batch logic, over a map; a fixed clock keeps runs deterministic.
        server::TransactionView txn{
            [this](const protocol::Path& p) { return Get(p); },
            [this](const protocol::Path& p, const std::optional<protocol::Value>& fields,
                   std::int64_t version) {
                if (fields) {
                    docs_[p.String()] = {p.Id(), *fields, version};
                } else {
                    docs_.erase(p.String());
                }
            }};
        done(server::ApplyBatch(txn, batch, guard, ++seq_, 1));
    }
    void SetRemoteChangeHandler(std::function<void(std::vector<server::Change>)>) override {}
    void Close() override {}

  private:
    std::map<std::string, protocol::DocumentEntry> docs_;
    std::int64_t seq_ = 0;
};

}  // namespace fuzz
