/*
 * Routes each client message from text to answer. Handle parses it, runs it in order on the
 * connection's lane, and Dispatch picks the handler by op name. Reads go through the access rules
 * to the store, and writes become a batch that CommitChecked and CommitTracked pass to the store
 * with a guard of rule and quota checks. A finished commit first cuts off revoked sessions, then
 * feeds the listener hub, which triggers the answer, and last the push fan-out; changes heard from
 * other instances take the same path without an answer. Stop must finish before the members go,
 * because commit completions call back into this object.
 */
#include "server/DocumentService.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>

#include "base/Log.hpp"
#include "protocol/Limits.hpp"
#include "protocol/Push.hpp"
#include "server/RoomRules.hpp"

namespace server {

using protocol::Error;
using protocol::Mutation;
using protocol::MutationKind;
using protocol::Path;
using protocol::Value;
namespace codes = protocol::codes;

namespace {

// Used for metric labels alone; Dispatch does its own matching. An op handled there but absent
// here is counted as "other". The size is spelled out, so it must grow with the list, and a size
// larger than the list would leave empty names that match an empty op.
constexpr std::array<std::string_view, 20> kOps{
    "hello",        "ping",        "get",          "query",          "set",
    "merge",        "update",      "delete",       "add",            "commit",
    "listen",       "unlisten",    "auth.anonymous", "auth.social",  "auth.resume",
    "auth.signOut", "social.signUp", "social.login", "social.changePassword", "push.register"};

// The metric label of an op: its own name when it is one of ours, else "other", so the
// series stay a small fixed set whatever names strangers send.
std::string OpLabel(const std::string& op) {
    return std::find(kOps.begin(), kOps.end(), op) != kOps.end() ? op : "other";
}

}  // namespace

// Members are initialised in the order the class declares them, whatever the order here. The
// latency histogram and the hub take metrics_, and the hub takes rules_, so those two have to be
// declared before their users.
DocumentService::DocumentService(Store& store, const TokenSigner& signer, ServiceConfig config)
    : commitLatency_(metrics_.HistogramFor("quartet_commit_seconds",
                                           "Time from a write request to its durable commit",
                                           LatencyBuckets())),
      store_(store),
      signer_(signer),
      config_(std::move(config)),
      rules_(config_.versionPath),
      limiter_(config_.rates),
      hub_(store, rules_, metrics_),
      push_(store),
      live_(config_.maxConnectionsPerUser),
      accounts_(
          store, signer,
          [this](std::vector<Mutation> batch, std::function<void(CommitResult)> done) {
              // Account batches carry an empty caller and a guard with no check of their own, so
              // the access rules are not consulted and no user is named as the one making the
              // commit. CommitTracked still adds the quota settlement to the guard.
              CommitTracked(Caller{}, std::move(batch), {}, std::move(done));
          },
          AccountConfig{config_.scryptLogN, config_.socialTtlSeconds, config_.maxQueuedHashes}) {
    // Other instances' changes reach listeners on the thread that hears them, with no
    // further hand-off, like this instance's own commits.
    store_.SetRemoteChangeHandler([this](std::vector<Change> changes) {
        // Revoked sessions lose their listeners before the same changes are published, so they do
        // not hear them. Fanout comes last because it takes the list over.
        EndRevokedSessions(changes);
        Serve(changes, {});
        Fanout(std::move(changes));
    });
    store_.SetResyncHandler([this] { hub_.Resync(); });
}

// Stop also runs here for owners that never called it, so after an explicit Stop its steps run a
// second time and must tolerate that.
DocumentService::~DocumentService() {
    Stop();
}

// The order matters: first the sources of new work are cut off (store handlers, lanes, account
// jobs), then the commits already under way are waited for. The fan-out stops last, since those
// completions may still post to it.
void DocumentService::Stop() {
    store_.SetRemoteChangeHandler(nullptr);
    store_.SetResyncHandler(nullptr);
    lanes_.Stop();
    accounts_.Stop();
    {
        // Commit completions still to come would otherwise reach a service that is gone.
        std::unique_lock lock(inflightMutex_);
        // The count drops in the destructor of Settled, after a completion has run to its end, so
        // zero means that no callback is still using this object.
        inflightDone_.wait(lock, [&] { return inflight_ == 0; });
    }
    fanout_.Stop();
}

// Only an exception counts as not ready: a missing version document is still an answer from
// storage. The configured path has to parse, since the result is dereferenced directly.
bool DocumentService::StoreAnswers() {
    try {
        store_.Get(*Path::Parse(config_.versionPath));
        return true;
    } catch (const std::exception& e) {
        base::LogError(std::string("not ready: ") + e.what());
        return false;
    }
}

// Every outcome, refusals included, goes through the client's lane, so answers to earlier requests
// are not overtaken by an error found at once here.
void DocumentService::Handle(const std::shared_ptr<Client>& client, std::string_view text) {
    // Stays 0 unless the parser fills it in, so a message too broken to yield an id is answered
    // under id 0.
    std::int64_t id = 0;
    auto parsed = protocol::ParseRequest(text, &id);
    auto count = [this](const std::string& op, const std::string& result) {
        metrics_
            .CounterFor("quartet_requests_total", "WebSocket requests answered, by op and result",
                        {{"op", op}, {"result", result}})
            .Add();
    };
    // Counted under the fixed op "invalid", as there is no parsed request to take a name from.
    if (auto* error = std::get_if<Error>(&parsed)) {
        count("invalid", error->code);
        auto answer = protocol::Encode(protocol::MakeErrorResponse(id, *error));
        return lanes_.Run(*client, false, [client, answer = std::move(answer)]() mutable {
            client->Send(std::move(answer));
        });
    }
    auto& request = std::get<protocol::Request>(parsed);
    // The reply may be kept until a commit completes, so it holds the client weakly and does not
    // prolong a closed connection. The result is counted before the lock, so requests whose client
    // has gone still show up in the metrics.
    std::weak_ptr<Client> weak = client;
    Reply reply = [weak, id, count, op = OpLabel(request.op)](std::variant<Value, Error> result) {
        auto* failed = std::get_if<Error>(&result);
        count(op, failed ? failed->code : "ok");
        auto c = weak.lock();
        if (!c) return;
        if (auto* error = failed) {
            c->Send(protocol::Encode(protocol::MakeErrorResponse(id, *error)));
        } else {
            c->Send(
                protocol::Encode(protocol::MakeResponse(id, std::move(std::get<Value>(result)))));
        }
    };
    // Reads wait for storage, so they leave the I/O thread, and the requests after them follow.
    // A listen stays (unless behind a read): what it registers, made on a reader thread, cost
    // an idle connection about 250 bytes more.
    const std::string& op = request.op;
    if (op == "get" || op == "query") {
        // Refused before they queue for a lane, in order with what the connection sent before.
        auto limited = Limit(RateLimit::Read, UserKey(*client));
        // The second limit is taken only when the first one passed. It adds up all users behind
        // one address, so signing in under several accounts does not multiply the reads. Callers
        // inside the process have no address and skip it.
        if (!limited && !client->Address().empty())
            limited = Limit(RateLimit::ReadFromAddress, "address:" + client->Address());
        // Passed as a non-read: refusing touches no storage, yet it still waits its turn on the
        // lane.
        if (limited) return lanes_.Run(*client, false, [reply, e = *limited] { reply(e); });
    }
    // Has to be worked out before the next statement, because op refers into the request that is
    // moved into the task there.
    bool reads = op == "get" || op == "query" || op == "auth.resume" || op == "auth.social";
    lanes_.Run(*client, reads, [this, client, request = std::move(request), reply] {
        Guarded(reply, [&] { Dispatch(client, request, reply); });
    });
}

// Turns an exception into an error answer, with storage outages told apart so that the client
// knows to retry. It covers only what is thrown before handle returns; results of a commit that
// finishes later arrive through its completion callback instead.
void DocumentService::Guarded(const Reply& reply, const std::function<void()>& handle) {
    try {
        handle();
    } catch (const StorageUnavailable& e) {
        base::LogError(std::string("request failed: ") + e.what());
        reply(Error{codes::kUnavailable, "storage is unavailable; try again shortly"});
    } catch (const std::exception& e) {
        // A storage read failing must not end the connection, only the request.
        base::LogError(std::string("request failed: ") + e.what());
        reply(Error{codes::kInternal, "the request could not be completed"});
    }
}

// Reads the store directly, outside any transaction. That suits the checks of reads and listens;
// commit checks use the reader handed to the guard instead.
DocumentReader DocumentService::Reader() const {
    return [this](const Path& p) { return store_.Get(p); };
}

// Returns the error to send, or none when the request may go on. An empty key means a caller
// inside the process with no sign-in, which is not limited.
std::optional<Error> DocumentService::Limit(RateLimit limit, const std::string& key) {
    if (key.empty()) return std::nullopt;
    auto wait = limiter_.Take(limit, key);
    if (!wait) return std::nullopt;
    return RateLimited(limit, *wait);
}

// The wait is reported in whole milliseconds and never below 1: a wait of 0 becomes 1, while 250
// stays 250.
Error DocumentService::RateLimited(RateLimit limit, std::chrono::milliseconds wait) {
    std::string name = RateLimitName(limit);
    metrics_.LimitHit(name, "rate limit on " + name);
    return Error{codes::kRateLimited, "too many requests of this kind; try again later",
                 std::max<std::int64_t>(1, wait.count())};
}

// A signed-in user shares one allowance across connections, while a guest without a uid shares the
// one of the address. The prefixes keep a uid that looks like an address from landing on the same
// key.
std::string DocumentService::UserKey(const Client& client) {
    auto uid = client.Identity().uid;
    if (uid) return "user:" + *uid;
    return client.Address().empty() ? "" : "address:" + client.Address();
}

// The name comes from the client, so it is shortened before being echoed; the prefix is cut by a
// UTF-8 helper because the answer has to remain valid text.
Error DocumentService::UnknownOp(const std::string& op) {
    return Error{codes::kUnknownOp,
                 "unknown op \"" + std::string(protocol::Utf8Prefix(op, 64)) + "\""};
}

// Matches paths of exactly two segments under the sessions collection and uses the second one as
// the key into the live connections. The fields are not looked at, so a write and a deletion both
// end the connections held under that key.
void DocumentService::EndRevokedSessions(const std::vector<Change>& changes) {
    for (const auto& c : changes) {
        const auto& s = c.path.Segments();
        if (s.size() != 2 || s[0] != Accounts::kSessions) continue;
        // A stolen session must not write, read or hear anything more, even before its
        // connection has closed.
        for (auto& client : live_.TakeAll(s[1])) EndSession(client);
    }
}

// The identity goes first: a request still queued on the lane reads it when dispatched, and then
// runs as signed out. Listeners and push registration follow, and the connection is ended last.
void DocumentService::EndSession(const std::shared_ptr<Client>& client) {
    client->SetIdentity({});
    hub_.RemoveAll(*client);
    push_.Unregister(*client);
    client->End();
}

void DocumentService::Disconnected(const std::shared_ptr<Client>& client) {
    // Done at once and not on the lane, so a revocation arriving meanwhile no longer finds this
    // connection.
    live_.Remove(*client);
    // After the requests still on the connection's lane, which may add listeners.
    lanes_.Run(*client, false, [this, client] {
        hub_.RemoveAll(*client);
        push_.Unregister(*client);
        signedIn_.Change(client, client->Identity().uid, std::nullopt);
    });
}

// Runs on the client's lane inside Guarded, so handlers may throw instead of answering.
void DocumentService::Dispatch(const std::shared_ptr<Client>& client,
                               const protocol::Request& request, const Reply& reply) {
    const std::string& op = request.op;
    // One copy serves the whole request: a sign-in changing meanwhile does not alter who a read or
    // write is checked as.
    const ClientIdentity identity = client->Identity();
    Caller caller{identity.uid, identity.handle};
    if (op == "hello") {
        auto v = request.body.find("version");
        if (v == request.body.end() || !v->is_number_integer())
            return reply(Error{codes::kInvalidArgument, "\"version\" must be an integer"});
        if (v->get<std::int64_t>() != protocol::kProtocolVersion)
            return reply(
                Error{codes::kVersionMismatch,
                      "server speaks protocol " + std::to_string(protocol::kProtocolVersion)});
        return reply(Value{{"version", protocol::kProtocolVersion}});
    }
    if (op == "ping") return reply(Value::object());
    // rfind at position 0 is a prefix test, so any name starting with "auth." or "social." goes to
    // HandleAuth, known or not, and does not reach UnknownOp below.
    if (op.rfind("auth.", 0) == 0 || op.rfind("social.", 0) == 0 || op == "push.register")
        return HandleAuth(client, request, reply);
    if (op == "get" || op == "query") return HandleRead(caller, request, reply);
    if (op == "set" || op == "merge" || op == "update" || op == "delete" || op == "add" ||
        op == "commit") {
        // Charged before the body is examined, so malformed writes use up the allowance too. A
        // commit counts once however many writes it holds.
        if (auto limited = Limit(RateLimit::Write, UserKey(*client))) return reply(*limited);
        return HandleWrite(caller, request, reply);
    }
    if (op == "listen" || op == "unlisten") return HandleListen(client, request, reply);
    reply(UnknownOp(op));
}

// Serves both get and query. Access is checked before the store is touched, and whatever is
// returned has first been projected to what the caller may see.
void DocumentService::HandleRead(const Caller& caller, const protocol::Request& request,
                                 const Reply& reply) {
    Error error;
    std::variant<protocol::Query, Error> query = Error{};
    if (request.op == "query") {
        query = protocol::QueryFromJson(request.body);
        if (auto* e = std::get_if<Error>(&query)) return reply(*e);
    }
    // A query brings its collection already parsed; a get may name either a document or a
    // collection, which decides the shape of the answer below.
    auto path = request.op == "query"
                    ? std::optional<Path>(std::get<protocol::Query>(query).collection)
                    : protocol::RequirePath(request.body, "path", error);
    if (!path) return reply(error);
    if (auto denied = rules_.CheckRead(caller, *path, Reader())) return reply(*denied);
    if (path->IsDocument()) {
        auto doc = store_.Get(*path);
        // A missing document is a normal answer with exists set to false and neither data nor
        // version, not an error.
        Value out{{"exists", doc.has_value()}};
        if (doc) {
            out["data"] = rules_.Project(caller, *path, doc->fields);
            out["version"] = doc->version;
        }
        return reply(out);
    }
    auto docs = store_.List(*path);
    // Filters and ordering see only what the caller may see, so they cannot probe hidden fields.
    for (auto& doc : docs)
        doc.fields = rules_.Project(caller, path->Child(doc.id), std::move(doc.fields));
    // The filter runs in memory over the whole listed collection, so the cost follows the
    // collection's size and not the number of results.
    if (request.op == "query")
        docs = protocol::RunQuery(std::move(docs), std::get<protocol::Query>(query));
    Value list = Value::array();
    for (const auto& doc : docs) list.push_back(protocol::EntryToJson(doc));
    reply(Value{{"docs", std::move(list)}});
}

// Brings the single-write ops and commit to one form, a list of mutations. One entry that fails to
// parse refuses the whole request before anything reaches the store.
void DocumentService::HandleWrite(const Caller& caller, const protocol::Request& request,
                                  const Reply& reply) {
    const Value& body = request.body;
    std::vector<Mutation> batch;
    Value extra = Value::object();
    if (request.op == "commit") {
        auto writes = body.find("writes");
        if (writes == body.end() || !writes->is_array() || writes->empty())
            return reply(Error{codes::kInvalidArgument, "\"writes\" must be a non-empty list"});
        // Checked before parsing, so an oversized list costs no work per entry.
        if (writes->size() > protocol::kMaxWritesPerCommit)
            return reply(Error{codes::kTooLarge, "too many writes in one commit"});
        for (const auto& w : *writes) {
            auto m = protocol::MutationFromJson(w);
            if (auto* e = std::get_if<Error>(&m)) return reply(*e);
            batch.push_back(std::move(std::get<Mutation>(m)));
        }
    } else {
        // The request body itself is read as the mutation, so a copy is needed for add to rewrite.
        Value write = body;
        if (request.op == "add") {
            Error error;
            auto collection = protocol::RequirePath(body, "path", error);
            if (!collection) return reply(error);
            if (!collection->IsCollection())
                return reply(Error{codes::kInvalidPath, "add needs a collection path"});
            // An add becomes a set on a new random child of the collection. Path, ifVersion and op
            // are overwritten whatever the client sent, and the chosen id is returned as docId.
            std::string id = RandomHex(10);
            write["path"] = collection->Child(id).String();
            write["ifVersion"] = 0;
            extra["docId"] = id;
            write["op"] = "set";
        }
        auto m = protocol::MutationFromJson(write);
        if (auto* e = std::get_if<Error>(&m)) return reply(*e);
        batch.push_back(std::move(std::get<Mutation>(m)));
    }
    CommitChecked(caller, std::move(batch), std::move(extra), reply);
}

void DocumentService::CommitChecked(const Caller& caller, std::vector<Mutation> batch, Value extra,
                                    const Reply& reply) {
    // What needs no stored state is refused at once; the rest inside the transaction,
    // against the state the commit writes over.
    for (const auto& m : batch) {
        // Both allowances are asked for in one call, and the recipient is the second segment of
        // the path. Whichever ran out, the refusal is counted and named as the sender's invitation
        // limit.
        if (caller.uid && protocol::IsChallengeWrite(m)) {
            // Limited per sender and per recipient: many strangers cannot flood one user.
            if (auto wait = limiter_.TakeAll({{RateLimit::Invitation, "user:" + *caller.uid},
                                              {RateLimit::InvitationReceived,
                                               "user:" + m.path.Segments()[1]}}))
                return reply(RateLimited(RateLimit::Invitation, *wait));
        }
        if (auto denied = rules_.CheckShape(caller, m)) return reply(*denied);
    }
    // The check runs inside the transaction, possibly after this call has returned, so the caller
    // is captured by value. The last member stays empty here and is filled in by CommitTracked.
    CommitGuard guard{rules_.ReadsFor(caller, batch),
                      [this, caller](const DocumentReader& read, std::vector<Mutation>& checked) {
                          return rules_.CheckCommit(caller, read, checked);
                      },
                      {}};
    CommitTracked(caller, std::move(batch), std::move(guard),
                  [this, reply, extra = std::move(extra)](CommitResult result) mutable {
                      if (auto* error = std::get_if<Error>(&result)) return reply(*error);
                      auto& changes = std::get<std::vector<Change>>(result);
                      // A batch is written at a single version, so the first change speaks for all
                      // of them; a commit that changed nothing reports 0.
                      extra["version"] = changes.empty() ? 0 : changes.front().version;
                      // The answer goes out once the listeners' collections hold the
                      // change, so a listen sent after it sees the write.
                      bool answered = false;
                      // The flag is set before replying, so the fallback below cannot answer again
                      // with an extra that has already been moved from.
                      auto answer = [&] {
                          answered = true;
                          reply(std::move(extra));
                      };
                      Serve(changes, answer);
                      // Needed when Publish failed before calling back: Serve logs that error and
                      // returns, and the write is committed, so the client must still be told of
                      // its success.
                      if (!answered) answer();
                      Fanout(std::move(changes));
                  });
}

// The one way into the store's Commit, for client writes and account batches alike. It adds the
// quota ledger to the guard, counts the commit as in flight and ends revoked sessions before
// handing the result to done.
void DocumentService::CommitTracked(const Caller& caller, std::vector<Mutation> batch,
                                    CommitGuard guard, std::function<void(CommitResult)> done) {
    // Every commit is charged to the user who makes it, and credits the users whose
    // documents it replaces, in its transaction.
    auto ledger = std::make_shared<QuotaLedger>(
        config_.quota, caller.uid, batch,
        [this](const std::string& roomId) { return PayersIn(store_.Get(PaidPath(roomId))); });
    // The guard must list every document the ledger will read; paths that the access rules already
    // named are not listed twice.
    for (const auto& p : ledger->Reads()) {
        if (std::find(guard.reads.begin(), guard.reads.end(), p) == guard.reads.end())
            guard.reads.push_back(p);
    }
    // The closure shares ownership of the ledger, because it may run after this function has
    // returned.
    guard.settle = [ledger](const DocumentReader& read, const std::vector<Rewrite>& rewrites) {
        return ledger->Settle(read, rewrites);
    };
    {
        // Counted before the store gets the batch, as the completion may run before Commit
        // returns. Counting afterwards could let Stop see zero with a commit still open.
        std::lock_guard lock(inflightMutex_);
        ++inflight_;
    }
    auto started = std::chrono::steady_clock::now();
    store_.Commit(
        std::move(batch), std::move(guard),
        [this, started, done = std::move(done)](CommitResult result) {
            // Declared first, so it is destroyed last, after done has returned. Stop therefore
            // also waits for the answer, the delivery and the fan-out post.
            Settled settled{*this};
            if (auto* changes = std::get_if<std::vector<Change>>(&result))
                EndRevokedSessions(*changes);
            if (auto* error = std::get_if<Error>(&result);
                error && error->code == protocol::codes::kQuotaExceeded)
                metrics_.LimitHit("storage_quota", "a user's storage quota");
            // Observed before done runs, so the time spent on listeners stays out of the commit
            // latency. Failed commits are measured as well.
            commitLatency_.Observe(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            done(std::move(result));
        });
}

// Notifying under the lock keeps the waiter in Stop from returning, and the service from being
// destroyed, while the condition variable is still in use.
DocumentService::Settled::~Settled() {
    std::lock_guard lock(service.inflightMutex_);
    if (--service.inflight_ == 0) service.inflightDone_.notify_all();
}

// A delivery failure is logged and goes no further, since the changes are already committed.
// beforeSend may be empty, as it is for changes from other instances, and may not have been called
// when this returns.
void DocumentService::Serve(const std::vector<Change>& changes,
                            const std::function<void()>& beforeSend) {
    EndRevokedConnections(changes);
    try {
        hub_.Publish(changes, beforeSend);
    } catch (const std::exception& e) {
        base::LogError(std::string("listener delivery failed: ") + e.what());
    }
}

// Works by the id in the second segment, where EndRevokedSessions works by session key. Deletions
// carry no fields and are skipped, so lifting a ban ends nothing. Any write of a ban document
// counts, but a "_sessions" document only with "ended" true; without that field it is taken as
// false.
void DocumentService::EndRevokedConnections(const std::vector<Change>& changes) {
    for (const auto& change : changes) {
        const auto& s = change.path.Segments();
        if (s.size() != 2 || !change.fields) continue;
        const bool banned = s[0] == kBans;
        const bool ended = s[0] == "_sessions" && change.fields->value("ended", false);
        if (banned || ended) signedIn_.End(s[1]);
    }
}

void DocumentService::Fanout(std::vector<Change> changes) {
    // Most commits carry no invitation: they cost the fan-out thread no wake-up.
    if (std::none_of(changes.begin(), changes.end(), [](const Change& c) { return c.challenge; }))
        return;
    // The task owns its copy of the changes, since the caller's list is gone by the time it runs.
    // Errors are caught inside, because nobody waits for the task.
    fanout_.Post([this, changes = std::move(changes)] {
        try {
            push_.OnChanges(changes);
        } catch (const std::exception& e) {
            base::LogError(std::string("listener delivery failed: ") + e.what());
        }
    });
}

// A listener is known by the id of the request that created it: a listen sent with id 7 is ended
// by an unlisten whose "listener" is 7. The number is scoped to the connection, as the hub is
// always asked with the client.
void DocumentService::HandleListen(const std::shared_ptr<Client>& client,
                                   const protocol::Request& request, const Reply& reply) {
    if (request.op == "unlisten") {
        auto id = request.body.find("listener");
        if (id == request.body.end() || !id->is_number_integer())
            return reply(Error{codes::kInvalidArgument, "\"listener\" must be an integer"});
        if (!hub_.Remove(*client, id->get<std::int64_t>()))
            return reply(Error{codes::kNotFound, "no such listener"});
        return reply(Value::object());
    }
    Error error;
    auto path = protocol::RequirePath(request.body, "path", error);
    if (!path) return reply(error);
    if (auto denied = rules_.CheckRead(Caller{client->Identity().uid}, *path, Reader()))
        return reply(*denied);
    if (auto limited = Limit(RateLimit::Listen, UserKey(*client))) return reply(*limited);
    if (hub_.CountFor(*client) >= config_.maxListenersPerConnection) {
        metrics_.LimitHit(
            "listens_per_connection",
            std::to_string(config_.maxListenersPerConnection) + " listeners on one connection");
        return reply(Error{codes::kLimitExceeded, "too many listeners on this connection"});
    }
    // Reusing an id replaces the earlier listener, so one id does not stand for two.
    hub_.Remove(*client, request.id);
    // Answered only once the first snapshot is read, so a failed read answers once, with
    // the error, and the answer still comes before the first snapshot.
    hub_.Add(client, request.id, *path, [&] { reply(Value{{"listener", request.id}}); });
}

}  // namespace server
