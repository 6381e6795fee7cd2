#pragma once
// Self-signed certificates for TLS tests, made with the openssl command.
#include <filesystem>
#include <string>

namespace testsupport {

/// Writes cert.pem and key.pem into `dir`: a self-signed certificate valid for `names`
/// ("IP:127.0.0.1", "DNS:localhost") and its key; throws when openssl fails.
void MakeCertificate(const std::filesystem::path& dir, const std::string& names);

}  // namespace testsupport
