/*
 * Decides from the headers alone whether a request may be served, and sets the headers that go on
 * replies. The check functions return a finished refusal, or nullopt to let the request go on to
 * the next check. Own origins are the two loopback names with the server's port; the development
 * origin counts only while dev is on. A granted preflight gets its methods and headers here, but
 * its Access-Control-Allow-Origin only from add_common_headers.
 */
#include "http/guard.hpp"

#include "core/text.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace wayfold::http {
namespace {

// Absent and repeated fields both give nullopt. The view points into the request and lives no
// longer than it.
std::optional<std::string_view> single_header(const Request& request, bhttp::field field) {
    auto [first, last] = request.equal_range(field);
    if (first == last || std::next(first) != last) return std::nullopt;
    return first->value();
}

bool is_own_origin(std::string_view origin, unsigned short port) {
    const std::string suffix = ":" + std::to_string(port);
    return text::iequals(origin, "http://127.0.0.1" + suffix) || text::iequals(origin, "http://localhost" + suffix);
}

}  // namespace

std::optional<Response> check_host(const Request& request, unsigned short port) {
    const auto host = single_header(request, bhttp::field::host);
    if (!host) return error_response(400, "Missing or repeated Host header");
    const std::string suffix = ":" + std::to_string(port);
    // The port has to be spelt out: with port 8000, "localhost:8000" passes and "localhost" alone
    // is refused.
    if (text::iequals(*host, "127.0.0.1" + suffix) || text::iequals(*host, "localhost" + suffix)) return std::nullopt;
    return error_response(HOST_REFUSED, "Invalid Host header");
}

std::optional<Response> check_single_origin(const Request& request) {
    if (request.count(bhttp::field::origin) > 1) return error_response(400, "Repeated Origin header");
    return std::nullopt;
}

std::optional<Response> check_api_origin(const Request& request, unsigned short port, bool dev) {
    const auto origin_field = request.find(bhttp::field::origin);
    // Keeps an absent Origin apart from an empty one: absent goes on to the next test, empty is
    // refused as no known origin.
    const bool has_origin = origin_field != request.end();
    const std::string_view origin = has_origin ? std::string_view(origin_field->value()) : std::string_view{};
    const bool dev_origin = dev && has_origin && origin == DEV_ORIGIN;
    if (has_origin && !dev_origin && !is_own_origin(origin, port))
        return error_response(ORIGIN_REFUSED, "Cross-origin request refused");
    // Covers requests that browsers send without an Origin, such as plain GETs. An absent field,
    // "same-origin" and "none" pass. The development origin is exempt because another port on
    // localhost counts as same-site.
    const auto site = request.find("Sec-Fetch-Site");
    if (site != request.end() && !dev_origin &&
        (text::iequals(site->value(), "cross-site") || text::iequals(site->value(), "same-site")))
        return error_response(ORIGIN_REFUSED, "Cross-site request refused");
    return std::nullopt;
}

bool is_preflight(const Request& request) {
    return request.method() == Verb::options && request.count(bhttp::field::origin) &&
           request.count(bhttp::field::access_control_request_method);
}

Response answer_preflight(const Request& request, bool dev) {
    if (!dev || request[bhttp::field::origin] != DEV_ORIGIN) {
        Response refused = text_response(400, "Disallowed CORS origin");
        // The answer depends on the Origin, so a cache must not reuse it for another one.
        refused.set(bhttp::field::vary, "Origin");
        return refused;
    }
    Response res = text_response(200, "OK");
    res.set(bhttp::field::access_control_allow_methods, "DELETE, GET, HEAD, OPTIONS, PATCH, POST, PUT");
    res.set(bhttp::field::access_control_max_age, "600");
    const auto requested = request[bhttp::field::access_control_request_headers];
    // Echoes the header names asked for, so a new request header needs no change here.
    if (!requested.empty()) res.set(bhttp::field::access_control_allow_headers, requested);
    return res;
}

void add_security_headers(bhttp::fields& headers) {
    headers.set("X-Content-Type-Options", "nosniff");
    headers.set("X-Frame-Options", "DENY");
    headers.set("Content-Security-Policy", "frame-ancestors 'none'");
}

void add_common_headers(const Request& request, bool is_api, bool dev, bhttp::fields& headers) {
    add_security_headers(headers);
    // set() replaces a Cache-Control the handler chose, so API answers always carry no-store.
    if (is_api) headers.set(bhttp::field::cache_control, "no-store");
    if (dev && request[bhttp::field::origin] == DEV_ORIGIN) {
        headers.set(bhttp::field::access_control_allow_origin, DEV_ORIGIN);
        headers.set(bhttp::field::vary, "Origin");
    }
}

}  // namespace wayfold::http
