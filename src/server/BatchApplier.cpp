/*
 * Runs a batch of mutations inside an open transaction and returns the resulting changes or the
 * first error. The guard's check sees the stored state and may extend the batch, the mutations
 * then build up in an overlay, and the guard's settle sees that outcome and may add more. The
 * transaction is written only at the end, so a refusal at any earlier stage leaves it untouched.
 */
#include "server/BatchApplier.hpp"

#include "protocol/Push.hpp"

namespace server {
namespace {

// One batch's writes over an open transaction: later writes of a path see the earlier ones.
class PendingWrites {
  public:
    PendingWrites(const TransactionView& txn, std::int64_t version, std::int64_t nowMicros)
        : txn_(txn), version_(version), now_(nowMicros) {}

    std::optional<protocol::DocumentEntry> Read(const protocol::Path& path) const {
        auto found = overlay_.find(path.String());
        // An overlay entry without a value is a deletion made by this batch and must hide the
        // stored document.
        return found != overlay_.end() ? found->second : txn_.read(path);
    }

    std::optional<protocol::Error> Apply(const protocol::Mutation& m) {
        auto current = Read(m.path);
        std::optional<protocol::Value> fields;
        if (current) fields = current->fields;
        // An absent document counts as version 0. One already written by this batch has the
        // batch's version: stored at 7 in a commit of version 12, a second mutation sees 12.
        auto outcome = protocol::ApplyMutation(fields, current ? current->version : 0, m, now_);
        if (auto* error = std::get_if<protocol::Error>(&outcome)) return *error;
        auto& next = std::get<std::optional<protocol::Value>>(outcome);
        auto& slot = overlay_[m.path.String()];
        slot = std::nullopt;
        if (next) slot = protocol::DocumentEntry{m.path.Id(), *next, version_};
        // Copies `next`, which the following line moves from, so the two lines must keep this
        // order.
        rewrites_.push_back(Rewrite{m.path, std::move(fields), next});
        changes_.push_back(Change{m.path, std::move(next), version_, protocol::IsChallengeWrite(m)});
        return std::nullopt;
    }

    const std::vector<Rewrite>& Rewrites() const { return rewrites_; }

    std::vector<Change> Write() {
        // Writes in batch order, so a path changed twice ends with its last value. The list is
        // then moved out, so this is to be called once.
        for (const auto& change : changes_) txn_.write(change.path, change.fields, version_);
        return std::move(changes_);
    }

  private:
    const TransactionView& txn_;
    std::int64_t version_, now_;
    std::map<std::string, std::optional<protocol::DocumentEntry>> overlay_;
    std::vector<Rewrite> rewrites_;
    std::vector<Change> changes_;
};

}  // namespace

CommitResult ApplyBatch(const TransactionView& txn, const std::vector<protocol::Mutation>& given,
                        const CommitGuard& guard, std::int64_t version, std::int64_t nowMicros) {
    // A copy: a retried transaction checks the batch as it was given.
    std::vector<protocol::Mutation> batch = given;
    if (guard.check) {
        if (auto refused = guard.check(txn.read, batch)) return *refused;
    }
    PendingWrites pending(txn, version, nowMicros);
    for (const auto& m : batch) {
        if (auto error = pending.Apply(m)) return *error;
    }
    if (guard.settle) {
        DocumentReader read = [&pending](const protocol::Path& p) { return pending.Read(p); };
        auto settled = guard.settle(read, pending.Rewrites());
        if (auto* refused = std::get_if<protocol::Error>(&settled)) return *refused;
        // These mutations see all earlier writes through the overlay, but settle is not run again
        // on them.
        for (const auto& m : std::get<std::vector<protocol::Mutation>>(settled)) {
            if (auto error = pending.Apply(m)) return *error;
        }
    }
    return pending.Write();
}

}  // namespace server
