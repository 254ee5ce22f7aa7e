// A failure that carries its own answer: the status and the text a client sees as
// {"detail": text}. Thrown by handlers and by the services whose failures have a status of
// their own; the application maps it in one place.
#pragma once
#include <stdexcept>
#include <string>

namespace wayfold::http {

class HttpError : public std::runtime_error {
public:
    HttpError(unsigned status, std::string detail)
        : std::runtime_error(detail), status_(status), detail_(std::move(detail)) {}
    unsigned status() const { return status_; }
    const std::string& detail() const { return detail_; }

private:
    unsigned status_;
    std::string detail_;
};

}  // namespace wayfold::http
