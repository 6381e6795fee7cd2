/*
 * Copies a whole document store, either as a page copy of a SQLite file or row by row between
 * SQLite and PostgreSQL. Migrate reads the source completely into memory, lets the store create
 * the target's tables, then fills them in one transaction that also sets the version counter. Both
 * writers refuse a target that already holds documents.
 */
#include "server/StoreCopy.hpp"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "server/FileLock.hpp"
#include "server/PgConnection.hpp"
#include "server/Sqlite.hpp"
#include "server/Store.hpp"

namespace server {
namespace {

// One stored document as both databases keep it.
struct Row {
    // The body stays the stored JSON text and is not parsed on the way, so it arrives unchanged.
    std::string parent, id, body;
    std::int64_t version = 0;
};

// Every document and the last version given out.
struct Contents {
    std::vector<Row> rows;
    std::int64_t lastVersion = 0;
};

bool IsSqlite(const std::string& url) {
    return url.starts_with("sqlite:");
}

std::string SqlitePath(const std::string& url) {
    // Drops the 7 characters of "sqlite:", so "sqlite:data/a.db" gives "data/a.db"; the url must
    // have passed IsSqlite.
    return url.substr(7);
}

void RequireFile(const std::string& url) {
    // Opening a missing file would create it, and a mistyped source would then look like an empty
    // database.
    if (!std::filesystem::exists(SqlitePath(url)))
        throw std::runtime_error("no database file " + SqlitePath(url));
}

Contents ReadSqlite(const std::string& url) {
    RequireFile(url);
    SqliteConnection db(SqlitePath(url));
    Contents contents;
    SqliteStatement rows(db.Handle(), "SELECT parent, id, body, version FROM docs");
    while (rows.Step())
        contents.rows.push_back({rows.Text(0), rows.Text(1), rows.Text(2), rows.Int(3)});
    SqliteStatement seq(db.Handle(), "SELECT value FROM meta WHERE key = 'seq'");
    // This value may trail the versions in the rows, so Migrate raises it with LastVersion before
    // writing.
    if (seq.Step()) contents.lastVersion = seq.Int(0);
    return contents;
}

Contents ReadPostgres(const std::string& url) {
    PgConnection db(url);
    Contents contents;
    auto rows = db.Run("SELECT parent, id, body, version FROM quartet_docs");
    // libpq hands these values over as text, so the version is parsed back into a number.
    for (int i = 0; i < PQntuples(rows.get()); ++i)
        contents.rows.push_back({PQgetvalue(rows.get(), i, 0), PQgetvalue(rows.get(), i, 1),
                                 PQgetvalue(rows.get(), i, 2),
                                 std::stoll(PQgetvalue(rows.get(), i, 3))});
    auto seq = db.Run("SELECT last_value FROM quartet_seq");
    contents.lastVersion = std::stoll(PQgetvalue(seq.get(), 0, 0));
    return contents;
}

void RefuseDocuments(std::int64_t count, const std::string& url) {
    if (count > 0)
        throw std::runtime_error("the target database " + url + " already holds " +
                                 std::to_string(count) + " documents");
}

void WriteSqlite(const std::string& url, const Contents& contents) {
    SqliteConnection db(SqlitePath(url));
    // Takes the write lock before the count, so no other writer can add documents between the
    // check and the inserts.
    db.Exec("BEGIN IMMEDIATE");
    SqliteStatement count(db.Handle(), "SELECT count(*) FROM docs");
    count.Step();
    RefuseDocuments(count.Int(0), url);
    SqliteStatement put(db.Handle(),
                        "INSERT INTO docs(parent, id, body, version) VALUES(?1, ?2, ?3, ?4)");
    for (const Row& row : contents.rows) {
        put.Bind(1, row.parent).Bind(2, row.id).Bind(3, row.body).Bind(4, row.version);
        put.Step();
        put.Reset();
    }
    // An UPDATE of an absent row changes nothing: this relies on the 'seq' row that opening the
    // store has put in.
    SqliteStatement seq(db.Handle(), "UPDATE meta SET value = ?1 WHERE key = 'seq'");
    seq.Bind(1, contents.lastVersion).Step();
    db.Exec("COMMIT");
}

void WritePostgres(const std::string& url, const Contents& contents) {
    PgConnection db(url);
    db.Run("BEGIN");
    // Lets others read but not write until the transaction ends, so the count below stays true. It
    // has to follow BEGIN, since a table lock lasts only as long as its transaction.
    db.Run("LOCK TABLE quartet_docs IN EXCLUSIVE MODE");
    auto count = db.Run("SELECT count(*) FROM quartet_docs");
    RefuseDocuments(std::stoll(PQgetvalue(count.get(), 0, 0)), url);
    for (const Row& row : contents.rows)
        db.RunPrepared(
            {"INSERT INTO quartet_docs(parent, id, body, version) VALUES($1, $2, $3, $4)",
             {row.parent, row.id, row.body, std::to_string(row.version)}});
    // The next version given out follows every copied one.
    db.Run("SELECT setval('quartet_seq', $1)",
           {std::to_string(std::max<std::int64_t>(contents.lastVersion, 1))});
    // After setval with 41 the sequence gives 42 next. A sequence starts at 1 by default and
    // rejects 0, so an empty source sets 1 and the first new version is 2.
    db.Run("COMMIT");
}

// With a counter of 9 and rows up to 12 this gives 12, so no version already in use is given out
// again.
std::int64_t LastVersion(const Contents& contents) {
    std::int64_t last = contents.lastVersion;
    for (const Row& row : contents.rows) last = std::max(last, row.version);
    return last;
}

}  // namespace

void BackUp(const std::string& url, const std::filesystem::path& destination) {
    if (!IsSqlite(url))
        throw std::runtime_error(
            "backup copies SQLite databases; for PostgreSQL run: pg_dump --format=custom "
            "--file=" +
            destination.string() + " '" + url + "'");
    RequireFile(url);
    // The page copy replaces whatever the target holds, so an existing file is refused before it
    // is opened.
    if (std::filesystem::exists(destination))
        throw std::runtime_error(destination.string() + " exists; give a new file");
    SqliteConnection source(SqlitePath(url));
    SqliteConnection target(destination.string());
    sqlite3_backup* backup = sqlite3_backup_init(target.Handle(), "main", source.Handle(), "main");
    if (!backup) throw std::runtime_error(sqlite3_errmsg(target.Handle()));
    // All pages in one step: the copy is of one moment even while the server writes.
    int stepped = sqlite3_backup_step(backup, -1);
    // Called whatever the step returned, because it releases the backup object. A busy database is
    // not retried and counts as a failure.
    int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
        std::string reason = sqlite3_errstr(stepped != SQLITE_DONE ? stepped : finished);
        std::error_code ec;
        // Removes the partial copy, so it cannot be taken for a backup. The error code keeps a
        // failed removal from hiding the real reason.
        std::filesystem::remove(destination, ec);
        throw std::runtime_error("backup failed: " + reason);
    }
}

std::size_t Migrate(const std::string& from, const std::string& to) {
    if (from == to) throw std::runtime_error("--from and --to name the same database");
    // Both locks are held until the function returns, over the reading as well as the writing.
    auto sourceLock = LockSqliteFile(from);
    auto targetLock = LockSqliteFile(to);
    // Read to the end before the target is opened, so a source that cannot be read leaves the
    // target's data alone.
    Contents contents = IsSqlite(from) ? ReadSqlite(from) : ReadPostgres(from);
    contents.lastVersion = LastVersion(contents);
    // Opening the store once makes its tables.
    OpenStore(to)->Close();
    // The store is closed again by now, so its threads have ended before the rows are written over
    // a separate connection.
    if (IsSqlite(to))
        WriteSqlite(to, contents);
    else
        WritePostgres(to, contents);
    return contents.rows.size();
}

}  // namespace server
