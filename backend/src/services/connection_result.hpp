// The answer of a connection test, the same record for every outside server, and the reasons a
// check of a server gives a person for a failure.
#pragma once
#include "net/http_client.hpp"
#include "net/tls.hpp"

#include <boost/describe.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace wayfold::services {

struct ConnectionResult {
    bool connected = false;
    std::optional<std::string> error;  // why not, when the test can tell
    // The server's certificate, when that is why: for the user to trust it or not.
    std::optional<net::CertificateInfo> certificate;
    static constexpr std::array required_fields{std::string_view("connected")};
};
BOOST_DESCRIBE_STRUCT(ConnectionResult, (), (connected, error, certificate))

// A failed exchange as a test reports it: its text, and the certificate when that was refused.
ConnectionResult failed_connection(const net::HttpClientError& error);

// Why a server answered another status than 200, in words a person can act on: HTTPS it wants and
// is not given, a redirect and where it points, a key or token refused; none for a status that
// says no more than itself. `secret` names what a 401 refuses ("API key", "token"); with none, a
// 401 too says no more than itself.
std::optional<std::string> status_reason(const net::Response& response, bool https, std::string_view secret);

}  // namespace wayfold::services
