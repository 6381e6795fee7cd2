// Fuzz target: any bytes as a request message to the document service, signed in or not,
// over an in-memory store. Nothing may crash, hang or leak; each request gets one answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MemoryStore.hpp"
#include "server/DocumentService.hpp"

namespace {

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
    static fuzz::MemoryStore store;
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
