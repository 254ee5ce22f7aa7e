/*
 * Describes a certificate in plain text and builds the one TLS client context of the process.
 * certificate_info fills its record from three helpers, for digest, subject and expiry; the
 * context is made apart from them, on first request.
 */
#include "net/tls.hpp"

#include "net/tls_roots.hpp"

#include <ctime>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace wayfold::net {

namespace asio = boost::asio;

namespace {

std::string hex(const unsigned char* data, std::size_t size) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += DIGITS[data[i] >> 4];
        out += DIGITS[data[i] & 0xf];
    }
    return out;
}

std::string subject_text(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio) return {};
    // Without the ESC_MSB flag, letters beyond ASCII in a name stay readable instead of turning
    // into backslash escapes.
    X509_NAME_print_ex(bio, X509_get_subject_name(certificate), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // Copied before BIO_free, because `data` points into the BIO's own buffer.
    std::string text(data, static_cast<std::size_t>(size > 0 ? size : 0));
    BIO_free(bio);
    return text;
}

std::string time_text(const ASN1_TIME* time) {
    std::tm parts{};
    // Given a null time, ASN1_TIME_to_tm would fill in the current time, so null is turned away
    // first.
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1) return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace

CertificateInfo certificate_info(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    X509_digest(certificate, EVP_sha256(), digest, &size);
    return {hex(digest, size), subject_text(certificate), time_text(X509_get0_notAfter(certificate))};
}

asio::ssl::context& client_tls_context() {
    static std::once_flag made;
    static std::unique_ptr<asio::ssl::context> context;
    // If building throws, the flag stays unset and the next call tries again.
    std::call_once(made, [] {
        context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
        SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
        context->set_verify_mode(asio::ssl::verify_peer);
        load_system_roots(*context);
    });
    return *context;
}

}  // namespace wayfold::net
