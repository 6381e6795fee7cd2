/*
 * Turns a commit group into one call of a database function and decodes the answer. The caller
 * records expected versions, writes and announcements, with negative provisional versions standing
 * for batches. Statement packs these into text arrays, and Read turns the returned rows into
 * either final versions or the rows that were stale. Write and Announce may come in either order,
 * but both must precede Statement, which matches oversized announced bodies against the recorded
 * writes.
 */
#include "server/PgCommitCall.hpp"

#include <libpq-fe.h>

namespace server {
namespace {

// NOTIFY refuses payloads of 8000 bytes or more.
constexpr std::size_t kMaxPayload = 7000;
// A document up to this size travels in its notification; a larger one is kept in
// quartet_bodies under its path and version, where other instances fetch it.
constexpr std::size_t kMaxCarried = 2000;
// The widest version the database can put in place of a note's placeholder.
constexpr std::size_t kVersionDigits = 20;

// The locks are taken in the order given, the same sorted order on every instance. Versions
// are taken under the locks, so a document's versions rise in the order of its commits.
// Rows are looked up one by one: a join with the arrays gets a generic plan that scans
// the whole table.
constexpr const char* kDefinition = R"sql(
CREATE OR REPLACE FUNCTION quartet_commit(
    lock_paths text[], seen_parents text[], seen_ids text[], seen_versions bigint[],
    batches int, up_parents text[], up_ids text[], up_bodies text[], up_batches int[],
    del_parents text[], del_ids text[], channel text, notes text[], kept_ups int[],
    kept_paths text[], kept_batches int[], kept_bodies text[])
RETURNS TABLE(r_parent text, r_id text, r_body text, r_version bigint)
LANGUAGE plpgsql AS $$
DECLARE
    p text;
    i int;
    stored bigint;
    stale boolean := false;
    versions bigint[];
BEGIN
    FOREACH p IN ARRAY lock_paths LOOP
        PERFORM pg_advisory_xact_lock(hashtextextended(p, 0));
    END LOOP;
    FOR i IN 1..coalesce(array_length(seen_ids, 1), 0) LOOP
        stored := (SELECT d.version FROM quartet_docs d
                   WHERE d.parent = seen_parents[i] AND d.id = seen_ids[i]);
        CONTINUE WHEN coalesce(stored, 0) = seen_versions[i];
        stale := true;
        r_parent := seen_parents[i];
        r_id := seen_ids[i];
        r_body := (SELECT d.body FROM quartet_docs d
                   WHERE d.parent = seen_parents[i] AND d.id = seen_ids[i]);
        r_version := coalesce(stored, 0);
        RETURN NEXT;
    END LOOP;
    IF stale THEN
        RETURN;
    END IF;
    SELECT array_agg(v ORDER BY v) INTO versions
        FROM (SELECT nextval('quartet_seq') AS v FROM generate_series(1, batches)) AS s;
    INSERT INTO quartet_docs(parent, id, body, version)
        SELECT u.parent, u.id, u.body, versions[u.batch]
        FROM unnest(up_parents, up_ids, up_bodies, up_batches) AS u(parent, id, body, batch)
        ON CONFLICT(parent, id) DO UPDATE SET body = excluded.body, version = excluded.version;
    FOR i IN 1..coalesce(array_length(del_ids, 1), 0) LOOP
        DELETE FROM quartet_docs WHERE parent = del_parents[i] AND id = del_ids[i];
    END LOOP;
    -- Bodies too large for the notes: the rows' own (by their place among the writes) and
    -- the ones a later batch of the group overwrote.
    IF kept_ups <> '{}' OR kept_paths <> '{}' THEN
        INSERT INTO quartet_bodies(version, path, body)
            SELECT versions[up_batches[k]], up_parents[k] || '/' || up_ids[k], up_bodies[k]
            FROM unnest(kept_ups) AS k
            UNION ALL
            SELECT versions[k.batch], k.path, k.body
            FROM unnest(kept_paths, kept_batches, kept_bodies) AS k(path, batch, body);
    END IF;
    FOREACH p IN ARRAY notes LOOP
        PERFORM pg_notify(channel, format(p, VARIADIC versions::text[]));
    END LOOP;
    RETURN QUERY SELECT NULL::text, NULL::text, NULL::text, v FROM unnest(versions) AS v;
END
$$)sql";

// `text` as a format() string that prints it unchanged.
std::string FormatLiteral(const std::string& text) {
    // format() would take a lone % for the start of a specifier, so "50%" becomes "50%%" here and
    // prints as "50%" again.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

}  // namespace

const char* PgCommitCall::Definition() {
    return kDefinition;
}

std::size_t PgCommitCall::BatchOf(std::int64_t provisional) {
    return std::size_t(-provisional - 1);
}

// Starts at -1 so that batch 0 cannot be mistaken for version 0, which means no row. Batch 2
// becomes -3, and BatchOf(-3) gives 3 - 1 = 2.
std::int64_t PgCommitCall::Provisional(std::size_t batch) {
    return -std::int64_t(batch) - 1;
}

PgCommitCall::PgCommitCall(std::size_t batches, std::string channel)
    : batches_(batches), channel_(std::move(channel)) {}

void PgCommitCall::Expect(const protocol::Path& path, std::int64_t version) {
    // A repeated path keeps only its latest version and is locked once. The map's sorted keys are
    // what gives Statement its lock order.
    expected_.insert_or_assign(path.String(), std::pair{path, version});
}

// Call this at most once per path: PostgreSQL rejects an INSERT with ON CONFLICT DO UPDATE that
// touches one row twice, and the function runs all deletions after the upserts, whatever the order
// of calls.
std::size_t PgCommitCall::Write(const protocol::Path& path,
                                const std::optional<protocol::Value>& fields, std::size_t batch) {
    if (!fields) {
        delParents_.push_back(path.Parent().String());
        delIds_.push_back(path.Id());
        return 0;
    }
    upParents_.push_back(path.Parent().String());
    upIds_.push_back(path.Id());
    upBodies_.push_back(fields->dump());
    // SQL arrays count from 1, so batch 0 is sent as 1 and picks versions[1].
    upBatches_.push_back(std::to_string(batch + 1));
    // Lets Statement point at this body instead of sending it a second time.
    upAt_[path.String()] = {upBodies_.size() - 1, batch};
    return upBodies_.back().size();
}

void PgCommitCall::Announce(const Change& change) {
    protocol::Value note{{"p", change.path.String()}, {"c", change.challenge}};
    if (!change.fields) {
        note["f"] = nullptr;
    } else if (auto body = change.fields->dump(); body.size() <= kMaxCarried) {
        note["f"] = *change.fields;
    } else {
        // With "f" left out, rather than null as for a deletion, the receiver knows it must fetch
        // the body by path and version.
        kept_.push_back({change.path.String(), BatchOf(change.version), std::move(body)});
    }
    // format() puts the batch's version where "%N$s" stands.
    std::string rest = note.dump().substr(1);
    // The note has lost its opening brace, so the two pieces join into one object; the comma is
    // valid because "p" and "c" are present in every note. Batch 0 gives {"v":%1$s,...}, which
    // goes out as {"v":41,...} if its version is 41.
    std::string placeholder = "{\"v\":%" + std::to_string(BatchOf(change.version) + 1) + "$s,";
    // Sized with the version in place, which is longer than its placeholder.
    std::size_t bytes = placeholder.size() + kVersionDigits + rest.size();
    // "[", the notes and their commas, "]".
    if (notes_.back().size() > 1 && noteBytes_ + 1 + bytes + 1 > kMaxPayload) {
        // Notes are not split across payloads. With 5000 bytes counted, a note of 1998 makes 5000
        // + 1 + 1998 + 1 = 7000 and still fits, while one of 1999 starts a new payload.
        notes_.emplace_back("[");
        noteBytes_ = 1;
    }
    std::string& open = notes_.back();
    if (open.size() > 1) {
        open += ',';
        ++noteBytes_;
    }
    // Counts the note as sent: format() undoes the doubled % signs, so this can differ from the
    // length of the string being built.
    noteBytes_ += bytes;
    open += placeholder + FormatLiteral(rest);
}

PgConnection::Statement PgCommitCall::Statement() const {
    std::vector<std::string> lockPaths, parents, ids, versions;
    // Fills four parallel arrays, in which one index means the same row; the function pairs them
    // by position.
    for (const auto& [key, expected] : expected_) {
        lockPaths.push_back(key);
        parents.push_back(expected.first.Parent().String());
        ids.push_back(expected.first.Id());
        versions.push_back(std::to_string(expected.second));
    }
    std::vector<std::string> notes;
    for (const auto& n : notes_) {
        // The bracket is added to a copy, so the stored payloads stay open. One without notes is
        // skipped, and a group without changes notifies nobody.
        if (n.size() > 1) notes.push_back(n + "]");
    }
    // A kept body that is also its row's last write is sent once.
    std::vector<std::string> keptUps, keptPaths, keptBatches, keptBodies;
    for (const auto& k : kept_) {
        // The batch must match as well as the path. If batch 0 writes a large body and batch 2
        // overwrites it, only the second is among the writes, so the first is sent separately
        // under its own version. The same goes for a body whose row the group later deletes.
        if (auto up = upAt_.find(k.path); up != upAt_.end() && up->second.second == k.batch) {
            keptUps.push_back(std::to_string(up->second.first + 1));
        } else {
            keptPaths.push_back(k.path);
            keptBatches.push_back(std::to_string(k.batch + 1));
            keptBodies.push_back(k.body);
        }
    }
    // The parameters bind by position, so their order here, the numbered casts and the function's
    // signature have to change together.
    return {
        "SELECT r_parent, r_id, r_body, r_version FROM quartet_commit($1::text[],"
        " $2::text[], $3::text[], $4::bigint[], $5::int, $6::text[], $7::text[],"
        " $8::text[], $9::int[], $10::text[], $11::text[], $12, $13::text[], $14::int[],"
        " $15::text[], $16::int[], $17::text[])",
        {PgArray(lockPaths), PgArray(parents), PgArray(ids), PgArray(versions),
         std::to_string(batches_), PgArray(upParents_), PgArray(upIds_), PgArray(upBodies_),
         PgArray(upBatches_), PgArray(delParents_), PgArray(delIds_), channel_, PgArray(notes),
         PgArray(keptUps), PgArray(keptPaths), PgArray(keptBatches), PgArray(keptBodies)}};
}

PgCommitCall::Answer PgCommitCall::Read(const PgResult& result) {
    auto* r = result.get();
    const int rows = PQntuples(r);
    // Stale rows carry a parent, while version rows leave the first three columns null. The
    // function returns one kind or the other, so the first row decides.
    if (rows > 0 && !PQgetisnull(r, 0, 0)) {
        Stale stale;
        for (int i = 0; i < rows; ++i) {
            std::string parent = PQgetvalue(r, i, 0), id = PQgetvalue(r, i, 1);
            // Creates the entry as empty, so a row that no longer exists, returned with a null
            // body, is still reported, as absent.
            auto& row = stale.rows[parent + "/" + id];
            if (!PQgetisnull(r, i, 2))
                row = protocol::DocumentEntry{id, protocol::Value::parse(PQgetvalue(r, i, 2)),
                                              std::stoll(PQgetvalue(r, i, 3))};
        }
        return stale;
    }
    std::vector<std::int64_t> versions;
    // Index i belongs to batch i, because the function returns the same array its writes took
    // their versions from.
    for (int i = 0; i < rows; ++i) versions.push_back(std::stoll(PQgetvalue(r, i, 3)));
    return versions;
}

}  // namespace server
