/*
 * Runs a server binary as a child process and gives tests a scratch directory and an empty
 * PostgreSQL database for it. The ServerProcess constructor returns once the child's first output
 * line has named its port, or throws. `pid_` is the state its methods share: above 0 it names a
 * child not yet waited for, and Stop(), Kill() and Running() set it to -1 after the wait, so a
 * later call cannot signal a pid the system has given to another process.
 */
#include "ServerProcess.hpp"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "support/TiedChild.hpp"

namespace testsupport {

TempDir::TempDir() {
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
        auto candidate =
            std::filesystem::temp_directory_path() / ("quartet-test-" + std::to_string(rd()));
        // create_directory returns false for a name that already exists, which leads to another
        // random number.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string ServerBinary() {
    // The benchmark compares binaries in one run through this variable.
    const char* chosen = std::getenv("QUARTET_SERVER_BINARY");
    // An empty variable counts as unset; the unquoted name is a macro holding the default path.
    return chosen && *chosen ? chosen : QUARTET_SERVER_BINARY;
}

ServerProcess::ServerProcess(const std::string& db, const std::filesystem::path& secretFile,
                             unsigned short port, std::vector<std::string> extraArgs,
                             long openFileLimit, const std::filesystem::path& errorLog) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> args{ServerBinary(), "--secret-file", secretFile.string(),
                                  "--log-level", "error",
                                  // Cheap password hashes: tests sign up many accounts.
                                  "--scrypt-cost", "10"};
    if (!db.empty()) args.insert(args.end(), {"--db", db});
    if (std::find(extraArgs.begin(), extraArgs.end(), "--listen") == extraArgs.end())
        args.insert(args.end(), {"--listen", "127.0.0.1:" + std::to_string(port)});
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    const int logFd = errorLog.empty()
                          ? -1
                          : open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = SpawnTiedChild(args, [&] {
        if (openFileLimit > 0) {
            rlimit limit{rlim_t(openFileLimit), rlim_t(openFileLimit)};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        // Both copies come before close_range, which closes the original descriptors; 0 to 2 stay
        // open.
        dup2(out[1], STDOUT_FILENO);
        if (logFd >= 0) dup2(logFd, STDERR_FILENO);
        // The test's own sockets (a proxy's tunnels) must not stay open in the server: a
        // cut tunnel would otherwise stay connected.
        close_range(3, ~0U, 0);
    });
    if (logFd >= 0) close(logFd);
    // While the parent held a write end, read() could not report end of file for a child that died
    // early, and the loop would wait out its deadline.
    close(out[1]);
    // The server prints "listening on ADDR:PORT" once it accepts connections.
    std::string text;
    // One deadline covers the whole start, however many reads the line takes.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (text.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, int(left.count())) <= 0) break;
        char buffer[256];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, std::size_t(n));
    }
    close(out[0]);
    auto colon = text.rfind(':');
    if (text.rfind("listening on ", 0) != 0 || colon == std::string::npos) {
        // A throwing constructor gets no destructor call, so the child is ended here.
        Kill();
        throw std::runtime_error("quartet-server did not start: " + text);
    }
    port_ = static_cast<unsigned short>(std::stoi(text.substr(colon + 1)));
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) Stop();
}

// Blocks until the child exits, without a time limit; -1 means there was no child left to stop.
int ServerProcess::Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
}

void ServerProcess::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

bool ServerProcess::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    // 0 means still running. Otherwise the child has been reaped here, and a later Stop() returns
    // -1 instead of its exit status.
    if (waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
}

// Needs a child not yet reaped, as the numbers come from its /proc entry. Fields 14 and 15 are
// user and system time in clock ticks: 150 and 50 at 100 ticks a second make 2.0.
double ServerProcess::CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold spaces) start after its ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

std::string PostgresUrl() {
    const char* url = std::getenv("QUARTET_TEST_PG_URL");
    return url ? url : "";
}

// `name` goes into the SQL unquoted, where PostgreSQL folds it to lower case, but into the URL as
// given, so it must be a plain lower-case identifier.
std::string FreshPostgresDatabase(const std::string& name, const std::string& url) {
    if (url.empty()) return "";
    PGconn* c = PQconnectdb(url.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::string message = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("cannot reach the test PostgreSQL: " + message);
    }
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    // FORCE ends sessions still connected to a leftover database. The result goes unchecked,
    // because a database that survives makes CREATE fail below.
    PQclear(PQexec(c, ("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)").c_str()));
    PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    std::string message = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    if (!ok) throw std::runtime_error("cannot create test database: " + message);
    // Same server and credentials, another database name.
    auto slash = url.rfind('/');
    auto query = url.find('?', slash);
    return url.substr(0, slash + 1) + name + (query == std::string::npos ? "" : url.substr(query));
}

}  // namespace testsupport
