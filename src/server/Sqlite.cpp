/*
 * Ties SQLite handles to object lifetimes and turns failures to open, prepare, step or execute
 * into std::runtime_error. A statement is prepared once, then bound, stepped and Reset before its
 * next use. Connections are opened without SQLite's own mutex, so a connection and its statements
 * must not be used by two threads at once.
 */
#include "server/Sqlite.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <stdexcept>

namespace server {

void SqliteStatement::Finalize::operator()(sqlite3_stmt* s) const {
    sqlite3_finalize(s);
}
void SqliteConnection::Close::operator()(sqlite3* db) const {
    // Unlike sqlite3_close, this accepts statements not yet finalized and frees the connection
    // after the last of them.
    sqlite3_close_v2(db);
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : db_(db) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
    stmt_.reset(raw);
}

SqliteStatement& SqliteStatement::Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may be gone before Step.
    sqlite3_bind_text(stmt_.get(), index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_.get(), index, value);
    return *this;
}

bool SqliteStatement::Step() {
    int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Copied before Reset, because later calls on the connection can replace the message.
    std::string message = sqlite3_errmsg(db_);
    Reset();
    throw std::runtime_error("sqlite step: " + message);
}

std::string SqliteStatement::Text(int col) const {
    // SQL NULL gives a null pointer and so an empty string. Asking for the text first makes the
    // byte count that of its UTF-8 form.
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), col));
    return text ? std::string(text, sqlite3_column_bytes(stmt_.get(), col)) : std::string();
}

std::int64_t SqliteStatement::Int(int col) const {
    return sqlite3_column_int64(stmt_.get(), col);
}

void SqliteStatement::Reset() {
    sqlite3_reset(stmt_.get());
    // sqlite3_reset alone keeps the old bindings; cleared parameters read as NULL.
    sqlite3_clear_bindings(stmt_.get());
}

SqliteConnection::SqliteConnection(const std::string& path) {
    // The file holds password hashes: a new one is the owner's alone, and SQLite gives its
    // journal and WAL the database's own mode.
    if (int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0)
        ::close(fd);
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before the check, since a failed open usually still returns a handle that has to be
    // closed.
    db_.reset(raw);
    if (rc != SQLITE_OK)
        throw std::runtime_error("cannot open sqlite database " + path + ": " +
                                 (raw ? sqlite3_errmsg(raw) : "out of memory"));
    // Waits up to 10 seconds for another connection's lock before failing as busy.
    sqlite3_busy_timeout(raw, 10000);
}

void SqliteConnection::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("sqlite: " + message);
    }
}

}  // namespace server
