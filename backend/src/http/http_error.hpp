// A failure that carries its own answer: the status and the text a client sees as
// {"detail": text}. For the HTTP layer's own refusals (a route or file that is not there, a
// request that does not fit the moment); the work below it throws the kinds of error_kinds.hpp.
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
