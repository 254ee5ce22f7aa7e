// Windows' headers first: wincrypt.h defines names (X509_NAME) that OpenSSL's headers take back.
#include "net/tls_roots.hpp"

#include <windows.h>

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <wincrypt.h>

namespace wayfold::net {

// OpenSSL reads no store of Windows: the roots Windows trusts are copied into the context's, once.
void load_system_roots(boost::asio::ssl::context& context) {
    X509_STORE* store = SSL_CTX_get_cert_store(context.native_handle());
    HCERTSTORE system = CertOpenSystemStoreW(0, L"ROOT");
    if (!system) return;
    for (PCCERT_CONTEXT it = nullptr; (it = CertEnumCertificatesInStore(system, it));) {
        const unsigned char* der = it->pbCertEncoded;
        if (X509* certificate = d2i_X509(nullptr, &der, static_cast<long>(it->cbCertEncoded))) {
            X509_STORE_add_cert(store, certificate);
            X509_free(certificate);
        }
    }
    CertCloseStore(system, 0);
}

}  // namespace wayfold::net
