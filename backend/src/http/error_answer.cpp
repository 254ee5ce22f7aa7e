/*
 * Turns an Error into an HTTP answer: status_for picks the status from the kind, and error_answer
 * adds the detail, which for an outside server's failure also names the service.
 */
#include "http/error_answer.hpp"

#include <string>

namespace wayfold::http {

unsigned status_for(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::not_found: return 404;
        case ErrorKind::bad_input: return 400;
        case ErrorKind::conflict: return 409;
        case ErrorKind::gone: return 410;
        case ErrorKind::outside: return 502;
        case ErrorKind::disk: return 500;
    }
    return 500;
}

Response error_answer(const Error& error) {
    const unsigned status = status_for(error.kind());
    if (error.kind() != ErrorKind::outside) return error_response(status, error.text());
    // The cast is unchecked, so it relies on every Error of kind `outside` being an OutsideError.
    const auto& outside = static_cast<const OutsideError&>(error);
    if (const auto answered = outside.answered_status())
        return error_response(status, outside.service() + " error: " + std::to_string(*answered));
    return error_response(status, outside.service() + " unavailable: " + outside.text());
}

}  // namespace wayfold::http
