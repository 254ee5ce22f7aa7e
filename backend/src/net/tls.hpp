// What the HTTP client needs of TLS: one client context for the process, the check of a server's
// certificate against the system's trust store and the host name, and, for a certificate that
// fails that check, what a person needs to decide whether to trust it anyway.
#pragma once
#include "net/errors.hpp"
#include "net/fingerprint.hpp"

#include <boost/asio/ssl/context.hpp>
#include <boost/describe.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct x509_st X509;

namespace wayfold::net {

// A server's certificate as a connection test shows it.
struct CertificateInfo {
    std::string sha256;     // of the DER encoding, lowercase hex without separators
    std::string subject;    // as "CN=localhost,O=..."
    std::string not_after;  // "2027-01-05T13:00:00Z"
};
BOOST_DESCRIBE_STRUCT(CertificateInfo, (), (sha256, subject, not_after))

CertificateInfo certificate_info(X509* certificate);

// The server's certificate failed the check (and is not the one trusted in its settings).
class CertificateError : public ConnectError {
public:
    CertificateError(std::string description, CertificateInfo certificate)
        : ConnectError(std::move(description)), certificate_(std::move(certificate)) {}
    const CertificateInfo& certificate() const { return certificate_; }

private:
    CertificateInfo certificate_;
};

// The server did not speak TLS where HTTPS was asked for: most likely a plain HTTP port.
class NotTlsError : public ConnectError {
public:
    using ConnectError::ConnectError;
};

// TLS 1.2 or later, peers checked against the system's trust store (on Linux OpenSSL's default
// paths, which SSL_CERT_FILE and SSL_CERT_DIR point elsewhere; on Windows the certificate store).
// Built on first use, so that a program that never speaks HTTPS never loads the store.
boost::asio::ssl::context& client_tls_context();

}  // namespace wayfold::net
