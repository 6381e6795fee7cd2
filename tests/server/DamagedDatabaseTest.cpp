// The SQLite store refuses to start on a file that is damaged or no database at all,
// saying which file and what to do, instead of serving missing documents and wrong versions.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "server/SqliteStore.hpp"
#include "support/ServerProcess.hpp"

namespace {

// A database as the store leaves it, with enough documents for several pages.
void Fill(const std::filesystem::path& file) {
    { server::SqliteStore store(file.string()); }
    // The store in the block above is destroyed before this connection opens, so the docs table
    // exists and the rows below go straight into the file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string sql = "BEGIN;";
    for (int i = 0; i < 400; ++i)
        sql += "INSERT INTO docs VALUES('users', 'u" + std::to_string(i) + "', '{\"Name\":\"" +
               std::string(100, 'x') + "\"}', " + std::to_string(i + 1) + ");";
    // The TRUNCATE checkpoint copies the pages from the write-ahead log into the main file and
    // empties the log. Without it intact copies of pages could still be in the -wal file, and
    // damaging the main file alone might go unnoticed.
    sql += "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Opening with both in and out keeps the existing bytes; out alone would truncate the file first.
void Overwrite(const std::filesystem::path& file, std::streamoff at, const std::string& bytes) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(DamagedDatabase, TheStoreRefusesToStartAndSaysWhatToDo) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> damage;
        const char* says;
    };
    // An SQLite file starts with a 100-byte header, which the second case replaces whole. The
    // first leaves it intact and writes from byte 12288, so the file still looks like a database.
    const Case cases[] = {
        {"a page of the documents overwritten",
         [](const auto& file) { Overwrite(file, 4096 * 3, std::string(4096, '\xa5')); },
         " is damaged ("},
        {"the header overwritten",
         [](const auto& file) { Overwrite(file, 0, std::string(100, '\x5a')); },
         " cannot be opened as a database ("},
        {"emptied", [](const auto& file) { std::filesystem::resize_file(file, 0); },
         " is empty (0 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const auto file = dir.Path() / "server.db";
        Fill(file);
        c.damage(file);
        try {
            server::SqliteStore store(file.string());
            // ADD_FAILURE records the failure without throwing, so the handler below runs for the
            // store's own exception.
            ADD_FAILURE() << "the store started on a damaged file";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_TRUE(message.starts_with(file.string() + c.says)) << message;
            EXPECT_TRUE(message.ends_with("restore it together with its -wal file from a backup"))
                << message;
        }
    }
}

TEST(DamagedDatabase, AnUndamagedFileStartsWithItsDocuments) {
    testsupport::TempDir dir;
    const auto file = dir.Path() / "server.db";
    Fill(file);
    server::SqliteStore store(file.string());
    // Fill gives row i the version i + 1, so u7 must come back with version 8.
    auto doc = store.Get(*protocol::Path::Parse("users/u7"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->version, 8);
}

}  // namespace
