// Failures of talking to an outside server. Everything that goes wrong on the wire, and an answer
// outside 200-299 when the caller asks for it to be raised, is an HttpClientError with a text
// fit for the user, naming its server; the HTTP layer turns that into 502. An address that cannot be a URL, and an
// answer whose content is not what the server's API promises, are different kinds of failure.
#pragma once
#include <chrono>
#include <stdexcept>
#include <string>

namespace wayfold::net {

class HttpClientError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // The outside server's name ("Radarr"): the answer to the user is "<service> unavailable: ...".
    const std::string& service() const { return service_; }
    void set_service(std::string service) { service_ = std::move(service); }

private:
    std::string service_;
};

// Refused, unreachable, name not resolved, no host in the address.
class ConnectError : public HttpClientError {
public:
    using HttpClientError::HttpClientError;
};

enum class Phase { connect, write, read };

class TimeoutError : public HttpClientError {
public:
    TimeoutError(Phase phase, std::string description) : HttpClientError(std::move(description)), phase_(phase) {}
    Phase phase() const { return phase_; }

private:
    Phase phase_;
};

// The exchange broke: the server closed early, sent something that is not HTTP, or a header
// value we were given cannot be sent.
class ProtocolError : public HttpClientError {
public:
    using HttpClientError::HttpClientError;
};

// An answer outside 200-299, raised on request (Response::raise_for_status).
class HttpStatusError : public HttpClientError {
public:
    HttpStatusError(unsigned status, std::string description)
        : HttpClientError(std::move(description)), status_(status) {}
    unsigned status() const { return status_; }

private:
    unsigned status_;
};

// The base URL of a client is not a valid http URL (for instance a base path that does not begin
// with "/" runs into the port). Raised at construction; deliberately not an HttpClientError.
class InvalidUrlError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A body that is not the document the server's API describes: not JSON or XML, or an object
// without a key we rely on. Not an HttpClientError: the server answered, but not as promised.
class UnexpectedAnswer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace wayfold::net
