// quartet-server's command line: --version, exit status 2 for a usage error, the addresses
// --listen takes, options from a config file and the environment.
#include <gtest/gtest.h>

#include <fstream>

#include "server/ListenAddress.hpp"
#include "support/RawHttp.hpp"
#include "support/RunProgram.hpp"
#include "support/ServerProcess.hpp"

namespace {

using testsupport::RunProgram;

// Refusal means std::invalid_argument, whether the host, the port or the colon is at fault. An
// accepted text is compared as the parsed address and port, not as it was written.
TEST(ListenAddress, TakesHostsNamesAndBracketedIpv6AndOnlyDecimalPorts) {
    struct Case {
        const char* text;
        const char* address;  // nullptr: refused
        unsigned short port;
    };
    // Port 0 is accepted, while 65536 is one more than 16 bits hold. "::1:8780" has no brackets
    // and is split at its last colon, giving host "::1" and port 8780. The name under "invalid" is
    // refused because that top-level domain is reserved and does not resolve.
    const Case cases[] = {
        {"127.0.0.1:8780", "127.0.0.1", 8780},
        {"[::1]:8780", "::1", 8780},
        {"0.0.0.0:0", "0.0.0.0", 0},
        {"127.0.0.1:0x10", nullptr, 0},
        {"127.0.0.1:80abc", nullptr, 0},
        {"127.0.0.1:65536", nullptr, 0},
        {"127.0.0.1:", nullptr, 0},
        {"127.0.0.1", nullptr, 0},
        {":8780", nullptr, 0},
        {"::1:8780", "::1", 8780},
        {"[]:8780", nullptr, 0},
        {"no-such-host.invalid:8780", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (!c.address) {
            EXPECT_THROW(server::ParseListenAddress(c.text), std::invalid_argument);
            // A refused text yields no endpoint to compare, so its `port` of 0 in the table is
            // only a filler.
            continue;
        }
        auto endpoint = server::ParseListenAddress(c.text);
        EXPECT_EQ(endpoint.address().to_string(), c.address);
        EXPECT_EQ(endpoint.port(), c.port);
    }
    EXPECT_TRUE(server::ParseListenAddress("localhost:8780").address().is_loopback());
}

TEST(ServerCommandLine, VersionHelpAndUsageErrorsExitAsScriptsExpect) {
    testsupport::TempDir dir;
    const std::string db = "sqlite:" + (dir.Path() / "db").string();
    // `args` must not be empty, because the loop labels each case with its first entry.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* said;  // on stdout for 0, stderr otherwise
    };
    // Every refusal has to name the option or argument at fault, so a script's log shows what to
    // correct. The "missing" file is never created: an unreadable path given as an option counts
    // as a usage error, too.
    const Case cases[] = {
        {{"--version"}, 0, "quartet-server "},
        {{"--help"}, 0, "--listen"},
        {{"--no-such-option"}, 2, "no-such-option"},
        {{"--threads", "many"}, 2, "--threads"},
        {{"--listen", "127.0.0.1:0x10"}, 2, "port"},
        {{"--db", ""}, 2, "--db"},
        {{"--secret-file", ""}, 2, "--secret-file"},
        {{"--db", db, "--previous-secret-file", (dir.Path() / "missing").string()},
         2,
         "--previous-secret-file"},
        {{"backup"}, 2, "DEST"},
        {{"migrate", "--from", db}, 2, "--to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> argv{testsupport::ServerBinary()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // HOME points into the temporary directory, so the runs do not depend on the home of
        // whoever starts the tests.
        auto result = RunProgram(argv, {"HOME=" + dir.Path().string()}, std::chrono::seconds(20));
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        // Looks only at the stream that belongs to the outcome, so an error message printed to
        // stdout would fail the case.
        const std::string& said = c.exitCode == 0 ? result.out : result.err;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

TEST(ServerCommandLine, OptionsComeFromTheConfigFileAndTheEnvironmentAndTheCommandLineWins) {
    testsupport::TempDir dir;
    const auto config = dir.Path() / "server.conf";
    // The unnamed stream is flushed and closed at the end of this statement, so the file is
    // complete before a server reads it.
    std::ofstream(config) << "# the example's form\n"
                          << "db = \"sqlite:" << (dir.Path() / "from-config.db").string() << "\"\n"
                          << "app-version-name = \"from config\"\n"
                          << "max-connections = 7\n";
    // `dbFile` tells which source won: the server creates its database at the path it settled on.
    struct Case {
        const char* what;
        std::vector<std::string> args, env;
        const char* dbFile;
    };
    // Each case expects a file name of its own, so a database left by an earlier case cannot pass
    // for a later one. The last case sets all three sources at once, and only the command line's
    // file counts.
    const Case cases[] = {
        {"config file", {"--config", config.string()}, {}, "from-config.db"},
        {"environment",
         {},
         {"QUARTET_DB=sqlite:" + (dir.Path() / "from-env.db").string()},
         "from-env.db"},
        {"command line over both",
         {"--config", config.string(), "--db", "sqlite:" + (dir.Path() / "from-args.db").string()},
         {"QUARTET_DB=sqlite:" + (dir.Path() / "from-env2.db").string()},
         "from-args.db"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in the test's own process, from which the server inherits it. The entry is split at
        // its first '=', so "QUARTET_DB=sqlite:/x" gives the name QUARTET_DB and the value
        // "sqlite:/x".
        for (const auto& e : c.env)
            setenv(e.substr(0, e.find('=')).c_str(), e.substr(e.find('=') + 1).c_str(), 1);
        // No --db of its own: the database comes from where the case says.
        testsupport::ServerProcess server("", dir.Path() / "secret", 0, c.args);
        // Removed once the server has started with it, or the next case would inherit this one's
        // database.
        for (const auto& e : c.env) unsetenv(e.substr(0, e.find('=')).c_str());
        EXPECT_TRUE(std::filesystem::exists(dir.Path() / c.dbFile));
        // Shows that the server also works with the settings it took, not merely that it created
        // the file.
        EXPECT_EQ(testsupport::HttpGet(server.Port(), "/health").result_int(), 200);
    }
}

}  // namespace
