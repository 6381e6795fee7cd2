// Every acknowledged write survives SIGKILL at random moments, and the file stays intact.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "support/ServerProcess.hpp"
#include "support/WsTestClient.hpp"

namespace {

using nlohmann::json;

std::string IntegrityCheck(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string result = "cannot check";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // The text was copied into `result` first, because finalizing frees the column's memory.
    // Closing comes last, since SQLite refuses to close a connection that still has a statement.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

// Kills the server `kills` times under concurrent writers and checks after every restart
// that each acknowledged write is there with its value.
void KillAndCheck(const std::string& db, const std::filesystem::path& secret, int kills) {
    constexpr int kWriters = 4;
    const int kKills = kills;
    std::mt19937 random(std::random_device{}());
    std::map<std::string, int> acknowledged;  // path -> value
    std::string token, uid;
    // Not reset between rounds, so an id is not reused and a stored value can be matched to one
    // write: id "w2n17" must hold 17.
    int next = 0;
    for (int round = 0; round < kKills; ++round) {
        testsupport::ServerProcess server(db, secret);
        {
            // Everything acknowledged so far must be there, with its value.
            testsupport::WsTestClient check(server.Port());
            if (token.empty()) {
                auto r = check.Call({{"op", "auth.anonymous"}});
                token = r["token"];
                uid = r["uid"];
            } else {
                // The token from the first round has to work on each restarted server, which gets
                // the same database and secret.
                ASSERT_EQ(check.Call({{"op", "auth.resume"}, {"token", token}})["uid"], uid);
            }
            auto listed = check.Call({{"op", "get"}, {"path", "users/" + uid + "/myRooms"}});
            std::map<std::string, int> stored;
            for (const auto& doc : listed["docs"]) stored[doc["id"]] = doc["data"]["n"];
            for (const auto& [id, value] : acknowledged) {
                // The check runs one way only. A write may be stored while its answer was lost to
                // the kill, so extra documents in `stored` are no error.
                ASSERT_TRUE(stored.count(id))
                    << "acknowledged write " << id << " lost after kill " << round;
                ASSERT_EQ(stored[id], value);
            }
        }
        std::atomic<bool> stop{false};
        std::mutex mutex;
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([&, w] {
                // The kill may come before this writer has even connected.
                std::unique_ptr<testsupport::WsTestClient> connection;
                // An exception leaving a thread function would end the whole test program.
                try {
                    connection = std::make_unique<testsupport::WsTestClient>(server.Port());
                } catch (const std::exception&) {
                    return;
                }
                auto& client = *connection;
                client.Call({{"op", "auth.resume"}, {"token", token}});
                while (!stop) {
                    int n;
                    {
                        // Held only to take a number. The call itself runs unlocked, so the
                        // writers' requests overlap in the server.
                        std::lock_guard lock(mutex);
                        n = next++;
                    }
                    std::string id = "w" + std::to_string(w) + "n" + std::to_string(n);
                    auto r = client.Call({{"op", "set"},
                                          {"path", "users/" + uid + "/myRooms/" + id},
                                          {"data", {{"n", n}}}},
                                         std::chrono::seconds(2));
                    if (!r.value("ok", false)) return;  // the server is gone
                    // Recorded only after the server said ok; this is the promise the next round
                    // checks.
                    std::lock_guard lock(mutex);
                    acknowledged[id] = n;
                }
            });
        }
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(2, 40)(random)));
        // The kill comes before `stop`, while writers are still sending. The other way round they
        // could finish their calls and the kill would hit an idle server.
        server.Kill();
        stop = true;
        // After the joins the next round can read `acknowledged` without the lock.
        for (auto& t : writers) t.join();
    }
    std::cout << acknowledged.size() << " acknowledged writes checked across " << kKills
              << " kills\n";
    // A hundred kills need at least 101 acknowledged writes.
    EXPECT_GT(acknowledged.size(), std::size_t(kKills))
        << "too few writes were acknowledged to mean anything";
}

TEST(Durability, AcknowledgedWritesSurviveAHundredKills) {
    testsupport::TempDir dir;
    KillAndCheck("sqlite:" + (dir.Path() / "db").string(), dir.Path() / "secret", 100);
    EXPECT_EQ(IntegrityCheck(dir.Path() / "db"), "ok");
}

TEST(Durability, AcknowledgedWritesSurviveKillsOnPostgres) {
    // The process id keeps test runs at the same time out of each other's database.
    auto url = testsupport::FreshPostgresDatabase("quartet_durable_" + std::to_string(getpid()));
    if (url.empty())
        GTEST_SKIP() << "QUARTET_TEST_PG_URL is not set; start a cluster with tools/pg-cluster.sh";
    testsupport::TempDir dir;
    KillAndCheck(url, dir.Path() / "secret", 30);
}

}  // namespace
