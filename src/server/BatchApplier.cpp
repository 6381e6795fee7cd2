#include "server/BatchApplier.hpp"

#include "protocol/Push.hpp"

namespace server {

CommitResult ApplyBatch(const TransactionView& txn, const std::vector<protocol::Mutation>& given,
                        const CommitGuard& guard, std::int64_t version, std::int64_t nowMicros) {
    // A copy: a retried transaction checks the batch as it was given.
    std::vector<protocol::Mutation> batch = given;
    if (guard.check) {
        if (auto refused = guard.check(txn.read, batch)) return *refused;
    }
    // Later writes of the same path in one batch see the earlier ones.
    std::map<std::string, std::optional<protocol::DocumentEntry>> overlay;
    std::vector<Change> changes;
    for (const auto& m : batch) {
        std::string key = m.path.String();
        auto found = overlay.find(key);
        std::optional<protocol::DocumentEntry> current =
            found != overlay.end() ? found->second : txn.read(m.path);
        std::optional<protocol::Value> fields;
        if (current) fields = current->fields;
        auto outcome =
            protocol::ApplyMutation(fields, current ? current->version : 0, m, nowMicros);
        if (auto* error = std::get_if<protocol::Error>(&outcome)) return *error;
        auto& next = std::get<std::optional<protocol::Value>>(outcome);
        if (next) {
            overlay[key] = protocol::DocumentEntry{m.path.Id(), *next, version};
        } else {
            overlay[key] = std::nullopt;
        }
        changes.push_back(Change{m.path, std::move(next), version, protocol::IsChallengeWrite(m)});
    }
    for (const auto& change : changes) txn.write(change.path, change.fields, version);
    return changes;
}

}  // namespace server
