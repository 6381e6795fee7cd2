/*
 * Binds command-line options to the fields of ServerOptions and LogSettings, and gives them
 * environment names. AddServerOptions only registers: CLI11 writes the fields and runs the checks
 * when the app parses, so both structs have to live until then. AddEnvironmentNames walks the
 * options it finds in the app, so it belongs after the last registration and before parsing.
 */
#include "server/ServerCommandLine.hpp"

#include <algorithm>
#include <cctype>

#include "base/DataFiles.hpp"
#include "server/ListenAddress.hpp"

namespace server {
namespace {

// Left out, these options have a default; given empty, they are a mistake, not the default.
CLI::Validator NotEmpty() {
    // CLI11 takes an empty string from a validator as success and other text as the error message.
    return CLI::Validator(
        [](const std::string& value) {
            return value.empty() ? std::string("must not be empty (leave it out for the default)")
                                 : std::string();
        },
        "");
}

}  // namespace

void AddServerOptions(CLI::App& app, ServerOptions& options, LogSettings& log) {
    app.add_option("--listen", options.listen, "HOST:PORT to listen on ([::1]:PORT for IPv6)")
        ->check([](const std::string& text) {
            // Parses only to check: the result is dropped, options.listen keeps the text, and the
            // Server constructor parses it again. The message of the exception becomes the
            // option's error, so a bad address is reported while the command line is read.
            try {
                ParseListenAddress(text);
                return std::string();
            } catch (const std::invalid_argument& e) {
                return std::string(e.what());
            }
        })
        ->capture_default_str();
    // Shows no captured default, because an empty field is how WithDefaultFiles knows to choose
    // the file. The check runs on a given value only, so leaving the option out still passes.
    app.add_option("--db", options.db,
                   "sqlite:PATH or postgresql://... (default: a file in the data directory)")
        ->check(NotEmpty());
    app.add_option("--secret-file", options.secretFile,
                   "token secret (created with mode 0600 if missing)")
        ->check(NotEmpty());
    // Has to exist, unlike --secret-file: MakeSigner only reads this one, while BoundSecret can
    // create the other.
    app.add_option("--previous-secret-file", options.previousSecretFile,
                   "the token secret being rotated out: its tokens are still accepted")
        ->check(CLI::ExistingFile);
    app.add_flag("--new-secret", options.newSecret,
                 "start although the secret file is missing or another than the one that "
                 "signed the database's sessions (every earlier session is then refused)");
    app.add_option("--log-level", log.level, "log, error or off")
        ->check(CLI::IsMember({"log", "error", "off"}))
        ->capture_default_str();
    app.add_option("--log-file", log.file, "also append the log here (SIGHUP reopens it)");
    app.add_option("--log-format", log.format, "text, or json: one JSON object a line")
        ->check(CLI::IsMember({"text", "json"}))
        ->capture_default_str();
    // Has no range check: zero and negative numbers alike make the Server constructor choose the
    // number itself.
    app.add_option("--threads", options.threads, "I/O threads (0: up to four)");
    // A step of one doubles N, and with it the work for a hash: 15 gives 32768, and the bounds 10
    // and 20 give 1024 and 1048576.
    app.add_option("--scrypt-cost", options.scryptCost,
                   "log2 of scrypt's N for new password hashes (memory 2^N KiB / 8)")
        ->check(CLI::Range(10, 20))
        ->capture_default_str();
    // A new name alone has no effect on a database that holds the code already: SeedVersion leaves
    // the document as it is unless the code is raised too.
    app.add_option("--app-version-name", options.versionName,
                   "version name seeded into app/version");
    app.add_option("--app-version-code", options.versionCode,
                   "version code seeded into app/version");
    // Has to be a reference: the options write through it at parse time, long after a local copy
    // would be gone.
    auto& net = options.net;
    app.add_option("--tls-cert", net.tlsCert,
                   "PEM certificate chain: serve https and wss (needs --tls-key)");
    app.add_option("--tls-key", net.tlsKey, "PEM private key of --tls-cert");
    app.add_option("--metrics-from", net.metricsFrom,
                   "addresses besides loopback that may read /metrics");
    app.add_option("--public-url", net.publicUrl,
                   "scheme://host[:port] clients reach this server at: the origin of its own "
                   "pages and the base of the ad URLs it hands out (default: the listen address)");
    app.add_option("--allow-origin", net.allowedOrigins,
                   "browser origins (scheme://host:port) that may open a WebSocket besides the "
                   "server's own host and loopback");
    // An upper bound only: the Server constructor passes what the open-file limit leaves to
    // LimitConnections and logs the capacity that results.
    app.add_option("--max-connections", net.maxConnections,
                   "open connections in total (lowered to what the open-file limit allows)")
        ->capture_default_str();
    app.add_option("--max-connections-per-address", net.maxConnectionsPerAddress,
                   "open connections from one address")
        ->capture_default_str();
    app.add_option("--max-queued-bytes", net.maxQueuedBytesPerConnection,
                   "outgoing bytes queued for one connection before it is closed")
        ->capture_default_str();
    app.add_option("--max-queued-bytes-total", net.maxQueuedBytesTotal,
                   "outgoing bytes queued for all connections; a send beyond it closes its "
                   "connection")
        ->capture_default_str();
    app.add_option("--max-unsigned-connections", net.maxUnsignedConnections,
                   "open connections nobody has signed in on (HTTP requests included)")
        ->capture_default_str();
    app.add_option("--sign-in-timeout", net.signInTimeoutSeconds,
                   "seconds a WebSocket may stay open without signing in")
        ->check(CLI::Range(1, 3600))
        ->capture_default_str();
    // The range starts at 2, where the other timeouts start at 1: the ping is due at half the
    // time, and half of 2 is still a full second.
    app.add_option("--idle-timeout", net.idleTimeoutSeconds,
                   "seconds a WebSocket may stay silent (pinged at half) before it is closed")
        ->check(CLI::Range(2, 3600))
        ->capture_default_str();
    app.add_option("--http-request-timeout", net.httpRequestTimeoutSeconds,
                   "seconds an HTTP request (head and body) may take to arrive")
        ->check(CLI::Range(1, 3600))
        ->capture_default_str();
    // Set before the option is added, because capture_default_str copies the current value for the
    // help text at that call.
    options.adsDir = base::DataPath("ads").string();
    // Has no NotEmpty check, as an empty value is a valid choice here and turns the ads off.
    app.add_option("--ads-dir", options.adsDir,
                   "folder of house-ad creatives (ads.json and pictures); \"\" for none")
        ->capture_default_str();
    // This limit and those for connections per user and queued log-ins sit in ServerOptions
    // itself, and the Server constructor copies them into ServiceConfig one by one. A new limit
    // for the service needs a line there as well, or it is parsed and then has no effect.
    app.add_option("--max-listens-per-connection", options.maxListenersPerConnection,
                   "live listeners one connection may hold")
        ->capture_default_str();
    app.add_option("--quota-documents", options.quota.documents,
                   "documents one user may keep (under users/<uid> and in its rooms)")
        ->capture_default_str();
    app.add_option("--quota-bytes", options.quota.bytes,
                   "encoded bytes one user may keep (under users/<uid> and in its rooms)")
        ->capture_default_str();
    app.add_option("--max-connections-per-user", options.maxConnectionsPerUser,
                   "connections one signed-in user may hold; a further sign-in closes the oldest")
        ->capture_default_str();
    app.add_option("--max-queued-log-ins", options.maxQueuedHashes,
                   "log-ins and sign-ups waiting for password hashing; more answer rate_limited")
        ->capture_default_str();
    app.add_option("--quota-anonymous-documents", options.quota.anonymousDocuments,
                   "documents an anonymous user may keep (at most --quota-documents)")
        ->capture_default_str();
    app.add_option("--quota-anonymous-bytes", options.quota.anonymousBytes,
                   "encoded bytes an anonymous user may keep (at most --quota-bytes)")
        ->capture_default_str();
    // Also a reference, for the same reason as `net`.
    auto& rates = options.rates;
    // Refuses 0, which for the rates below means that there is no limit.
    app.add_option("--rate-buckets", rates.maxBuckets,
                   "rate-limit buckets kept at most; past it the ones nearest to full go")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    // `value` refers to a field of `options.rates`, not to something of the lambda's own, so CLI11
    // can still write it after this function has returned. The fields are doubles, so a fraction
    // such as 0.5, one in two minutes, can be given.
    auto rate = [&](const char* name, double& value, const char* what) {
        app.add_option(name, value, std::string(what) + " per minute (0: no limit)")
            ->capture_default_str();
    };
    rate("--rate-sign-ups", rates.signUpsPerAddress, "anonymous sign-ups from one address");
    rate("--rate-log-ins", rates.logInsPerAddress, "log-ins and refused session resumes from one address");
    rate("--rate-failed-log-ins", rates.failedLogInsPerAccount,
         "failed log-ins of one account from one address");
    rate("--rate-writes", rates.writesPerUser, "write requests of one user");
    rate("--rate-listens", rates.listensPerUser, "listens of one user");
    rate("--rate-push-registrations", rates.pushRegistrationsPerUser,
         "push registrations of one user");
    rate("--rate-invitations", rates.invitationsPerUser, "invitations sent by one user");
    rate("--rate-invitations-received", rates.invitationsPerRecipient,
         "invitations one user receives from everyone");
    rate("--rate-reads", rates.readsPerUser, "reads (get, query) of one user");
    rate("--rate-reads-per-address", rates.readsPerAddress, "reads from one address");
    // Differs from `rate` only in the unit the help names. The number is stored as typed and not
    // converted, so code that uses these fields has to count by the hour.
    auto hourly = [&](const char* name, double& value, const char* what) {
        app.add_option(name, value, std::string(what) + " per hour (0: no limit)")
            ->capture_default_str();
    };
    hourly("--rate-sign-ups-hourly", rates.signUpsPerAddressHourly,
           "sign-ups from one address");
    // By their help texts the two limits on failed log-ins count differently:
    // --rate-failed-log-ins takes account and address together, this one the account alone, so
    // failures from several addresses add up here.
    hourly("--rate-failed-log-ins-per-account", rates.failedLogInsPerAccountHourly,
           "failed log-ins of one account from all addresses");
}

// Derives the variable from the long name: --max-queued-bytes-total becomes
// QUARTET_MAX_QUEUED_BYTES_TOTAL. CLI11 looks at the variable only when the option is not on the
// command line, so the command line wins.
void AddEnvironmentNames(CLI::App& app) {
    for (CLI::Option* option : app.get_options()) {
        const std::string& name = option->get_single_name();
        // An option without a long name is skipped because the variable is built from it, and one
        // that already has an environment name keeps it.
        if (option->get_lnames().empty() || !option->get_envname().empty() || name == "help" ||
            name == "version" || name == "config")
            continue;
        std::string env = "QUARTET_" + name;
        // The parameter is an unsigned char because std::toupper is undefined for negative values
        // other than EOF, which a plain char may hold.
        std::transform(env.begin(), env.end(), env.begin(),
                       [](unsigned char c) { return c == '-' ? '_' : char(std::toupper(c)); });
        // Only stores the name; the environment itself is read when the app parses.
        option->envname(env);
    }
}

}  // namespace server
