/*
 * Builds one openssl command line and runs it through the shell, turning a non-zero exit status
 * into an exception.
 */
#include "Certificate.hpp"

#include <cstdlib>
#include <stdexcept>

namespace testsupport {

void MakeCertificate(const std::filesystem::path& dir, const std::string& names) {
    // -nodes leaves the key without a passphrase, so loading it needs no prompt.
    std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=quartet"
        " -keyout " +
        (dir / "key.pem").string() + " -out " + (dir / "cert.pem").string() +
        " -addext subjectAltName=" + names + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace testsupport
