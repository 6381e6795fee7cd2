/*
 * Derives password hashes with scrypt and checks them against stored records. Hash writes the salt
 * and cost parameters beside the hash, and Verify repeats the derivation with those stored values,
 * so records made at an older cost still match after `logN_` changes.
 */
#include "server/PasswordHasher.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

#include "server/TokenSigner.hpp"

namespace server {
namespace {

constexpr int kBlockSize = 8, kParallel = 1;
constexpr std::size_t kHashBytes = 32;

std::string Scrypt(const std::string& password, const std::string& salt, int logN, int r, int p) {
    std::uint64_t n = std::uint64_t(1) << logN;
    // scrypt's main table takes 128 * n * r bytes: for logN 15 and r 8 that is 32 MiB, against a
    // bound of 65 MiB here.
    std::string out(kHashBytes, '\0');
    // Room for the cost with some slack; OpenSSL refuses anything above this bound.
    std::uint64_t maxMem = 256 * n * std::uint64_t(r) + (1u << 20);
    if (EVP_PBE_scrypt(password.data(), password.size(),
                       reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), n,
                       std::uint64_t(r), std::uint64_t(p), maxMem,
                       reinterpret_cast<unsigned char*>(out.data()), out.size()) != 1)
        throw std::runtime_error("scrypt failed");
    return out;
}

}  // namespace

PasswordHasher::PasswordHasher(int logN) : logN_(logN) {
    if (logN < 10 || logN > 20) throw std::invalid_argument("scrypt cost must be 10 to 20");
}

protocol::Value PasswordHasher::Hash(const std::string& password) const {
    // The salt is used as its text, not decoded to bytes; Verify passes the stored string the same
    // way.
    std::string salt = RandomHex(16);
    return protocol::Value{
        {"salt", salt},
        {"hash", HexEncode(Scrypt(password, salt, logN_, kBlockSize, kParallel))},
        {"logN", logN_},
        {"r", kBlockSize},
        {"p", kParallel}};
}

bool PasswordHasher::Verify(const std::string& password, const protocol::Value& record) const {
    // Gives 0 for a missing, non-integer or out-of-range value, which is unambiguous because each
    // lower limit is at least 1. The upper limits bound the memory and time a record can demand.
    auto integer = [&](const char* key, int low, int high) {
        auto it = record.find(key);
        if (it == record.end() || !it->is_number_integer()) return 0;
        int v = it->get<int>();
        return v >= low && v <= high ? v : 0;
    };
    int logN = integer("logN", 10, 20), r = integer("r", 1, 32), p = integer("p", 1, 16);
    auto salt = record.find("salt");
    auto hash = record.find("hash");
    if (!logN || !r || !p || salt == record.end() || !salt->is_string() || hash == record.end() ||
        !hash->is_string())
        return false;
    std::string expected = hash->get<std::string>();
    std::string actual = HexEncode(Scrypt(password, salt->get<std::string>(), logN, r, p));
    // The sizes are compared first because `CRYPTO_memcmp` reads that many bytes from both; its
    // time does not depend on where they differ.
    return actual.size() == expected.size() &&
           CRYPTO_memcmp(actual.data(), expected.data(), actual.size()) == 0;
}

// Looks at `logN` alone; a record without an integer there counts as made at another cost.
bool PasswordHasher::AtCurrentCost(const protocol::Value& record) const {
    auto logN = record.find("logN");
    return logN != record.end() && logN->is_number_integer() && logN->get<int>() == logN_;
}

void PasswordHasher::Waste(const std::string& password) const {
    // The result is dropped, so a fixed salt will do; the parameters are those Hash uses.
    Scrypt(password, "no such account", logN_, kBlockSize, kParallel);
}

}  // namespace server
