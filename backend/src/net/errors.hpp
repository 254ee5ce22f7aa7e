// Failures of talking to an outside server. Everything that goes wrong on the wire, and a status
// the request's rule raises as the client's status error, is an HttpClientError: an outside
// server's failed exchange, with a text fit for the user, naming its server once the client has
// set it. An address that cannot be a URL, and an answer whose content is not what the server's
// API promises, are different kinds of failure.
#pragma once
#include "core/error_kinds.hpp"

#include <chrono>
#include <stdexcept>
#include <string>

namespace wayfold::net {

class HttpClientError : public OutsideError {
public:
    explicit HttpClientError(const std::string& description) : OutsideError(std::string(), description) {}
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

// A status raised by the rule StatusRule::success: one outside 200-299.
class HttpStatusError : public HttpClientError {
public:
    HttpStatusError(unsigned status, std::string description)
        : HttpClientError(std::move(description)), status_(status) {}
    unsigned status() const { return status_; }

private:
    unsigned status_;
};

// A redirect, under any rule: requests are not sent elsewhere, and a server that answers
// elsewhere (a proxy sending plain HTTP on to https, a URL base left out) is not the one asked.
// The text names where it points, without what a query or user information may carry.
class RedirectError : public HttpStatusError {
public:
    RedirectError(unsigned status, std::string description, std::string location)
        : HttpStatusError(status, std::move(description)), location_(std::move(location)) {}
    // Where it points, as told in the text; empty when the answer gives no usable address.
    const std::string& location() const { return location_; }

private:
    std::string location_;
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
