// Fuzz target: any bytes as a request message to the document service, signed in or not,
// over an in-memory store. Nothing may crash, hang or leak; each request gets one answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "server/BatchApplier.hpp"
#include "server/DocumentService.hpp"

namespace {

// Storage without files: synchronous commits, so a run is deterministic.
class MemoryStore : public server::Store {
  public:
    std::optional<protocol::DocumentEntry> Get(const protocol::Path& path) override {
        auto it = docs_.find(path.String());
        if (it == docs_.end()) return std::nullopt;
        return it->second;
    }
    std::vector<protocol::DocumentEntry> List(const protocol::Path& collection) override {
        std::vector<protocol::DocumentEntry> out;
        for (const auto& [key, entry] : docs_) {
            auto path = protocol::Path::Parse(key);
            if (path && path->Parent() == collection) out.push_back(entry);
        }
        return out;
    }
    void Commit(std::vector<protocol::Mutation> batch, server::CommitGuard guard,
                std::function<void(server::CommitResult)> done) override {
        // The servers' own batch logic, over a map; a fixed clock keeps runs deterministic.
        server::TransactionView txn{
            [this](const protocol::Path& p) { return Get(p); },
            [this](const protocol::Path& p, const std::optional<protocol::Value>& fields,
                   std::int64_t version) {
                if (fields) {
                    docs_[p.String()] = {p.Id(), *fields, version};
                } else {
                    docs_.erase(p.String());
                }
            }};
        done(server::ApplyBatch(txn, batch, guard, ++seq_, 1));
    }
    void SetRemoteChangeHandler(std::function<void(std::vector<server::Change>)>) override {}
    void Close() override {}

  private:
    std::map<std::string, protocol::DocumentEntry> docs_;
    std::int64_t seq_ = 0;
};

class CountingClient : public server::Client {
  public:
    void Send(std::string message) override {
        auto parsed = protocol::Value::parse(message, nullptr, false);
        if (parsed.is_discarded()) std::abort();  // the service must always answer in JSON
        if (!parsed.contains("push")) ++responses;
    }
    int responses = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryStore store;
    static server::TokenSigner signer(std::string(32, 'f'));
    static server::DocumentService service(store, signer);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto anonymous = std::make_shared<CountingClient>();
    service.Handle(anonymous, text);
    auto signedIn = std::make_shared<CountingClient>();
    signedIn->SetIdentity(server::ClientIdentity{"fuzzer", "Fuzz", std::nullopt});
    service.Handle(signedIn, text);
    if (anonymous->responses != 1 || signedIn->responses != 1) std::abort();
    service.Disconnected(*anonymous);
    service.Disconnected(*signedIn);
    // The pure parsers on their own, too.
    std::string why;
    protocol::Path::Parse(text, &why);
    auto json = protocol::Value::parse(text, nullptr, false);
    if (!json.is_discarded()) {
        protocol::MutationFromJson(json);
        if (json.is_object()) protocol::QueryFromJson(json);
    }
    return 0;
}
