/*
 * Builds complete replies, with the JSON forms written to text first and all of them finished by
 * text_response.
 */
#include "http/message.hpp"

#include "core/json/writer.hpp"

#include <boost/json.hpp>

namespace wayfold::http {

Response text_response(unsigned status, std::string body, std::string content_type) {
    // 11 is Beast's notation for HTTP/1.1.
    Response res{static_cast<bhttp::status>(status), 11};
    res.set(bhttp::field::content_type, content_type);
    res.body() = std::move(body);
    // Must follow the body, since Content-Length is computed from it.
    res.prepare_payload();
    return res;
}

Response json_response(const boost::json::value& body, unsigned status) {
    return text_response(status, json::write(body), "application/json");
}

Response error_response(unsigned status, const std::string& detail) {
    return text_response(status, json::write(HttpError{detail}), "application/json");
}

}  // namespace wayfold::http
