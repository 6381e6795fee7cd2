#pragma once
// One libpq connection with parameterised statements that throw on failure.
#include <chrono>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace server {

/// A query result, cleared when it goes.
using PgResult = std::unique_ptr<pg_result, void (*)(pg_result*)>;

/// An open connection.
class PgConnection {
  public:
    /// Connects; throws StorageUnavailable on failure.
    explicit PgConnection(const std::string& url);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;
    /// Runs `sql` with text parameters; throws on failure (Retryable() then tells why), and
    /// StorageUnavailable when the connection is lost (Broken() from then on).
    PgResult Run(const char* sql, std::initializer_list<std::string> params = {});
    /// A statement with its text parameters.
    struct Statement {
        const char* sql;
        std::vector<std::string> params;
    };
    /// Runs `statement` like Run.
    PgResult Run(const Statement& statement);
    /// Runs `statement` like Run, parsed and planned once per connection: its `sql` must
    /// be a constant (it names the prepared statement).
    PgResult RunPrepared(const Statement& statement);
    /// True when the last failure was a deadlock, serialization failure or key race.
    bool Retryable() const { return lastRetryable_; }
    /// The raw handle.
    pg_conn* Handle() const { return conn_; }
    /// True while the connection is usable.
    bool Ok() const;
    /// Like Ok, but first takes in what the server sent unasked, so a connection it has
    /// closed (a restart, a cut) is found lost before a statement is sent on it.
    bool Alive();
    /// True once a statement found the connection lost; it is not used again.
    bool Broken() const { return broken_; }
    /// True when the connection was lost because the database stopped answering.
    bool SilentLink() const { return silent_; }

  private:
    using Clock = std::chrono::steady_clock;
    // How long a statement may take before the link counts as lost.
    static constexpr std::chrono::milliseconds kAnswerWithin{5000};

    PgResult Exec(const char* sql, const std::vector<const char*>& values);
    // The result of the statement just sent, or StorageUnavailable past kAnswerWithin.
    PgResult Await();
    // Whether the socket is ready for `events` before `deadline`.
    bool WaitFor(short events, Clock::time_point deadline);
    [[noreturn]] void TimedOut();
    // Throws for a failed `result` (or for none, the connection being lost).
    void Check(const PgResult& result);
    [[noreturn]] void Lost();

    pg_conn* conn_;
    std::map<const char*, std::string> prepared_;
    bool lastRetryable_ = false;
    bool broken_ = false;
    bool silent_ = false;
};

/// Rows of a result as text: rows()[i][j].
std::vector<std::vector<std::string>> Rows(const PgResult& result);
/// A PostgreSQL text-array literal of `items` ({"a","b"}).
std::string PgArray(const std::vector<std::string>& items);

}  // namespace server
