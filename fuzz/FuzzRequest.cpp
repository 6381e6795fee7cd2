// Fuzz target: any bytes as a request message to the document service, signed in or not,
// over an in-memory store. Nothing may crash, hang or leak; each request gets one answer.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "MemoryStore.hpp"
#include "server/DocumentService.hpp"

namespace {

class CountingClient : public server::Client {
  public:
    void Send(std::string message) override {
        auto parsed = protocol::Value::parse(message, nullptr, false);
        if (parsed.is_discarded()) std::abort();  // the service must always answer in JSON
        if (parsed.contains("push")) return;
        std::lock_guard lock(mutex_);
        ++responses_;
        answered_.notify_all();
    }
    // Reads are answered from a reader thread: waits for the first answer (none: a hang).
    int WaitForAnswer() {
        std::unique_lock lock(mutex_);
        if (!answered_.wait_for(lock, std::chrono::seconds(10), [&] { return responses_ > 0; }))
            std::abort();
        return responses_;
    }
    int Responses() {
        std::lock_guard lock(mutex_);
        return responses_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable answered_;
    int responses_ = 0;
};

// Disconnects `client` and waits until the service holds it no more, so no answer is still
// to come; returns the answers it got.
int Settle(server::DocumentService& service, const std::shared_ptr<CountingClient>& client) {
    client->WaitForAnswer();
    service.Disconnected(client);
    for (int i = 0; i < 10000 && client.use_count() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (client.use_count() > 1) std::abort();
    return client->Responses();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryStore store;
    static server::TokenSigner signer(std::string(32, 'f'));
    static server::DocumentService service(store, signer);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto anonymous = std::make_shared<CountingClient>();
    service.Handle(anonymous, text);
    auto signedIn = std::make_shared<CountingClient>();
    signedIn->SetIdentity(server::ClientIdentity{"fuzzer", "Fuzz", std::nullopt});
    service.Handle(signedIn, text);
    if (Settle(service, anonymous) != 1 || Settle(service, signedIn) != 1) std::abort();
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
