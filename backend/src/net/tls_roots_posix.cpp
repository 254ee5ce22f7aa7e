/*
 * Registers OpenSSL's default verify paths with the context, dropping an error instead of
 * throwing.
 */
#include "net/tls_roots.hpp"

namespace wayfold::net {

void load_system_roots(boost::asio::ssl::context& context) {
    boost::system::error_code ignored;
    context.set_default_verify_paths(ignored);
}

}  // namespace wayfold::net
