// The kinds of failure the program's own work reports: a thing that is not there, input that
// cannot be used, a request that does not fit the moment, an outside server that failed, and a
// disk that failed. Thrown by the services
// and the HTTP client, which know no status; the HTTP layer alone answers each kind
// (http/error_answer.hpp).
#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace wayfold {

enum class ErrorKind { not_found, bad_input, conflict, gone, outside, disk };

class Error : public std::runtime_error {
public:
    ErrorKind kind() const { return kind_; }
    // The whole text: what() ends at a NUL that a quoted path may hold.
    const std::string& text() const { return text_; }

protected:
    Error(ErrorKind kind, const std::string& text) : std::runtime_error(text), kind_(kind), text_(text) {}

private:
    ErrorKind kind_;
    std::string text_;
};

// What was asked for is not there; the text names it.
class NotFound : public Error {
public:
    explicit NotFound(const std::string& text) : Error(ErrorKind::not_found, text) {}
};

// What was asked cannot be done with the input or settings given; the text says what to mend.
class BadInput : public Error {
public:
    explicit BadInput(const std::string& text) : Error(ErrorKind::bad_input, text) {}
};

// What was asked cannot be done in the present state (no copy is running to stop); the text says so.
class Conflict : public Error {
public:
    explicit Conflict(const std::string& text) : Error(ErrorKind::conflict, text) {}
};

// What was asked for was there once and is no longer kept: the client must start over from what
// is there now (events of a batch that are no longer held).
class Gone : public Error {
public:
    explicit Gone(const std::string& text) : Error(ErrorKind::gone, text) {}
};

// The disk or volume failed; the text is the system's.
class DiskError : public Error {
public:
    explicit DiskError(const std::string& text) : Error(ErrorKind::disk, text) {}
};

// An outside server (Radarr, Sonarr, Plex) failed a request in one of two ways: the exchange
// failed, which the text describes, or the server answered with a status that the request does
// not take, which is all there is to tell.
class OutsideError : public Error {
public:
    OutsideError(std::string service, const std::string& description)
        : Error(ErrorKind::outside, description), service_(std::move(service)) {}
    OutsideError(std::string service, unsigned status)
        : Error(ErrorKind::outside, "status " + std::to_string(status)),
          service_(std::move(service)),
          answered_status_(status) {}

    // The server's name ("Radarr").
    const std::string& service() const { return service_; }
    void set_service(std::string service) { service_ = std::move(service); }
    // The status of the second way; none when the exchange failed.
    std::optional<unsigned> answered_status() const { return answered_status_; }

private:
    std::string service_;
    std::optional<unsigned> answered_status_;
};

}  // namespace wayfold
