#pragma once
// Thin RAII wrappers over the SQLite C API.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

/// One prepared statement; reset after each use.
class SqliteStatement {
  public:
    SqliteStatement(sqlite3* db, const char* sql);
    /// Binds text to the 1-based parameter `index`.
    SqliteStatement& Bind(int index, const std::string& text);
    /// Binds an integer to the 1-based parameter `index`.
    SqliteStatement& Bind(int index, std::int64_t value);
    /// Steps once; true while a row is available.
    bool Step();
    /// Text of column `col` of the current row.
    std::string Text(int col) const;
    /// Integer of column `col` of the current row.
    std::int64_t Int(int col) const;
    /// Resets for the next use and clears bindings.
    void Reset();

  private:
    struct Finalize {
        void operator()(sqlite3_stmt* s) const;
    };
    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
};

/// One open database connection.
class SqliteConnection {
  public:
    /// Opens (creating) the file at `path`; throws std::runtime_error on failure.
    explicit SqliteConnection(const std::string& path);
    /// Runs statements without results; throws on failure.
    void Exec(const char* sql);
    /// The raw handle for statements.
    sqlite3* Handle() const { return db_.get(); }

  private:
    struct Close {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Close> db_;
};

}  // namespace server
