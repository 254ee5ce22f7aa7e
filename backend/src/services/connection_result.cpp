/*
 * Turns what went wrong while talking to a server into text for a person: thrown client errors
 * become a ConnectionResult, while responses that did arrive are judged by their status.
 */
#include "services/connection_result.hpp"

#include "net/errors.hpp"

namespace wayfold::services {

namespace {

constexpr std::string_view ASKS_FOR_HTTPS = "This server asks for HTTPS: switch it on";

}  // namespace

ConnectionResult failed_connection(const net::HttpClientError& error) {
    ConnectionResult result{false, error.what(), std::nullopt};
    // The error's dynamic type decides what is added; its plain text stands unless the server
    // turned out not to speak TLS.
    if (const auto* refused = dynamic_cast<const net::CertificateError*>(&error))
        result.certificate = refused->certificate();
    if (dynamic_cast<const net::NotTlsError*>(&error))
        result.error = "This server does not answer HTTPS: if it serves plain HTTP, switch HTTPS off";
    return result;
}

std::optional<std::string> status_reason(const net::Response& response, bool https, std::string_view secret) {
    if (response.status >= 300 && response.status < 400) {
        // The move to HTTPS is tested before judge(), whose RedirectError text would otherwise be
        // the answer. A 3xx that judge() lets pass ends with no reason.
        const std::string location = response.redirect_location();
        if (!https && location.starts_with("https:")) return std::string(ASKS_FOR_HTTPS);
        try {
            response.judge(net::StatusRule::ok_or_none);
        } catch (const net::RedirectError& error) {
            return error.what();
        }
    }
    // A TLS port that plain HTTP reached: nginx, the usual proxy, answers so.
    if (response.status == 400 && !https &&
        response.body.find("plain HTTP request was sent to HTTPS port") != std::string::npos)
        return std::string(ASKS_FOR_HTTPS);
    if (response.status == 401 && !secret.empty()) return "Wrong " + std::string(secret) + " (401)";
    return std::nullopt;
}

}  // namespace wayfold::services
