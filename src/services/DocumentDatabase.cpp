/*
 * Builds whole-collection reads and optimistic transactions out of the virtual Get, RunQuery and
 * Commit. A transaction reads, computes new fields, then commits on condition that the version it
 * read still holds; a conflict starts the cycle again from a fresh read. The loop is a chain of
 * callbacks that hold the database by reference, so the database must outlive them.
 */
#include "services/DocumentDatabase.hpp"

namespace services {
namespace {

constexpr int kTransactionAttempts = 5;

void Attempt(DocumentDatabase& db, std::string path, DocumentDatabase::TransactionFunction update,
             DocumentDatabase::WriteCallback done, int left) {
    db.Get(path, [&db, path, update, done, left](Result<DocumentSnapshot> read) {
        if (!read.Ok()) return done(read.error);
        // Runs again with the new snapshot on each retry, so it may be called up to five times for
        // one transaction.
        auto fields = update(read.value);
        if (!fields) return done(Error{protocol::codes::kConflict, "transaction abandoned"});
        auto where = protocol::Path::Parse(path);
        if (!where) return done(Error{protocol::codes::kInvalidPath, "invalid path"});
        // Version 0 stands for a document missing at the read, so one created meanwhile counts as
        // a conflict too.
        protocol::Mutation write{
            read.value.exists ? protocol::MutationKind::Merge : protocol::MutationKind::Set, *where,
            std::move(*fields), read.value.exists ? read.value.version : 0};
        db.Commit({std::move(write)}, [&db, path, update, done, left](Status status) {
            // left goes from 5 down to 1; a conflict at 1 is handed to done like other errors.
            if (status && status->code == protocol::codes::kConflict && left > 1)
                return Attempt(db, path, update, done, left - 1);
            done(status);
        });
    });
}

}  // namespace

void DocumentDatabase::GetCollection(const std::string& path, QueryCallback done) {
    auto collection = protocol::Path::Parse(path);
    if (!collection || !collection->IsCollection()) {
        // Refused through the normal path so the callback still comes from the queue.
        protocol::Query bad{protocol::Path::Parse("invalid")->Child("path"),
                            std::nullopt,
                            nullptr,
                            {},
                            std::nullopt};
        return RunQuery(bad, std::move(done));
    }
    RunQuery(protocol::Query{*collection, std::nullopt, nullptr, {}, std::nullopt},
             std::move(done));
}

void DocumentDatabase::RunTransaction(const std::string& path, TransactionFunction update,
                                      WriteCallback done) {
    Attempt(*this, path, std::move(update), std::move(done), kTransactionAttempts);
}

}  // namespace services
