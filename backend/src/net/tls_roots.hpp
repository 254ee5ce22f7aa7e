// The certificates the system trusts, put into a TLS context: OpenSSL's default paths on Linux
// (SSL_CERT_FILE and SSL_CERT_DIR point them elsewhere), the Windows certificate store on Windows.
// A system without a store leaves the context without roots: every certificate then fails its
// check, and can still be trusted by its fingerprint.
#pragma once
#include <boost/asio/ssl/context.hpp>

namespace wayfold::net {

void load_system_roots(boost::asio::ssl::context& context);

}  // namespace wayfold::net
