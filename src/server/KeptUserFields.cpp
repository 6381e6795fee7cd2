#include "server/KeptUserFields.hpp"

#include <future>
#include <map>

#include "protocol/UserRecord.hpp"

namespace server {
namespace {

using protocol::Mutation;
using protocol::MutationKind;
using protocol::Path;

// Records per transaction: a large user base is not rewritten in one lock.
constexpr std::size_t kBatch = 200;
// A pass that meets a concurrent write starts again on fresh versions.
constexpr int kPasses = 4;

std::map<std::string, std::string> HandlesByUid(Store& store) {
    std::map<std::string, std::string> handles;
    for (const auto& account : store.List(*Path::Parse("_accounts"))) {
        std::string uid = account.fields.value("uid", ""),
                    handle = account.fields.value("handle", "");
        if (!uid.empty() && !handle.empty()) handles[uid] = handle;
    }
    return handles;
}

CommitResult CommitNow(Store& store, std::vector<Mutation> batch) {
    std::promise<CommitResult> done;
    store.Commit(std::move(batch), {}, [&](CommitResult r) { done.set_value(std::move(r)); });
    return done.get_future().get();
}

// One pass over the records; false when a batch met a concurrent write.
bool FillPass(Store& store, std::size_t& filled) {
    const auto handles = HandlesByUid(store);
    const Path users = *Path::Parse("users");
    std::vector<Mutation> batch;
    bool clean = true;
    auto flush = [&] {
        if (batch.empty()) return;
        const std::size_t size = batch.size();
        auto result = CommitNow(store, std::move(batch));
        batch.clear();
        if (auto* e = std::get_if<protocol::Error>(&result)) {
            if (e->code != protocol::codes::kConflict)
                throw std::runtime_error("cannot fill in the user records: " + e->message);
            clean = false;
            return;
        }
        filled += size;
    };
    for (const auto& record : store.List(users)) {
        auto handle = handles.find(record.id);
        auto missing = protocol::MissingKeptUserFields(
            record.fields, handle == handles.end() ? std::nullopt : std::optional(handle->second));
        if (!missing) continue;
        batch.push_back(
            Mutation{MutationKind::Merge, users.Child(record.id), *missing, record.version});
        if (batch.size() == kBatch) flush();
    }
    flush();
    return clean;
}

}  // namespace

std::size_t FillKeptUserFields(Store& store) {
    std::size_t filled = 0;
    // Records still changing after the last pass get their fields from those writes.
    for (int pass = 0; pass < kPasses && !FillPass(store, filled); ++pass) {
    }
    return filled;
}

}  // namespace server
